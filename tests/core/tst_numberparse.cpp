/*
 * Checks parseNumber, which reads a whole text as one decimal number, and parseNumberField, which
 * reads one number up to a separator and returns where that field ends. The tables pin down the
 * grammar: optional spaces, a sign, digits with an optional point and an optional exponent. They
 * also treat overflow as failure, let underflow end as a signed zero, require correct rounding at
 * both ends of the range, and require that a failed read leaves the output untouched.
 * agreesWithReference then checks both functions on 60,000 random texts against a reading built
 * from a regular expression and strtod_l.
 */
#include "NumberParse.h"

#include <QByteArray>
#include <QTest>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <random>
#include <regex>
#include <string>

namespace {

constexpr double kNotRead = 12345.0; // what `value` holds when nothing was read

// The smallest normal double written out in full: "0.", 307 zeros, then its
// 17 significant digits; 326 characters, as some simulators write it.
QByteArray smallestNormalInFull()
{
    return "0." + QByteArray(307, '0') + "22250738585072014";
}

bool sameDouble(double a, double b)
{
    // Comparing bits tells -0.0 from 0.0, which the signed-zero rows need; == would treat them as
    // equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Independent reading of the same rule for the property test: the grammar as
// a regular expression and the value from the C library in the "C" locale
// (glibc rounds correctly); a result of infinity is an overflow.
bool referenceParse(const std::string &text, double &value)
{
    // Only spaces may surround the number, and an exponent needs at least one digit, so tabs, "1e"
    // and a lone "." all fail to match.
    static const std::regex grammar(R"(^ *[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)? *$)");
    if (!std::regex_match(text, grammar))
        return false;
    // The C locale is created once and kept for the whole run, so '.' is the decimal point
    // whatever the process locale is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const double parsed = strtod_l(text.c_str(), nullptr, cLocale);
    // The grammar rules out "inf", so an infinite result from strtod_l can only come from
    // overflow; an underflow is kept as the zero or subnormal it returns.
    if (std::isinf(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace

class TestNumberParse : public QObject
{
    Q_OBJECT

private slots:
    void wholeField_data();
    void wholeField();
    void field_data();
    void field();
    void agreesWithReference();
};

void TestNumberParse::wholeField_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");

    // expected is not read in failing rows; NaN marks it as having no meaning there.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("exponent E with minus") << QByteArray("1.5E-3") << true << 1.5e-3;
    QTest::newRow("sign and exponent plus") << QByteArray("-2e+4") << true << -2e4;
    QTest::newRow("no integer digits") << QByteArray(".5") << true << 0.5;
    QTest::newRow("no fraction digits") << QByteArray("5.") << true << 5.0;
    QTest::newRow("plus sign") << QByteArray("+3") << true << 3.0;
    QTest::newRow("blanks around") << QByteArray(" 1.5 ") << true << 1.5;
    QTest::newRow("many blanks around") << QByteArray("   -0.25e1    ") << true << -2.5;
    QTest::newRow("point then exponent") << QByteArray("1.e5") << true << 1e5;
    QTest::newRow("leading zeros") << QByteArray("007") << true << 7.0;
    QTest::newRow("minus zero") << QByteArray("-0") << true << -0.0;
    QTest::newRow("three-digit exponent") << QByteArray("6.321194e-001") << true << 0.6321194;
    QTest::newRow("overflow") << QByteArray("1e400") << false << nan;
    QTest::newRow("negative overflow") << QByteArray("-1e400") << false << nan;
    QTest::newRow("just above the largest") << QByteArray("1.8e308") << false << nan;
    QTest::newRow("largest double") << QByteArray("1.7976931348623157e308") << true << DBL_MAX;
    // The point halfway between DBL_MAX and 2^1024 lies between these two texts: the ...158e308
    // text is below it and rounds to DBL_MAX, and the ...159e308 text is above it and overflows.
    QTest::newRow("rounds down to largest") << QByteArray("1.7976931348623158e308") << true << DBL_MAX;
    QTest::newRow("rounds up past largest") << QByteArray("1.7976931348623159e308") << false << nan;
    // 0.001e312 is 1e309, past the range, while 0.0001e312 is 1e308, so leading zeros in the
    // fraction must count against the exponent.
    QTest::newRow("overflow after fraction zeros") << QByteArray("0.001e312") << false << nan;
    QTest::newRow("in range after fraction zeros") << QByteArray("0.0001e312") << true << 1e308;
    // The exponent is too long for any integer type, yet the read must still end as an overflow.
    QTest::newRow("huge exponent") << QByteArray("1e3000000000000000000000") << false << nan;
    QTest::newRow("underflow to zero") << QByteArray("1e-400") << true << 0.0;
    QTest::newRow("underflow keeps the sign") << QByteArray("-1e-400") << true << -0.0;
    QTest::newRow("huge negative exponent") << QByteArray("1e-3000000000000000000000") << true << 0.0;
    QTest::newRow("underflow after integer zeros") << QByteArray("0000001e-330") << true << 0.0;
    QTest::newRow("underflow from many digits") << QByteArray("123456789e-340") << true << 0.0;
    // Half of denorm_min lies between these two texts: the ...327e-324 text is below it and rounds
    // to zero, and the ...328e-324 text is above it and rounds up to denorm_min.
    QTest::newRow("just below half the smallest")
        << QByteArray("2.4703282292062327e-324") << true << 0.0;
    QTest::newRow("half the smallest rounds up")
        << QByteArray("2.4703282292062328e-324") << true << std::numeric_limits<double>::denorm_min();
    QTest::newRow("smallest subnormal") << QByteArray("4.9e-324") << true
                                        << std::numeric_limits<double>::denorm_min();
    QTest::newRow("subnormal") << QByteArray("1e-320") << true << 1e-320;
    // A zero mantissa stays zero whatever the exponent, so this text is accepted rather than
    // treated as an overflow.
    QTest::newRow("zero with huge exponent") << QByteArray("0e999999999999999999") << true << 0.0;
    QTest::newRow("326-character decimal") << smallestNormalInFull() << true << DBL_MIN;
    // A 1 followed by 999 zeros, times 1e-999, is exactly 1; the digits must not overflow before
    // the exponent scales them back.
    QTest::newRow("1000 digits scaled back")
        << ("1" + QByteArray(999, '0') + "e-999") << true << 1.0;
    QTest::newRow("empty") << QByteArray("") << false << nan;
    QTest::newRow("blank") << QByteArray(" ") << false << nan;
    QTest::newRow("inf") << QByteArray("inf") << false << nan;
    QTest::newRow("minus inf") << QByteArray("-inf") << false << nan;
    QTest::newRow("Infinity") << QByteArray("Infinity") << false << nan;
    QTest::newRow("nan") << QByteArray("nan") << false << nan;
    QTest::newRow("NaN") << QByteArray("NaN") << false << nan;
    QTest::newRow("leading tab") << QByteArray("\t1") << false << nan;
    QTest::newRow("trailing tab") << QByteArray("1\t") << false << nan;
    QTest::newRow("trailing CR") << QByteArray("1\r") << false << nan;
    QTest::newRow("decimal comma") << QByteArray("1,5") << false << nan;
    QTest::newRow("grouping blank") << QByteArray("1 000") << false << nan;
    QTest::newRow("hexadecimal") << QByteArray("0x1p3") << false << nan;
    QTest::newRow("exponent without digits") << QByteArray("1e") << false << nan;
    QTest::newRow("exponent sign without digits") << QByteArray("1e+") << false << nan;
    QTest::newRow("two signs") << QByteArray("+-3") << false << nan;
    QTest::newRow("two minus signs") << QByteArray("--3") << false << nan;
    QTest::newRow("sign alone") << QByteArray("-") << false << nan;
    QTest::newRow("blank after sign") << QByteArray("- 1") << false << nan;
    QTest::newRow("point alone") << QByteArray(".") << false << nan;
    QTest::newRow("point then exponent only") << QByteArray(".e5") << false << nan;
    QTest::newRow("exponent alone") << QByteArray("e5") << false << nan;
    QTest::newRow("letter after number") << QByteArray("1.5x") << false << nan;
    QTest::newRow("Fortran exponent") << QByteArray("1d5") << false << nan;
    QTest::newRow("fractional exponent") << QByteArray("1e5.5") << false << nan;
    QTest::newRow("blank before exponent") << QByteArray("1 e5") << false << nan;
    QTest::newRow("SI suffix") << QByteArray("84.u") << false << nan;
    // The explicit length keeps the NUL inside the QByteArray, where it counts as a stray
    // character.
    QTest::newRow("NUL after number") << QByteArray("1\0", 2) << false << nan;
}

void TestNumberParse::wholeField()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(double, expected);

    // The sentinel shows whether a failed read still wrote to value.
    double value = kNotRead;
    // The text is passed as a pointer range, so its length bounds the read rather than a
    // terminating NUL.
    QCOMPARE(parseNumber(text.constData(), text.constData() + text.size(), value), ok);
    if (ok)
        QVERIFY2(sameDouble(value, expected), qPrintable(QString::number(value, 'g', 17)));
    else
        QVERIFY2(sameDouble(value, kNotRead), "a failed read must leave the value alone");
}

void TestNumberParse::field_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<char>("separator");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");
    // fieldLength is where the returned pointer must land, counted from the start of the text.
    QTest::addColumn<int>("fieldLength");

    QTest::newRow("number then comma") << QByteArray("1.5,2") << ',' << true << 1.5 << 3;
    // With a comma separator the field runs to the comma, blanks included, so " 1.5 " is 5
    // characters long.
    QTest::newRow("blanks kept in comma field") << QByteArray(" 1.5 ,2") << ',' << true << 1.5 << 5;
    QTest::newRow("number to the end") << QByteArray("-2e+4") << ',' << true << -2e4 << 5;
    // A failing field still reports its full extent up to the separator: 4 for "1.5x", and 6 for
    // "1.5  x" when no comma follows.
    QTest::newRow("junk after number") << QByteArray("1.5x,2") << ',' << false << 0.0 << 4;
    QTest::newRow("junk after blanks") << QByteArray("1.5  x") << ',' << false << 0.0 << 6;
    QTest::newRow("not a number at all") << QByteArray("abc,1") << ',' << false << 0.0 << 3;
    QTest::newRow("blank separator") << QByteArray("1.5 2") << ' ' << true << 1.5 << 3;
    // With a blank separator the field ends at the first blank after the number, so "7   8" ends
    // after 1 character.
    QTest::newRow("blank ends field at once") << QByteArray("7   8") << ' ' << true << 7.0 << 1;
    // A tab is neither the separator nor a blank, so "1\t2" is one bad field of 3 characters.
    QTest::newRow("tab inside blank field") << QByteArray("1\t2 3") << ' ' << false << 0.0 << 3;
    QTest::newRow("empty field") << QByteArray(",2") << ',' << false << 0.0 << 0;
    QTest::newRow("empty text") << QByteArray("") << ',' << false << 0.0 << 0;
    QTest::newRow("sign alone") << QByteArray("-,1") << ',' << false << 0.0 << 1;
    QTest::newRow("overflow field") << QByteArray("1e400,1") << ',' << false << 0.0 << 5;
    // Inside a field, underflow is also a successful read, and the minus sign is kept.
    QTest::newRow("underflow field") << QByteArray("-1e-400,1") << ',' << true << -0.0 << 7;
}

void TestNumberParse::field()
{
    QFETCH(QByteArray, text);
    QFETCH(char, separator);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    QFETCH(int, fieldLength);

    const char *first = text.constData();
    double value = kNotRead;
    // read starts as the opposite of the expected outcome, so a function that never sets it fails
    // the comparison.
    bool read = !ok;
    const char *end = parseNumberField(first, first + text.size(), separator, value, read);
    QCOMPARE(read, ok);
    QCOMPARE(int(end - first), fieldLength);
    if (ok)
        QVERIFY(sameDouble(value, expected));
    else
        QVERIFY(sameDouble(value, kNotRead));
}

// Random texts, from loose character soup and from number-shaped pieces with
// exponents near both ends of the double range, must be judged and valued the
// same as the independent reference; parseNumberField must agree with
// parseNumber on the text up to the separator.
void TestNumberParse::agreesWithReference()
{
    std::mt19937 random(20240611);
    const std::string soup = " +-.0123456789eE\tx,";
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto digits = [&](int count) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += char('0' + pick(10));
        return s;
    };
    int accepted = 0;
    for (int i = 0; i < 60000; ++i) {
        std::string text;
        // Even iterations draw up to 10 characters from the soup, and most of those texts are
        // rejected; odd iterations build number-shaped texts, and most of those are accepted.
        if (i % 2 == 0) {
            const int length = pick(11);
            for (int k = 0; k < length; ++k)
                text += soup[std::size_t(pick(int(soup.size())))];
        } else {
            text = std::string(std::size_t(pick(3)), ' ');
            if (pick(3) == 0)
                text += pick(2) ? '-' : '+';
            // One time in four the integer part is empty, and pick(25) can also give no digits,
            // which covers ".5", lone signs and lone points.
            text += digits(pick(4) == 0 ? 0 : pick(25));
            if (pick(2))
                text += '.' + digits(pick(25));
            if (pick(3)) {
                text += pick(2) ? 'e' : 'E';
                if (pick(2))
                    text += pick(2) ? '-' : '+';
                // Three times in four the exponent is 280 to 339, which puts results near
                // overflow, or with a minus sign deep into underflow; otherwise it is 0 to 19.
                text += std::to_string(pick(4) ? 280 + pick(60) : pick(20));
            }
            text += std::string(std::size_t(pick(3)), ' ');
        }
        double expected = kNotRead;
        const bool expectedOk = referenceParse(text, expected);
        double value = kNotRead;
        const bool ok = parseNumber(text.data(), text.data() + text.size(), value);
        QVERIFY2(ok == expectedOk, text.c_str());
        if (ok) {
            ++accepted;
            QVERIFY2(sameDouble(value, expected), text.c_str());
        }

        // The soup can itself contain a comma, so find() locates the first comma, and the field
        // must end there rather than at the added ",9".
        const std::string field = text + ",9";
        double fieldValue = kNotRead;
        bool fieldOk = false;
        const char *end = parseNumberField(field.data(), field.data() + field.size(), ',', fieldValue, fieldOk);
        const std::size_t comma = field.find(',');
        QVERIFY2(end == field.data() + comma, field.c_str());
        double prefixValue = kNotRead;
        // parseNumberField must give the same verdict and value as parseNumber on the text before
        // that comma.
        const bool prefixOk = parseNumber(field.data(), field.data() + comma, prefixValue);
        QVERIFY2(fieldOk == prefixOk, field.c_str());
        if (fieldOk)
            QVERIFY2(sameDouble(fieldValue, prefixValue), field.c_str());
    }
    // Both outcomes must be well represented for the comparison to mean much.
    QVERIFY(accepted > 15000);
}

QTEST_APPLESS_MAIN(TestNumberParse)
#include "tst_numberparse.moc"
