#pragma once

#include <functional>
#include <string>
#include <vector>

// The tick chooser of the chart axes: which values of a visible range get a
// labelled tick, given how much room the axis has and how much room each
// label takes.
//
// The ticks are the multiples of one step of the 1-2-5 ladder (1, 2 and 5
// times a power of ten) inside [minimum, maximum], ascending. The step is the
// finest one whose ticks are at least minimumSpacing pixels apart and whose
// labels are all different and keep clear of each other: neighbouring labels,
// centred on their ticks, leave at least `clearance` pixels between their
// extents along the axis. When that gives fewer than two ticks, a finer step
// is taken whose labels still differ and keep clear (the preferred spacing
// gives way to a readable pair). When no two ticks can be told apart or kept
// clear (a range too narrow for the label format, or an axis too short for
// two labels), a single tick is shown: the nicest value in the range.
//
// Pixels are positions along the axis: minimum at 0, maximum at `length`
// (either direction on screen). A tick an ulp outside the range, from
// rounding the multiple of the step, is moved onto the range's end. Returns
// nothing for an empty, reversed or non-finite range.
struct AxisTick
{
    double value;
    std::string label;
};

struct AxisTickRoom
{
    // Axis length in pixels, minimum to maximum.
    double length = 0.0;
    // Preferred least distance between ticks, in pixels.
    double minimumSpacing = 0.0;
    // Least free room between two neighbouring labels, in pixels.
    double clearance = 0.0;
};

// The text a tick shows for a value, and the label's extent along the axis
// in pixels (its width on a horizontal axis, its height on a vertical one).
using TickLabelText = std::function<std::string(double value)>;
using TickLabelExtent = std::function<double(const std::string &label)>;

std::vector<AxisTick> chooseAxisTicks(double minimum, double maximum, const AxisTickRoom &room,
                                      const TickLabelText &text, const TickLabelExtent &extent);

// The label of a tick on the left or bottom axis as the window shows it: the
// "#.##E-0" format, then the near-zero axis-label rule for the visible range.
std::string axisTickLabel(double value, double minimum, double maximum);
