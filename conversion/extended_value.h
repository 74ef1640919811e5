// The extended format (a 64-bit significand, as the x87 80-bit type) in integers: its one
// rounding routine, the double's precision and range inside it, and truncation to int32.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

#include "conversion/extended_format.h"
#include "conversion/wide_integer.h"

namespace zembrik {

// The significand bits of the extended format and of double.
constexpr int EXTENDED_BITS = 64;
constexpr int DOUBLE_BITS = 53;

// The double's range, as the power of two of a value's leading bit: normal from 2^-1022, finite
// below 2^1024; below 2^-1022 the last place stays at 2^-1074 (subnormals).
constexpr int DOUBLE_LOWEST_NORMAL_TOP = -1022;
constexpr int DOUBLE_HIGHEST_TOP = 1023;
constexpr int DOUBLE_LOWEST_PLACE = DOUBLE_LOWEST_NORMAL_TOP - (DOUBLE_BITS - 1);

// A last place low enough never to be reached: the extended format has no subnormals.
constexpr std::int64_t NO_LOWEST_PLACE = std::numeric_limits<std::int64_t>::min();

// A significand rounded to BITS bits: kept × 2^place, with kept below 2^BITS, and its top bit
// set unless the place was held at the lowest place.
struct RoundedSignificand {
    std::uint64_t kept;
    std::int64_t place;
};

// The one rounding of the core, nearest with ties to even, for the 64-bit significand of the
// extended format and the 53-bit one of double: (x + f) × 2^exponent, with the top bit of the
// 128-bit x set and f a fraction below 1 that is non-zero exactly when sticky, rounded to BITS
// significant bits, but with no place below lowestPlace (fewer bits then, as for subnormals).
// A carry of the rounding to 2^BITS moves into the place.
template <int BITS>
inline RoundedSignificand RoundSignificand(U128 x, std::int64_t exponent, bool sticky,
                                           std::int64_t lowestPlace)
{
    static_assert(BITS > 0 && BITS <= EXTENDED_BITS);
    constexpr int CUT = 128 - BITS;   // bits cut off below the kept ones, at least 64
    std::int64_t place = exponent + CUT;
    std::uint64_t kept, guard, rest;
    if (place >= lowestPlace) [[likely]] {
        kept = x.hi >> (CUT - 64);
        if constexpr (CUT == 64) {
            guard = x.lo >> 63;
            rest = (x.lo << 1) | sticky;
        } else {
            guard = (x.hi >> (CUT - 65)) & 1;
            rest = (x.hi << (129 - CUT)) | x.lo | sticky;
        }
    } else {
        // More than CUT bits go: only the top half can keep or guard anything.
        std::int64_t cut = lowestPlace - exponent;
        place = lowestPlace;
        kept = cut < 128 ? x.hi >> (cut - 64) : 0;
        guard = cut <= 128 ? (x.hi >> (cut - 65)) & 1 : 0;
        rest = x.lo | sticky | (cut > 65 && cut <= 128 ? x.hi << (129 - cut) : 0);
    }
    // Bitwise, not && and ||: whether a value rounds up follows no pattern over many values.
    // With && and ||, zembrik-cli (bench preset) took 7% more CPU time over 5,000,000 generated
    // typed lines; the core's benchmark, whose corpora repeat, 2% less.
    std::uint64_t unrounded = kept;
    kept += guard & ((rest != 0) | (kept & 1));
    if constexpr (BITS == 64) {
        std::uint64_t carry = kept < unrounded;   // wrapped: rounded up to 2^64
        kept |= carry << 63;
        place += static_cast<std::int64_t>(carry);
    } else {
        std::uint64_t carry = kept >> BITS;   // rounded up to 2^BITS
        kept >>= carry;
        place += static_cast<std::int64_t>(carry);
    }
    return {kept, place};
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
    if (x.hi == 0) {
        if (x.lo == 0)
            return Zero(negative);
        x = {x.lo, 0};
        exponent -= 64;
    }
    // Then a shift below 64, whose bits carried into the high half are taken in two steps, so
    // that a shift by 0 needs no case of its own.
    int shift = std::countl_zero(x.hi);
    x = {(x.hi << shift) | ((x.lo >> 1) >> (63 - shift)), x.lo << shift};
    RoundedSignificand rounded =
        RoundSignificand<EXTENDED_BITS>(x, exponent - shift, sticky, NO_LOWEST_PLACE);
    ExtendedValue result;
    result.negative = negative;
    result.significand = rounded.kept;
    result.exponent = static_cast<std::int32_t>(rounded.place);
    return result;
}

// A finite non-zero x rounded to the double's precision and range: kept × 2^place with the
// place at DOUBLE_LOWEST_PLACE or above, before any test for overflow.
inline RoundedSignificand RoundToDoubleSignificand(ExtendedValue x)
{
    return RoundSignificand<DOUBLE_BITS>({x.significand, 0}, std::int64_t{x.exponent} - 64, false,
                                         DOUBLE_LOWEST_PLACE);
}

// The double nearest x (ties to even), kept in the extended format: its significand keeps 53
// bits, fewer for subnormals, and beyond the double range it is an infinity of its sign.
inline ExtendedValue ExtendedNearestDouble(ExtendedValue x)
{
    if (x.kind != ExtendedValue::Kind::Finite || x.significand == 0)
        return x;
    RoundedSignificand rounded = RoundToDoubleSignificand(x);
    if (rounded.place > DOUBLE_HIGHEST_TOP - (DOUBLE_BITS - 1))
        return Special(ExtendedValue::Kind::Infinity, x.negative);
    return ExactExtended(x.negative, rounded.kept, rounded.place);
}

// The value truncated toward zero, or nullopt outside the int32 range (NaN and infinities too).
inline std::optional<std::int32_t> TruncateToInt32IfInRange(ExtendedValue x)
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

}   // namespace zembrik
