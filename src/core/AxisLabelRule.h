#pragma once

#include <string>
#include <string_view>

// The axis-label rule behind `ChartGetAxisLabel`: a tick label whose value is
// tinier than a millionth of the axis' visible range is written "0", so the
// floating-point residue of tick stepping (2.5E-17 on a -1..1 axis) never
// shows. Precisely: "0" when |number(labelText)| < (axisMaximum -
// axisMinimum) / 1000000, strictly; otherwise the text unchanged. A text that
// does not read as a finite double (with "." as decimal separator, nothing
// around it) is returned unchanged, and so is every label of an empty range.
// The window applies it to the left and bottom axes only.
std::string axisLabelRule(std::string_view labelText, double axisMinimum, double axisMaximum);

// The rule on a value: true when |value| < (axisMaximum - axisMinimum) /
// 1000000, strictly. The SVG writer snaps such ticks to exactly 0.
bool isAxisZeroResidue(double value, double axisMinimum, double axisMaximum);
