#include "platform/LenientNumbers.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <string>

namespace LenientNumbers {
namespace {

// Every blank lies at or below the space: one comparison turns away the digits and signs that a number
// mostly starts with.
bool isBlank(char c) {
    return uint8_t(c) <= ' ' && (c == ' ' || (c >= '\t' && c <= '\r'));
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view skipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return text.substr(i);
}

// The longest prefix of the form [+-]digits[.digits][e[+-]digits]; empty when it holds no digit.
std::string_view decimalPrefix(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return {};
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return text.substr(0, i);
}

double saturate(double value) {
    if (std::isinf(value))
        return value > 0 ? DBL_MAX : -DBL_MAX;
    return value;
}

// 10^0 to 10^19: every power of ten that 64 bits hold, each an exact double too.
constexpr std::array<uint64_t, 20> kWholePowersOfTen = [] {
    std::array<uint64_t, 20> powers{};
    uint64_t power = 1;
    for (uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();
constexpr std::array<double, 20> kPowersOfTen = [] {
    std::array<double, 20> powers{};
    for (size_t k = 0; k < powers.size(); ++k)
        powers[k] = double(kWholePowersOfTen[k]);
    return powers;
}();

// Most numbers on the wire are short plain decimals. For those m / 10^k is exact to the last bit, as the
// full parse would give it: m below 2^53 and 10^k up to 10^19 are both exact doubles, and one division
// rounds correctly. A whole number, or one whose fraction is all zeros, is exact as it stands and needs no
// division. Anything else (an exponent, more digits) answers nothing and takes the full parse.
//
// With `terminated`, the text ends at its null rather than at `end`: every step reads a character and only
// ever passes a digit, a sign or a point, so none reads past the null.
template <bool terminated> std::optional<double> shortDecimal(const char* p, const char* end) {
    const auto more = [&] { return terminated || p < end; };
    // One unsigned comparison per character: anything below '0' wraps around past 9.
    const auto digit = [&] { return more() ? unsigned(uint8_t(*p)) - '0' : 10u; };
    const bool negative = more() && *p == '-';
    if (more() && (*p == '+' || *p == '-'))
        ++p;
    // The whole part and the fraction apart: two short chains of multiplications instead of one long one.
    const auto readDigits = [&](uint64_t& number) {
        const char* const first = p;
        for (unsigned d; (d = digit()) < 10; ++p)
            number = number * 10 + d;
        return size_t(p - first);
    };
    uint64_t whole = 0;
    uint64_t fraction = 0;
    const size_t wholeDigits = readDigits(whole);
    size_t fractionDigits = 0;
    if (more() && *p == '.') {
        ++p;
        fractionDigits = readDigits(fraction);
    }
    // Up to 19 digits neither part nor the mantissa made of both can have wrapped around.
    const size_t digits = wholeDigits + fractionDigits;
    if (digits == 0 || digits > 19 || (more() && (*p == 'e' || *p == 'E')))
        return std::nullopt;
    const uint64_t mantissa = fraction == 0 ? whole : whole * kWholePowersOfTen[fractionDigits] + fraction;
    if (mantissa >= (uint64_t(1) << 53))
        return std::nullopt;
    const double value = fraction == 0 ? double(mantissa) : double(mantissa) / kPowersOfTen[fractionDigits];
    return negative ? -value : value;
}

double parseOutOfRange(std::string_view number) {
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    const std::string copy(number);
    return saturate(strtod_l(copy.c_str(), nullptr, cLocale));
}

} // namespace

double toDouble(std::string_view text) {
    text = skipBlanks(text);
    if (auto value = shortDecimal<false>(text.data(), text.data() + text.size()))
        return *value;
    std::string_view number = decimalPrefix(text);
    if (number.empty())
        return 0;
    const bool negative = number.front() == '-';
    std::string_view unsignedPart = number.front() == '+' || negative ? number.substr(1) : number;
    double value = 0;
    auto [end, error] =
        std::from_chars(unsignedPart.data(), unsignedPart.data() + unsignedPart.size(), value);
    if (error == std::errc::result_out_of_range)
        return parseOutOfRange(number);
    if (error != std::errc())
        return 0;
    return negative ? -value : value;
}

double toDouble(const char* text) {
    while (isBlank(*text))
        ++text;
    if (auto value = shortDecimal<true>(text, nullptr))
        return *value;
    return toDouble(std::string_view(text));
}

qint64 toInteger(std::string_view text) {
    text = skipBlanks(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Accumulate towards the negative side, which holds one more value than the positive side.
    qint64 value = 0;
    const qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        if (value < (lowest + digit) / 10) {
            value = lowest;
            while (i < text.size() && isDigit(text[i]))
                ++i;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    return value == lowest ? std::numeric_limits<qint64>::max() : -value;
}

qint64 wholeNumber(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double limit = 9.2e18;
    return qint64(std::clamp(value, -limit, limit));
}

int32_t toInt32(std::string_view text) {
    const qint64 value = toInteger(text);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

bool toBool(std::string_view text) {
    text = skipBlanks(text);
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i == text.size())
        return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

double toDouble(const QString& text) {
    return toDouble(std::string_view(text.toUtf8()));
}
qint64 toInteger(const QString& text) {
    return toInteger(std::string_view(text.toUtf8()));
}
int32_t toInt32(const QString& text) {
    return toInt32(std::string_view(text.toUtf8()));
}
bool toBool(const QString& text) {
    return toBool(std::string_view(text.toUtf8()));
}
bool holdsNumber(const QString& text) {
    return !decimalPrefix(skipBlanks(std::string_view(text.toUtf8()))).empty();
}

} // namespace LenientNumbers
