// The reading rule: the number at the start of a text, as the double it reads as.
#pragma once

#include <cstdint>

#include "conversion/decimal_scaling.h"
#include "conversion/extended_value.h"
#include "conversion/inlining.h"

namespace zembrik {

// 19 digits always fit in 64 bits (10^19 - 1 < 2^64).
constexpr int SIGNIFICANT_DIGITS = 19;

// The value of a digit, and a number above 9 for every other byte.
inline std::uint64_t DigitValue(unsigned char c)
{
    return c - std::uint64_t{'0'};
}

// m × 10^count + the count digits from p, all of which are digits.
inline std::uint64_t AppendDigits(std::uint64_t m, const unsigned char* p, std::int64_t count)
{
    for (; count > 0; --count, ++p)
        m = m * 10 + DigitValue(*p);
    return m;
}

// The one or two digits at p, whose first, a digit, has the value first. A typed whole part has
// one digit or two, and which of the two follows no pattern over many texts, so the choice must
// not wait on a prediction: the byte after a digit is always there to be read, and the second
// digit goes in by a mask. With a branch on the second digit, zembrik-cli (bench preset) took 6%
// more CPU time over 5,000,000 generated typed lines; the core's benchmark, whose repeated
// corpora a predictor learns, 12% less.
struct OneOrTwo {
    std::uint64_t value;
    std::uint64_t count;
};

ZEMBRIK_IN_PLACE OneOrTwo OneOrTwoDigits(const unsigned char* p, std::uint64_t first)
{
    std::uint64_t second = DigitValue(p[1]);
    std::uint64_t two = second <= 9;
    return {first + ((first * 9 + second) & (0 - two)), 1 + two};
}

struct Mantissa {
    std::uint64_t m;
    std::int64_t power;   // the mantissa is m × 10^power
};

// A mantissa of more than 19 digits, leading zeros included, read again from p to end: m takes
// the first 19 significant digits, and the later ones count only for the place of the point.
// Zeros after the point and before the first significant digit move the point.
Mantissa LongMantissa(const unsigned char* p, const unsigned char* end);

// The number of a text as the reading rule finds it, before any rounding: (-1)^negative ×
// m × 10^power, or an infinity or NaN of that sign.
struct DecimalNumber {
    ExtendedValue::Kind kind;
    bool negative;
    std::uint64_t m;        // 0 for a zero, and for a text that holds no number (then positive)
    std::int64_t power;
};

// The reading rule, up to the decimal number. In the header, so that each entry point can have it
// in place: TextToNumber takes it in whole, and the total takes it for its seconds and, called, for
// hours and minutes that are not one or two digits alone. Where end is given, it gets the first
// byte that the number does not take (text itself for a text that holds no number); the callers
// that give none have every store to it taken out where the function is put in place.
ZEMBRIK_IN_PLACE DecimalNumber ReadDecimal(const char* text, const char** end = nullptr)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    bool negative = false;
    // White space and signs all lie below '0'; a typed number mostly starts with a digit.
    if (*p < '0') {
        while (*p == ' ' || static_cast<unsigned char>(*p - 0x09) <= 0x0D - 0x09)
            ++p;
        if (*p == '+' || *p == '-') {
            negative = *p == '-';
            ++p;
            // Only right after an explicit sign, and only in upper case.
            if (p[0] == 'I' && p[1] == 'N' && p[2] == 'F') {
                if (end)
                    *end = reinterpret_cast<const char*>(p + 3);
                return {ExtendedValue::Kind::Infinity, negative, 0, 0};
            }
            if (p[0] == 'N' && p[1] == 'A' && p[2] == 'N') {
                if (end)
                    *end = reinterpret_cast<const char*>(p + 3);
                return {ExtendedValue::Kind::NaN, negative, 0, 0};
            }
        }
    }

    // Every digit goes into m at first: with at most 19 of them, as typed texts have, that is
    // the whole work; with more, m has wrapped and LongMantissa reads them again.
    const unsigned char* mantissa = p;
    std::uint64_t m = 0;
    // The loop after the first one or two digits mostly ends at once.
    if (std::uint64_t first = DigitValue(*p); first <= 9) {
        OneOrTwo digits = OneOrTwoDigits(p, first);
        m = digits.value;
        p += digits.count;
    }
    for (std::uint64_t digit; (digit = DigitValue(*p)) <= 9; ++p)
        m = m * 10 + digit;
    std::int64_t power = 0;
    bool point = *p == '.';
    if (point) {
        const unsigned char* firstDecimal = ++p;
        for (std::uint64_t digit; (digit = DigitValue(*p)) <= 9; ++p)
            m = m * 10 + digit;
        power = firstDecimal - p;
    }
    std::uint64_t digits = static_cast<std::uint64_t>(p - mantissa) - (point ? 1 : 0);
    if (digits - 1 >= SIGNIFICANT_DIGITS) {
        if (digits == 0) {   // no digit: no number, +0 whatever the sign
            if (end)
                *end = text;
            return {ExtendedValue::Kind::Finite, false, 0, 0};
        }
        Mantissa longMantissa = LongMantissa(mantissa, p);
        m = longMantissa.m;
        power = longMantissa.power;
    }

    if ((*p | 0x20) == 'e') {
        ++p;
        bool negativeExponent = false;
        if (*p == '+' || *p == '-') {
            negativeExponent = *p == '-';
            ++p;
        }
        // Saturates: far past every exponent that can change the result, and no overflow
        // however many digits follow.
        std::int64_t exponent = 0;
        for (std::uint64_t digit; (digit = DigitValue(*p)) <= 9; ++p)
            if (exponent < 1000000000)
                exponent = exponent * 10 + static_cast<std::int64_t>(digit);
        power += negativeExponent ? -exponent : exponent;
    }
    if (end)
        *end = reinterpret_cast<const char*>(p);
    return {ExtendedValue::Kind::Finite, negative, m, power};
}

// The decimal number rounded once to a 64-bit significand.
ZEMBRIK_IN_PLACE ExtendedValue ExtendedFromDecimal(DecimalNumber number)
{
    if (number.kind != ExtendedValue::Kind::Finite)
        return Special(number.kind, number.negative);
    if (number.m == 0)
        return Zero(number.negative);
    return ScaleDecimal(number.negative, number.m, number.power);
}

// The reading rule, up to the value rounded to a 64-bit significand.
ZEMBRIK_IN_PLACE ExtendedValue ReadExtended(const char* text)
{
    return ExtendedFromDecimal(ReadDecimal(text));
}

}   // namespace zembrik
