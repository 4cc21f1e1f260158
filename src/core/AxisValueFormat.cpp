/*
 * Writes a double in the tick format by having std::to_chars produce scientific text with two
 * decimals, then trimming the mantissa and rewriting the exponent without a plus sign or leading
 * zeros.
 */
#include "AxisValueFormat.h"

#include <charconv>
#include <cmath>
#include <string_view>

std::string formatAxisValue(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0.0)
        return "0";

    // to_chars rounds the mantissa to two decimals correctly, carry included
    // ("9.999" -> "1.00e+01"), and never looks at the locale.
    char buf[40];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 2);
    const std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));
    const std::size_t e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    // For 1500, to_chars gives "1.50e+03" and one trailing zero is stripped, leaving "1.5"; for
    // 0.5 the mantissa "5.00" loses both zeros and then the bare point.
    while (mantissa.back() == '0')
        mantissa.remove_suffix(1);
    if (mantissa.back() == '.')
        mantissa.remove_suffix(1);

    std::string_view exponentText = text.substr(e + 1);
    if (!exponentText.empty() && exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    // Reading "-04" as the int -4 drops the leading zero, and to_string never adds it back.
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    std::string out(mantissa);
    out += 'E';
    out += std::to_string(exponent);
    return out;
}
