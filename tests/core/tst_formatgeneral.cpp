/*
 * Tests FormatGeneral, formatGeneralTo and appendFormatGeneral, which write a double with a
 * precision P of significant digits and an exponent width D. A hand-written table fixes the
 * outputs, including clamping of P and D, carries, ties and non-finite values, and drives all
 * three forms. A second test formats up to 28000 seeded doubles at every P from 2 to 17 and every
 * D from 0 to 4. It compares each result with referenceFormat, which rounds the exact decimal
 * expansion from std::to_chars. A last test checks that a comma locale does not change the decimal
 * point.
 */
#include "FormatGeneral.h"

#include <QString>
#include <QTest>

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The exact decimal expansion of a finite non-zero double: every double has
// at most 767 significant digits, so 800 digits after the point are exact.
struct ExactDecimal
{
    std::string digits; // all significant digits, first not '0'
    int exponent;       // value = d1.d2d3... x 10^exponent
};

ExactDecimal exactDecimal(double magnitude)
{
    // One digit, the point, 800 digits, 'e', a sign and up to three exponent digits make at most
    // 807 characters, within the 1000 here.
    static char buffer[1000];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::scientific, 800);
    const std::string text(buffer, result.ptr);
    const auto e = text.find('e');
    ExactDecimal exact;
    // Skips the '.' at index 1. The digits run up to the 'e' and keep their trailing zeros, so
    // there are always 801 of them, more than any precision indexes.
    exact.digits = text.substr(0, 1) + text.substr(2, e - 2);
    exact.exponent = std::stoi(text.substr(e + 1));
    return exact;
}

// Long-hand version of the format: round the exact digits half up, then
// lay them out, written independently of the code under test.
std::string referenceFormat(double value, const ExactDecimal &exact, int precision, int exponentDigits)
{
    // Same limits as the table expects: P below 2 counts as 2, above 17 as 17, and D above 4
    // counts as 0.
    precision = std::clamp(precision, 2, 17);
    if (exponentDigits > 4)
        exponentDigits = 0;
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0)
        return "0";

    // Keeps the first P exact digits. The digit at index P is the first one dropped and alone
    // decides rounding half up, so a value stored just below a decimal tie, like 2.675, rounds
    // down.
    std::string digits = exact.digits.substr(0, std::size_t(precision));
    int exponent = exact.exponent + 1; // value = 0.d1d2... x 10^exponent
    if (exact.digits[std::size_t(precision)] >= '5') {
        int i = precision - 1;
        // Carry: trailing 9s turn to 0 and the first other digit goes up. For 999.6 at P3 all
        // three become 0, so the branch below makes 100 and raises the exponent from 3 to 4.
        // Stripping then leaves 1, printed as 1E03.
        while (i >= 0 && digits[std::size_t(i)] == '9') {
            digits[std::size_t(i)] = '0';
            --i;
        }
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[std::size_t(i)];
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int count = int(digits.size());

    std::string text = value < 0 ? "-" : "";
    // exponent counts the digits before the point, so the scientific exponent is exponent - 1.
    // Scientific form is chosen when that reaches P or falls below -4. Thus 1000 at P3 prints
    // 1E03, 0.0001 (exponent -3) stays 0.0001, and 0.00009 (exponent -4) prints 9E-05.
    if (exponent > precision || exponent < -3) {
        text += digits.substr(0, 1);
        if (count > 1) {
            text += '.';
            text += digits.substr(1);
        }
        text += "E";
        if (exponent - 1 < 0)
            text += "-";
        // The exponent is padded with leading zeros up to D digits but never cut: 1e-300 with D 2
        // keeps all three digits.
        std::string e = std::to_string(std::abs(exponent - 1));
        while (int(e.size()) < exponentDigits)
            e.insert(e.begin(), '0');
        text += e;
    } else if (exponent <= 0) {
        text += "0.";
        text.append(std::size_t(-exponent), '0');
        text += digits;
    } else if (count <= exponent) {
        text += digits + std::string(std::size_t(exponent - count), '0');
    } else {
        text += digits.substr(0, std::size_t(exponent));
        text += '.';
        text += digits.substr(std::size_t(exponent));
    }
    return text;
}

