#pragma once

#include <vector>

// Scale engine of the chart axes: the tick values for a visible range.
//
// The step is the smallest of 1, 2 and 5 times a power of ten that splits the
// range into at most maxIntervals intervals; the ticks are the multiples of
// the step inside [min, max], ascending (each computed as k * step, so zero
// is exactly 0 and no error accumulates). Ends within a billionth of a step
// outside the range still count. Returns an empty list for an empty, reversed
// or non-finite range; maxIntervals below 1 counts as 1.
double niceTickStep(double min, double max, int maxIntervals);
std::vector<double> niceTicks(double min, double max, int maxIntervals);
