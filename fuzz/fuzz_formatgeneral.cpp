// Fuzz target: the general number format against a slow exact reference.
//
// The reference writes the double's exact decimal expansion with big-integer
// arithmetic (every finite double is m x 2^e, and m x 2^e = m x 5^-e / 10^-e
// for e < 0), rounds it half up to P significant digits by looking at the
// first dropped digit, and applies the fixed/scientific rule by hand. The
// fast code (scaling by a power of ten, to_chars for the hard cases) must
// write the same text; the UTF-16 and appending forms must agree with it.
//
// Input layout (missing bytes read as 0):
//   byte 0   precision P: (b % 22) - 2 below 220, else an extreme value
//   byte 1   exponent digits D: (b % 8) - 2 below 240, else an extreme value
//   byte 2   low 2 bits: how the value is made; the other 6 bits: a digit
//            count for modes 1 to 3
//   3..10    64-bit payload, little endian
//   byte 11  a signed scale for modes 1 to 3
// Modes: 0 the payload's bits are the double; 1 n x 2^scale, with n the low
// bits of the payload (exact binary fractions hit exact half-way ties);
// 2 the double nearest to n x 10^scale (the short decimals real data holds);
// 3 one ulp beside mode 2's value (just off a tie).

#include "FormatGeneral.h"
#include "FuzzReference.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using FuzzReference::check;

constexpr std::uint32_t kLimbBase = 1'000'000'000;

// Non-negative big integer, base 10^9, least significant limb first.
class BigDecimal
{
public:
    explicit BigDecimal(std::uint64_t value)
    {
        do {
            m_limbs.push_back(std::uint32_t(value % kLimbBase));
            value /= kLimbBase;
        } while (value != 0);
    }

    void multiply(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (std::uint32_t &limb : m_limbs) {
            const std::uint64_t product = std::uint64_t(limb) * factor + carry;
            limb = std::uint32_t(product % kLimbBase);
            carry = product / kLimbBase;
        }
        while (carry != 0) {
            m_limbs.push_back(std::uint32_t(carry % kLimbBase));
            carry /= kLimbBase;
        }
    }

    void multiplyByPower(std::uint32_t base, int count)
    {
        // base^chunk stays below 2^32.
        const int chunk = base == 2 ? 31 : 13;
        while (count > 0) {
            const int step = count < chunk ? count : chunk;
            std::uint32_t factor = 1;
            for (int i = 0; i < step; ++i)
                factor *= base;
            multiply(factor);
            count -= step;
        }
    }

    std::string text() const
    {
        std::string out = std::to_string(m_limbs.back());
        for (std::size_t i = m_limbs.size() - 1; i-- > 0;) {
            const std::string part = std::to_string(m_limbs[i]);
            out.append(9 - part.size(), '0');
            out += part;
        }
        return out;
    }

private:
    std::vector<std::uint32_t> m_limbs;
};

// The exact value of a positive finite double as 0.<digits> x 10^exponent,
// digits without leading or trailing zeros.
void exactDecimal(double value, std::string &digits, int &exponent)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = int((bits >> 52) & 0x7ff);
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    int binaryExponent;
    if (biased == 0) {
        binaryExponent = -1074;
    } else {
        mantissa |= std::uint64_t(1) << 52;
        binaryExponent = biased - 1075;
    }
    BigDecimal number(mantissa);
    int decimalShift = 0;
    if (binaryExponent >= 0) {
        number.multiplyByPower(2, binaryExponent);
    } else {
        number.multiplyByPower(5, -binaryExponent);
        decimalShift = binaryExponent;
    }
    digits = number.text();
    exponent = int(digits.size()) + decimalShift;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
}

