#include "ScaleMap.h"

ScaleMap::ScaleMap(double s1, double s2, double p1, double p2)
    : m_s1(s1), m_s2(s2), m_p1(p1), m_p2(p2), m_factor(s2 != s1 ? (p2 - p1) / (s2 - s1) : 0.0)
{
}

double ScaleMap::toValue(double p) const
{
    if (m_p2 == m_p1)
        return m_s1;
    return m_s1 + (p - m_p1) * ((m_s2 - m_s1) / (m_p2 - m_p1));
}
