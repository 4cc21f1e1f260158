/*
 * Stores an axis caption and calls textChanged only when the new caption differs.
 */
#include "AxisTitle.h"

void AxisTitle::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    textChanged();
}
