#pragma once

#include "TitleText.h"

#include <QStringList>

// The chart title: a list of text lines centred above the plot, bold by
// default, in its font colour. Owned by its ChartPanel.
class ChartTitle : public TitleText
{
public:
    using TitleText::TitleText;

    // The lines, top to bottom.
    const QStringList &Text() const { return m_lines; }
    void setText(const QStringList &lines);
    void addLine(const QString &line);
    void clear();

private:
    QStringList m_lines;
};
