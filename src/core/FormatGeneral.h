#pragma once

#include <string>

// The general number format: the one way the program writes a double as text
// for the user or a file (read-out labels, aspect-ratio label, SVG numbers).
//
// `precision` is the number of significant digits (clamped to 2..17);
// `exponentDigits` is the least number of exponent digits in scientific
// notation (a value above 4 counts as 0). The magnitude is rounded half up on
// the exact decimal expansion of the double, trailing zeros are dropped, and
// the shorter of fixed and scientific notation is chosen by the decimal
// exponent. The decimal separator is always "."; no locale is consulted.
//
//   FormatGeneral(312.5, 3, 2)   == u"313"
//   FormatGeneral(1234, 3, 2)    == u"1.23E03"
//   FormatGeneral(0.00005, 6, 6) == u"5E-5"
std::u16string FormatGeneral(double value, int precision, int exponentDigits);

// Longest text FormatGeneral can produce, plus room to spare: callers of
// formatGeneralTo() provide at least this many chars.
inline constexpr int kFormatGeneralBufferSize = 32;

// Writes the same text as FormatGeneral() in ASCII to `out`, which must hold
// at least kFormatGeneralBufferSize chars, and returns the end of the text.
// No terminating zero is written. Does not allocate.
char *formatGeneralTo(char *out, double value, int precision, int exponentDigits);

// Appends the same text as FormatGeneral() in ASCII to `out`.
void appendFormatGeneral(std::string &out, double value, int precision, int exponentDigits);
