#include "ChartTitle.h"

void ChartTitle::setText(const QStringList &lines)
{
    m_lines = lines;
    textChanged();
}

void ChartTitle::addLine(const QString &line)
{
    m_lines.append(line);
    textChanged();
}

void ChartTitle::clear()
{
    m_lines.clear();
    textChanged();
}