std::string referenceFormat(double value, int precision, int exponentDigits)
{
    if (precision < 2)
        precision = 2;
    if (precision > 17)
        precision = 17;
    if (exponentDigits > 4)
        exponentDigits = 0;
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0)
        return "0";

    std::string out = value < 0 ? "-" : "";
    std::string digits;
    int exponent = 0;
    exactDecimal(std::fabs(value), digits, exponent);

    if (int(digits.size()) > precision) {
        const bool roundUp = digits[std::size_t(precision)] >= '5';
        digits.resize(std::size_t(precision));
        if (roundUp) {
            std::size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent;
            } else {
                ++digits[i - 1];
            }
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int count = int(digits.size());

    if (exponent > precision || exponent < -3) {
        out += digits[0];
        if (count > 1)
            out += "." + digits.substr(1);
        out += 'E';
        const int shown = exponent - 1;
        if (shown < 0)
            out += '-';
        const std::string magnitude = std::to_string(std::abs(shown));
        if (int(magnitude.size()) < exponentDigits)
            out.append(std::size_t(exponentDigits) - magnitude.size(), '0');
        out += magnitude;
    } else if (exponent <= 0) {
        out += "0.";
        out.append(std::size_t(-exponent), '0');
        out += digits;
    } else if (count <= exponent) {
        out += digits;
        out.append(std::size_t(exponent - count), '0');
    } else {
        out += digits.substr(0, std::size_t(exponent)) + "." + digits.substr(std::size_t(exponent));
    }
    return out;
}

int precisionFrom(std::uint8_t b)
{
    static constexpr int kExtremes[] = {INT_MIN, -1, 0, 1, 17, 18, 100, INT_MAX};
    return b < 220 ? int(b % 22) - 2 : kExtremes[b % 8];
}

int exponentDigitsFrom(std::uint8_t b)
{
    static constexpr int kExtremes[] = {INT_MIN, -100, 5, 6, 100, INT_MAX, 0, 4};
    return b < 240 ? int(b % 8) - 2 : kExtremes[b % 8];
}

double valueFrom(std::uint8_t mode, std::uint64_t payload, std::int8_t scale)
{
    if ((mode & 3) == 0)
        return std::bit_cast<double>(payload);
    const int bitCount = 1 + (mode >> 2) % 53;
    const std::uint64_t n = payload & ((std::uint64_t(1) << bitCount) - 1);
    const bool negative = (payload >> 63) != 0;
    double value;
    if ((mode & 3) == 1) {
        value = std::ldexp(double(n), scale);
    } else {
        const std::string text = std::to_string(n) + "e" + std::to_string(int(scale));
        value = std::strtod(text.c_str(), nullptr);
        if ((mode & 3) == 3)
            value = std::nextafter(value, (payload >> 62) & 1 ? INFINITY : -INFINITY);
    }
    return negative ? -value : value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::uint8_t bytes[12] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    std::uint64_t payload = 0;
    for (int i = 7; i >= 0; --i)
        payload = (payload << 8) | bytes[3 + i];
    const int precision = precisionFrom(bytes[0]);
    const int exponentDigits = exponentDigitsFrom(bytes[1]);
    const double value = valueFrom(bytes[2], payload, std::int8_t(bytes[11]));

    // A heap block of exactly the promised size, so a longer text is caught.
    const std::unique_ptr<char[]> buffer(new char[kFormatGeneralBufferSize]);
    const char *end = formatGeneralTo(buffer.get(), value, precision, exponentDigits);
    check(end > buffer.get() && end <= buffer.get() + kFormatGeneralBufferSize,
          "formatGeneralTo returned an end outside its buffer");
    const std::string text(static_cast<const char *>(buffer.get()), end);

    const std::string expected = referenceFormat(value, precision, exponentDigits);
    if (text != expected) {
        std::fprintf(stderr, "value %.17g (bits %016llx) P=%d D=%d: got \"%s\", expected \"%s\"\n", value,
                     static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)), precision,
                     exponentDigits, text.c_str(), expected.c_str());
        FuzzReference::fail("formatGeneralTo differs from the exact reference");
    }

    const std::u16string wide = FormatGeneral(value, precision, exponentDigits);
    check(wide == std::u16string(text.begin(), text.end()), "FormatGeneral differs from formatGeneralTo");
    std::string appended = "x";
    appendFormatGeneral(appended, value, precision, exponentDigits);
    check(appended == "x" + text, "appendFormatGeneral differs from formatGeneralTo");
    return 0;
}
