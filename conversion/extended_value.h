// The extended format (a 64-bit significand, as the x87 80-bit type) in integers: its one
// rounding routine, the double's precision and range inside it, and truncation to int32.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "conversion/extended_format.h"
#include "conversion/wide_integer.h"

// Nearest, ties to even, written once: it serves the 64-bit significand of the extended format
// and the 53-bit one of double (with fewer bits for subnormals). kept is what remains after a
// cut, guard the first bit cut off, and sticky whether any later bit cut off was set. The result
// may carry into one more bit.
inline std::uint64_t RoundNearestEven(std::uint64_t kept, bool guard, bool sticky)
{
    // Bitwise, not && and ||: whether a value rounds up follows no pattern that a branch
    // predictor could learn, over many values.
    return kept + (guard & (sticky | (kept & 1)));
}

inline ExtendedValue Zero(bool negative)
{
    ExtendedValue x;
    x.negative = negative;
    return x;
}

inline ExtendedValue Special(ExtendedValue::Kind kind, bool negative)
{
    ExtendedValue x;
    x.kind = kind;
    x.negative = negative;
    return x;
}

// (-1)^negative × n × 2^exponent, which a 64-bit significand holds exactly.
inline ExtendedValue ExactExtended(bool negative, std::uint64_t n, std::int64_t exponent)
{
    ExtendedValue result;
    result.negative = negative;
    if (n != 0) {
        int shift = std::countl_zero(n);
        result.significand = n << shift;
        result.exponent = static_cast<std::int32_t>(exponent - shift);
    }
    return result;
}

// (-1)^negative × (x + a fraction below 1 that is non-zero when sticky) × 2^exponent,
// rounded once to a 64-bit significand. With sticky set, x must hold at least 65 bits, so that
// normalizing it never moves the lost fraction above the guard bit.
inline ExtendedValue RoundToExtended(bool negative, U128 x, std::int64_t exponent, bool sticky)
{
    if (IsZero(x))
        return Zero(negative);
    int shift = CountLeadingZeros(x);
    x = ShiftLeft(x, shift);
    ExtendedValue result;
    result.negative = negative;
    result.significand = RoundNearestEven(x.hi, x.lo >> 63, sticky || (x.lo << 1) != 0);
    // A carry out of the top bit leaves 0: the value rounded up to 2^64.
    int carry = result.significand == 0;
    result.significand |= static_cast<std::uint64_t>(carry) << 63;
    result.exponent = static_cast<std::int32_t>(exponent + 64 - shift + carry);
    return result;
}

// The double nearest x, in the extended format, for any x; the inline form below is the same
// for the values that stay normal doubles.
ExtendedValue RoundToDoubleGeneral(ExtendedValue x);

// The double nearest x (ties to even), kept in the extended format: its significand keeps 53
// bits, fewer for subnormals, and beyond the double range it is an infinity of its sign.
inline ExtendedValue RoundToDouble(ExtendedValue x)
{
    // The value lies in [2^top, 2^(top+1)). Between 2^-1022 and 2^1023, even after a carry into
    // the next binade, a double keeps the top 53 of the 64 bits: no subnormal, no overflow.
    std::int64_t top = std::int64_t{x.exponent} + 63;
    if (x.kind == ExtendedValue::Kind::Finite && top >= -1022 && top < 1023) {
        if ((x.significand & 0x7FF) == 0)   // already a double's: whole numbers, 0.5, zeros
            return x;
        std::uint64_t kept = RoundNearestEven(x.significand >> 11, (x.significand >> 10) & 1,
                                              (x.significand & 0x3FF) != 0);
        int carry = static_cast<int>(kept >> 53);   // rounded up to 2^53
        x.significand = kept << (11 - carry);
        x.exponent += carry;
        return x;
    }
    return RoundToDoubleGeneral(x);
}

// The value truncated toward zero, or nullopt outside the int32 range (NaN and infinities too).
inline std::optional<std::int32_t> TruncatedToInt32(ExtendedValue x)
{
    if (x.kind != ExtendedValue::Kind::Finite)
        return std::nullopt;
    std::uint64_t magnitude = 0;
    if (x.significand != 0 && x.exponent > -64) {
        if (x.exponent >= 0)   // the significand's top bit is set: at least 2^63
            return std::nullopt;
        magnitude = x.significand >> -x.exponent;
    }
    if (magnitude > (x.negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1))
        return std::nullopt;
    return static_cast<std::int32_t>(x.negative ? 0 - magnitude : magnitude);
}
