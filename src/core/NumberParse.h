#pragma once

// Strict reading of one number from a table field.
//
// Accepted: optional leading blanks (U+0020 only), an optional sign "+" or
// "-", decimal digits with an optional "." and fraction (at least one digit in
// all), an optional exponent "E" or "e" with an optional sign and at least one
// digit, optional trailing blanks, and nothing else. The decimal separator is
// always "."; no locale is consulted. Tabs, digit grouping, a decimal comma,
// hexadecimal forms, inf and nan are not numbers.
//
// The value is the double nearest to the decimal text. A magnitude beyond the
// double range is not a number; one too small for a normal double reads as
// the nearest subnormal or as zero, keeping the sign ("-1e-400" gives -0.0).
// None of these functions allocates.

// Reads the whole of [first, last) as one number. Returns false, leaving
// `value` unchanged, when the text is not a number.
bool parseNumber(const char *first, const char *last, double &value);

// Reads the field that starts at `first` and ends before the first
// `separator` at or after `first`, or at `last`. Returns the end of that
// field, whether or not it holds a number; `ok` tells whether it does and
// `value` then holds the number. An empty field (first == last, or
// *first == separator) is not a number.
//
// This is parseNumber() fused with the search for the field's end, so a table
// row is scanned once.
const char *parseNumberField(const char *first, const char *last, char separator,
                             double &value, bool &ok);
