#include "SvgChartText.h"

#include "AxisLabelRule.h"
#include "FormatGeneral.h"
#include "PlotStrings.h"
#include "TextDecode.h"

#include <cmath>

namespace {

constexpr double kWidth = 1000;

// Precision and least exponent digits of the numbers, by place in the file.
constexpr int kViewBoxPrecision = 5;
constexpr int kViewBoxExponentDigits = 3;
constexpr int kLinePrecision = 3;
constexpr int kLineExponentDigits = 2;
constexpr int kPointPrecision = 5;
constexpr int kPointExponentDigits = 2;

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSilverTail = "\" stroke=\"silver\" stroke-width=\"2\" />\r\n";
constexpr std::string_view kRedTail = "\" stroke=\"red\" stroke-width=\"1\" />\r\n";

// Typical length of one polyline point ("123.45,678.91 "), to reserve ahead.
constexpr std::size_t kTypicalPointLength = 16;
// Room for one point of the longest form: two numbers, a comma and a blank.
constexpr std::size_t kMaxPointLength = 2 * kFormatGeneralBufferSize + 2;
constexpr std::size_t kPointBufferSize = 16384;

double roundHalfToEven(double v)
{
    if (std::fabs(v - std::trunc(v)) == 0.5)
        return 2.0 * std::round(v / 2.0);
    return std::round(v);
}

// The same rule as the on-screen axis labels: residue of tick stepping next
// to zero is drawn and labelled as zero.
double snapToZero(double tick, double minimum, double maximum)
{
    return isAxisZeroResidue(tick, minimum, maximum) ? 0.0 : tick;
}

void appendNumber(std::string &out, double value)
{
    appendFormatGeneral(out, value, kLinePrecision, kLineExponentDigits);
}

void appendLine(std::string &out, double x1, double y1, double x2, double y2, std::string_view tail)
{
    out += "<line x1=\"";
    appendNumber(out, x1);
    out += "\" y1=\"";
    appendNumber(out, y1);
    out += "\" x2=\"";
    appendNumber(out, x2);
    out += "\" y2=\"";
    appendNumber(out, y2);
    out += tail;
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The title as UTF-8 element text. Escaping the markup characters (and
// replacing what XML forbids, such as control characters and unpaired
// surrogates) keeps every file readable by XML parsers whatever the vector
// names are.
void appendEscapedTitle(std::string &out, std::u16string_view title)
{
    for (std::size_t i = 0; i < title.size();) {
        const char32_t c = nextCodePoint(title, i);
        switch (c) {
        case U'&':
            out += "&amp;";
            break;
        case U'<':
            out += "&lt;";
            break;
        case U'>':
            out += "&gt;";
            break;
        case U'"':
            out += "&quot;";
            break;
        default:
            appendUtf8(out, isXmlChar(c) ? c : char32_t(0xFFFD));
        }
    }
}

// A series can hold millions of points: they are formatted into a stack
// buffer that is flushed into the (reserved) output, so there is no
// allocation per point and the output grows in few steps.
void appendPolyline(std::string &out, const SvgSeriesPoints &series, double xMinimum, double xScale,
                    double yMinimum, double yScale, double height)
{
    out += "<polyline opacity=\"1\" fill=\"none\" stroke=\"blue\" stroke-width=\"3\" points=\"";
    out.reserve(out.size() + series.count * kTypicalPointLength + 8);

    char buffer[kPointBufferSize];
    char *const flushAt = buffer + kPointBufferSize - kMaxPointLength;
    char *p = buffer;
    for (std::size_t i = 0; i < series.count; ++i) {
        if (p > flushAt) {
            out.append(buffer, std::size_t(p - buffer));
            p = buffer;
        }
        p = formatGeneralTo(p, (series.x[i] - xMinimum) * xScale, kPointPrecision, kPointExponentDigits);
        *p++ = ',';
        p = formatGeneralTo(p, height - (series.y[i] - yMinimum) * yScale, kPointPrecision,
                            kPointExponentDigits);
        *p++ = ' ';
    }
    out.append(buffer, std::size_t(p - buffer));
    out += "\"/>";
    out += kLineEnd;
}

} // namespace

void writeSvgChart(std::string &out, const SvgChartInput &in)
{
    const double width = kWidth;
    const double height = roundHalfToEven(kWidth * in.aspectRatio);
    const double xScale = width / (in.xMaximum - in.xMinimum);
    const double yScale = height / (in.yMaximum - in.yMinimum);
    const auto mapX = [&](double v) { return (v - in.xMinimum) * xScale; };
    const auto mapY = [&](double v) { return height - (v - in.yMinimum) * yScale; };

    out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    out += "<!-- Generator: Zerlo -->\r\n";
    out += "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"";
    appendFormatGeneral(out, -0.1 * width, kViewBoxPrecision, kViewBoxExponentDigits);
    out += ' ';
    appendFormatGeneral(out, -0.1 * height, kViewBoxPrecision, kViewBoxExponentDigits);
    out += ' ';
    appendFormatGeneral(out, 1.2 * width, kViewBoxPrecision, kViewBoxExponentDigits);
    out += ' ';
    appendFormatGeneral(out, 1.2 * height, kViewBoxPrecision, kViewBoxExponentDigits);
    out += "\">\r\n";
    out += "<style>\r\n";
    out += ".small { font: normal 15px sans-serif; }\r\n";
    out += ".heavy { font: bold 30px sans-serif; }\r\n";
    out += "</style>\r\n";

    appendLine(out, 0, height, width, height, kSilverTail);
    appendLine(out, 0, height, 0, 0, kSilverTail);
    appendLine(out, 0, 0, width, 0, kSilverTail);
    appendLine(out, width, height, width, 0, kSilverTail);

    for (const double tick : in.yTicks) {
        const double v = snapToZero(tick, in.yMinimum, in.yMaximum);
        const double y = mapY(v);
        appendLine(out, 0, y, width, y, kRedTail);
        out += "<text x=\"-10\" y=\"";
        appendNumber(out, y);
        out += "\" text-anchor=\"end\" dominant-baseline=\"middle\" class=\"small\">";
        appendNumber(out, v);
        out += "</text>\r\n";
    }

    for (const double tick : in.xTicks) {
        const double v = snapToZero(tick, in.xMinimum, in.xMaximum);
        const double x = mapX(v);
        appendLine(out, x, 0, x, height, kRedTail);
        out += "<text x=\"";
        appendNumber(out, x);
        out += "\" y=\"";
        appendNumber(out, height + 20);
        out += "\" text-anchor=\"middle\" class=\"small\">";
        appendNumber(out, v);
        out += "</text>\r\n";
    }

    // The title's x is W / 2, an integer written in plain decimal.
    out += "<text x=\"500\" y=\"";
    appendNumber(out, -0.05 * height);
    out += "\" text-anchor=\"middle\" dominant-baseline=\"middle\" class=\"heavy\">";
    appendEscapedTitle(out, in.title);
    out += "</text>\r\n";

    for (const SvgSeriesPoints &series : in.series)
        appendPolyline(out, series, in.xMinimum, xScale, in.yMinimum, yScale, height);

    out += "</svg>\r\n";
}

std::u16string svgFileName(std::u16string_view directory, std::u16string_view baseName, int index,
                           std::u16string_view title)
{
    const std::string number = std::to_string(index);
    std::u16string name(directory);
    name += baseName;
    name += u'-';
    name.append(number.begin(), number.end());
    name += u'-';
    name += PlotStrings::KeepFileNameChars(title);
    name += u".svg";
    return name;
}