// Values of every kind the writer and the read-out meet, plus the ones that
// are hard for rounding: exact ties (dyadic fractions of integers) and
// arbitrary bit patterns over the whole exponent range.
std::vector<double> sampleValues()
{
    std::mt19937_64 random(20240613);
    std::vector<double> values;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> decade(-14, 8);
    for (int i = 0; i < 8000; ++i) {
        const double v = unit(random) * std::pow(10.0, decade(random));
        values.push_back(i % 2 ? -v : v);
    }
    for (int i = 0; i < 8000; ++i) {
        // Clears the 11 exponent bits and puts back a random field from 0 to 2046. 2047 would give
        // an infinity or NaN, and 0 gives subnormals or zero; the sign bit stays random.
        std::uint64_t bits = random() & ~(std::uint64_t(0x7ff) << 52);
        bits |= std::uint64_t(random() % 2047) << 52; // finite, subnormals included
        values.push_back(std::bit_cast<double>(bits));
    }
    std::uniform_int_distribution<std::uint64_t> integer(1, std::uint64_t(1) << 40);
    for (int i = 0; i < 8000; ++i) {
        // Shifting by up to 39 bits varies the integers' length and can give zero. Scaling by up
        // to 2^-11 keeps each value exact with a short decimal expansion.
        const std::uint64_t n = integer(random) >> (random() % 40);
        values.push_back(std::ldexp(double(n), -int(random() % 12)));
    }
    for (int i = 0; i < 4000; ++i) {
        // t5 x 2^-j: exact decimal ties at many precisions.
        const std::uint64_t t = random() % std::uint64_t(std::pow(10.0, 1 + int(random() % 15)));
        // A decimal integer ending in 5 is a tie at one digit fewer, and halving keeps the final
        // 5, so the ldexp results stay ties. Only integers below 2^53 are exact in a double, so
        // larger ones are skipped and this group holds fewer than 4000 values.
        const std::uint64_t tie = t * 10 + 5;
        if (tie < (std::uint64_t(1) << 53))
            values.push_back(std::ldexp(double(tie), -int(random() % 8)));
    }
    return values;
}

} // namespace

// The general number format against its table of examples and against a
// long-hand exact reference over many doubles.
class TestFormatGeneral : public QObject
{
    Q_OBJECT

private slots:
    void examples_data();
    void examples();
    void fastOutputMatches_data();
    void fastOutputMatches();
    void matchesExactReference();
    void ignoresCommaLocale();
};

void TestFormatGeneral::examples_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("exponentDigits");
    QTest::addColumn<QString>("expected");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    QTest::newRow("1000 P3") << 1000.0 << 3 << 2 << "1E03";
    QTest::newRow("600 P3") << 600.0 << 3 << 2 << "600";
    QTest::newRow("1234 P3") << 1234.0 << 3 << 2 << "1.23E03";
    QTest::newRow("312.5 tie rounds up") << 312.5 << 3 << 2 << "313";
    QTest::newRow("1.5E-10") << 1.5e-10 << 3 << 2 << "1.5E-10";
    QTest::newRow("2E-9 padded exponent") << 2e-9 << 3 << 2 << "2E-09";
    QTest::newRow("0.0001 fixed") << 0.0001 << 3 << 2 << "0.0001";
    QTest::newRow("0.00009 scientific") << 0.00009 << 3 << 2 << "9E-05";
    QTest::newRow("123.456789 P5") << 123.456789 << 5 << 2 << "123.46";
    QTest::newRow("123456 P5") << 123456.0 << 5 << 2 << "1.2346E05";
    QTest::newRow("-100 P5 D3") << -100.0 << 5 << 3 << "-100";
    QTest::newRow("0.6 P1 counts as 2") << 0.6 << 1 << 2 << "0.6";
    QTest::newRow("0.99476 P1 counts as 2") << 0.9947640359605239 << 1 << 2 << "0.99";
    QTest::newRow("1.23E-10 D6 counts as 0") << 1.23e-10 << 6 << 6 << "1.23E-10";
    QTest::newRow("0.000123456789 P6") << 0.000123456789 << 6 << 6 << "0.000123457";
    QTest::newRow("1234567 P6 D6") << 1234567.0 << 6 << 6 << "1.23457E6";
    QTest::newRow("0.00005 P6 D6") << 0.00005 << 6 << 6 << "5E-5";

    QTest::newRow("999 P3") << 999.0 << 3 << 2 << "999";
    QTest::newRow("999.6 rounds to 1000") << 999.6 << 3 << 2 << "1E03";
    QTest::newRow("0.0001 P2") << 0.0001 << 2 << 2 << "0.0001";
    QTest::newRow("0.0001 P17") << 0.0001 << 17 << 2 << "0.0001";
    QTest::newRow("0.00009 P2") << 0.00009 << 2 << 2 << "9E-05";
    QTest::newRow("0.00009 P15") << 0.00009 << 15 << 2 << "9E-05";
    QTest::newRow("0.0000999 P2 rounds to fixed") << 0.0000999 << 2 << 2 << "0.0001";
    QTest::newRow("0.0000999 P3") << 0.0000999 << 3 << 2 << "9.99E-05";
    QTest::newRow("9.96 P2 carries") << 9.96 << 2 << 2 << "10";
    QTest::newRow("99999.5 P5 carries") << 99999.5 << 5 << 2 << "1E05";
    QTest::newRow("negative scientific") << -1.5e-10 << 3 << 2 << "-1.5E-10";
    QTest::newRow("negative fixed") << -0.5 << 3 << 2 << "-0.5";
    QTest::newRow("zero") << 0.0 << 3 << 2 << "0";
    QTest::newRow("negative zero") << -0.0 << 3 << 2 << "0";
    QTest::newRow("nan") << nan << 3 << 2 << "NAN";
    QTest::newRow("negative nan") << -nan << 3 << 2 << "NAN";
    QTest::newRow("inf") << inf << 3 << 2 << "INF";
    QTest::newRow("-inf") << -inf << 3 << 2 << "-INF";

    QTest::newRow("0.125 P2 tie") << 0.125 << 2 << 2 << "0.13";
    QTest::newRow("-0.125 P2 tie away from zero") << -0.125 << 2 << 2 << "-0.13";
    QTest::newRow("2.675 below tie") << 2.675 << 3 << 2 << "2.67";
    QTest::newRow("P above 17 counts as 17") << 0.1 << 40 << 2 << "0.10000000000000001";
    QTest::newRow("D4 pads") << 1e-7 << 3 << 4 << "1E-0007";
    QTest::newRow("D5 counts as 0") << 1e-7 << 3 << 5 << "1E-7";
    QTest::newRow("three exponent digits") << 1e-300 << 3 << 2 << "1E-300";
    QTest::newRow("smallest subnormal") << 5e-324 << 3 << 2 << "4.94E-324";
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << 17 << 2
                                    << "1.7976931348623157E308";
    QTest::newRow("E equals P stays fixed") << 12345.0 << 5 << 2 << "12345";
    QTest::newRow("exponent zero has no sign") << 1.5 << 5 << 2 << "1.5";
    QTest::newRow("scientific exponent zero") << 1.5e5 << 5 << 0 << "1.5E5";
}

