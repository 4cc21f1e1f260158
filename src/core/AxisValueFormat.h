#pragma once

#include <string>

// Formats an axis tick value with the format "#.##E-0": a mantissa with one
// digit before the decimal point and at most two after it (trailing zeros and
// a bare point dropped), "E", and the exponent with a minus sign only when
// negative and no leading zeros: 1500 -> "1.5E3", 0.5 -> "5E-1",
// -0.000123 -> "-1.23E-4", 9.999 -> "1E1" (rounding carries into the
// exponent). Zero, either sign, is written "0" (there is no digit to put
// before an exponent). The decimal mark is always ".". Non-finite values, which
// an axis never gives, are written "INF", "-INF" and "NAN".
std::string formatAxisValue(double value);
