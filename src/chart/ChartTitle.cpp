/*
 * Keeps each title line as its list of pieces and joins them only on demand: Text joins whole
 * lines, lineHead copies just enough of the pieces to reach a length, and every setter ends by
 * calling textChanged.
 */
#include "ChartTitle.h"

QStringList ChartTitle::Text() const
{
    QStringList lines;
    lines.reserve(m_lines.size());
    for (const QStringList &pieces : m_lines)
        lines.append(pieces.size() == 1 ? pieces.constFirst() : pieces.join(QString()));
    return lines;
}

QString ChartTitle::lineHead(int line, qsizetype length) const
{
    QString head;
    for (const QString &piece : m_lines.at(line)) {
        if (head.size() >= length)
            break;
        // Takes only what is still missing, so a head of length 5 over pieces "abc" and "defg" is
        // "abc" plus "de".
        head += QStringView(piece).left(length - head.size());
    }
    return head;
}

void ChartTitle::setText(const QStringList &lines)
{
    m_lines.clear();
    for (const QString &line : lines)
        m_lines.append(QStringList{line});
    textChanged();
}

void ChartTitle::addLine(const QString &line)
{
    m_lines.append(QStringList{line});
    textChanged();
}

void ChartTitle::addLine(const QStringList &pieces)
{
    m_lines.append(pieces);
    textChanged();
}

void ChartTitle::clear()
{
    m_lines.clear();
    textChanged();
}
