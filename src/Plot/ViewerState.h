#pragma once

#include "StartValues.h"

#include <QList>
#include <QRgb>
#include <QStringList>

#include <array>

class ChartPanel;
class LineSeries;
class SpeedButton;

// The program-wide state through which every command of the window meets.
// The lists refer to objects owned by the window; they own nothing.
// Entry i of VectorSeries, VectorNames and XAxisNames belongs to vector i;
// entry i of CloseButtons and ReverseButtons belongs to the panel Charts[i].
struct ViewerState
{
    QList<ChartPanel *> Charts;
    QList<LineSeries *> VectorSeries;
    QStringList VectorNames;
    QStringList XAxisNames;
    // The colour scheme: background, foreground, then the trace palette.
    QRgb BackgroundColour = 0xFFFFFFFF;
    QRgb ForegroundColour = 0xFF000000;
    std::array<QRgb, 11> SeriesColours{};
    QList<SpeedButton *> CloseButtons;
    QList<SpeedButton *> ReverseButtons;
    double OutputAspectRatio = StartValues::OutputAspectRatio;
    bool BlackAtStart = false;
    bool CombineVectors = false;
};
