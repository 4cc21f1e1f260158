/*
 * Parses a tick label as a double and writes it as "0" when its size falls below a millionth of
 * the visible range; any other text comes back exactly as given.
 */
#include "AxisLabelRule.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

constexpr double kRangeFraction = 1000000.0;

} // namespace

std::string axisLabelRule(std::string_view labelText, double axisMinimum, double axisMaximum)
{
    if (labelText.empty())
        return {};
    double value = 0;
    const char *const end = labelText.data() + labelText.size();
    const auto [stop, error] = std::from_chars(labelText.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::string(labelText);

    if (isAxisZeroResidue(value, axisMinimum, axisMaximum))
        return "0";
    return std::string(labelText);
}

bool isAxisZeroResidue(double value, double axisMinimum, double axisMaximum)
{
    // On a -1..1 axis the bound is 2 / 1000000 = 2e-6, so 2.5e-17 becomes zero; an empty or
    // reversed range gives a bound of 0 or less, which no value passes.
    return std::fabs(value) < (axisMaximum - axisMinimum) / kRangeFraction;
}
