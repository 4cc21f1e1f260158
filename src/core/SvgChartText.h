#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The points of one series as spans over the chart's own x and y arrays (in
// data values); nothing is copied. Both arrays hold at least `count` values.
struct SvgSeriesPoints
{
    const double *x = nullptr;
    const double *y = nullptr;
    std::size_t count = 0;
};

// Everything the SVG text of one chart depends on, read from the chart panel
// by the caller: the first line of its title, the visible axis ranges, the
// tick values of the left (y) and bottom (x) axes in the axis' order, the
// series in the panel's order and the output aspect ratio (height / width).
struct SvgChartInput
{
    std::u16string title;
    double xMinimum = 0;
    double xMaximum = 0;
    double yMinimum = 0;
    double yMaximum = 0;
    std::vector<double> yTicks;
    std::vector<double> xTicks;
    std::vector<SvgSeriesPoints> series;
    double aspectRatio = 0;
};

// Appends the whole text of the chart's standalone SVG 1.1 file to `out`:
// UTF-8 without byte-order mark, every line ending in CR LF. The drawing is
// 1000 units wide and 1000 x aspectRatio (rounded half to even) high: a
// silver frame, a red line and a label per tick, the title above the frame
// and one blue polyline per series, numbers in the general number format.
// Tick values tinier than a millionth of their axis' range are written as 0.
// The title's &, <, > and " are escaped and characters that XML does not
// allow become U+FFFD, so the file is always well-formed XML.
void writeSvgChart(std::string &out, const SvgChartInput &in);

// directory + baseName + "-" + index + "-" + KeepFileNameChars(title) + ".svg";
// `directory` ends in a path delimiter.
std::u16string svgFileName(std::u16string_view directory, std::u16string_view baseName, int index,
                           std::u16string_view title);