void TestFormatGeneral::examples()
{
    QFETCH(double, value);
    QFETCH(int, precision);
    QFETCH(int, exponentDigits);
    QFETCH(QString, expected);

    QCOMPARE(QString::fromStdU16String(FormatGeneral(value, precision, exponentDigits)), expected);
}

void TestFormatGeneral::fastOutputMatches_data()
{
    // Runs the same rows through the buffer form and the append form.
    examples_data();
}

void TestFormatGeneral::fastOutputMatches()
{
    QFETCH(double, value);
    QFETCH(int, precision);
    QFETCH(int, exponentDigits);
    QFETCH(QString, expected);

    // One byte past kFormatGeneralBufferSize holds '#'. If it survives, formatGeneralTo stayed
    // within that size.
    char buffer[kFormatGeneralBufferSize + 1];
    buffer[kFormatGeneralBufferSize] = '#';
    const char *end = formatGeneralTo(buffer, value, precision, exponentDigits);
    QCOMPARE(buffer[kFormatGeneralBufferSize], '#');
    QCOMPARE(QString::fromLatin1(buffer, end - buffer), expected);

    // The result must follow the existing "x=", not replace it.
    std::string appended = "x=";
    appendFormatGeneral(appended, value, precision, exponentDigits);
    QCOMPARE(QString::fromStdString(appended), QString("x=" + expected));
}

void TestFormatGeneral::matchesExactReference()
{
    for (const double value : sampleValues()) {
        const ExactDecimal exact = exactDecimal(std::fabs(value));
        // P and D cover only the unclamped ranges; the table covers the clamping.
        for (int precision = 2; precision <= 17; ++precision) {
            for (int exponentDigits = 0; exponentDigits <= 4; ++exponentDigits) {
                char buffer[kFormatGeneralBufferSize];
                char *end = formatGeneralTo(buffer, value, precision, exponentDigits);
                const std::string actual(buffer, end);
                const std::string expected = referenceFormat(value, exact, precision, exponentDigits);
                if (actual != expected) {
                    // Stops at the first mismatch. 17 significant digits print the double closely
                    // enough to rebuild it exactly.
                    const QString where = QString("value %1, P %2, D %3")
                                              .arg(value, 0, 'g', 17)
                                              .arg(precision)
                                              .arg(exponentDigits);
                    QFAIL(qPrintable(where + ": got " + QString::fromStdString(actual)
                                     + ", expected " + QString::fromStdString(expected)));
                }
            }
        }
    }
}

void TestFormatGeneral::ignoresCommaLocale()
{
    // Copied into a string because a later setlocale call may overwrite the text it returned.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char *const commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    const char *found = nullptr;
    for (const char *name : commaLocales) {
        if (std::setlocale(LC_NUMERIC, name)) {
            found = name;
            break;
        }
    }
    // Without one of these locales installed, the test is skipped rather than passed.
    if (!found)
        QSKIP("no locale with a decimal comma is installed");
    const QString text = QString::fromStdU16String(FormatGeneral(1.5, 3, 2));
    // Restores the locale before QCOMPARE, which returns on failure and would otherwise leave the
    // comma locale active for later tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    QCOMPARE(text, QString("1.5"));
}

QTEST_APPLESS_MAIN(TestFormatGeneral)
#include "tst_formatgeneral.moc"
