#pragma once

#include "TitleText.h"

#include <QString>

// The title of one chart axis: a caption drawn beside the axis (rotated for a
// vertical axis), bold by default, in its font colour. Owned by its ChartAxis.
class AxisTitle : public TitleText
{
public:
    using TitleText::TitleText;

    const QString &Caption() const { return m_caption; }
    void setCaption(const QString &caption);

private:
    QString m_caption;
};
