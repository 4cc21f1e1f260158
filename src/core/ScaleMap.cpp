#include "ScaleMap.h"

#include <cmath>

PixelSpan devicePixelSpan(Pixel pixel, double ratio)
{
    // Device pixel d belongs to the panel pixel that holds its centre d:
    // toDevicePosition(p - 0.5) <= d < toDevicePosition(p + 0.5), that is
    // p r - r + 0.5 <= d < p r + 0.5.
    const double p = double(pixel);
    return {Pixel(std::ceil(p * ratio - ratio + 0.5)), Pixel(std::ceil(p * ratio + 0.5)) - 1};
}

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

ScaleMap ScaleMap::toDevice(double ratio) const
{
    if (ratio == 1.0)
        return *this;
    return ScaleMap(m_s1, m_s2, toDevicePosition(m_p1, ratio), toDevicePosition(m_p2, ratio));
}
