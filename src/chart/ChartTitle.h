#pragma once

#include "TitleText.h"

#include <QList>
#include <QStringList>

// The chart title: a list of text lines centred above the plot, bold by
// default, in its font colour. Owned by its ChartPanel.
//
// A line may be given as pieces that are joined only when the whole text is
// asked for. The pieces stay implicitly shared, so tens of thousands of
// panels titled "<name> vs <x name>" hold one copy of a huge x name, and
// painting reads only the head of a line (lineHead).
class ChartTitle : public TitleText
{
public:
    using TitleText::TitleText;

    // The lines, top to bottom, each joined from its pieces.
    QStringList Text() const;
    int lineCount() const { return int(m_lines.size()); }
    // The first `length` characters of a line, or all of a shorter one.
    QString lineHead(int line, qsizetype length) const;

    void setText(const QStringList &lines);
    void addLine(const QString &line);
    // Adds one line made of `pieces` joined without separator.
    void addLine(const QStringList &pieces);
    void clear();

private:
    QList<QStringList> m_lines;
};
