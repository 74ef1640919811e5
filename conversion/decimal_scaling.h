// The step of the reading rule that turns m × 10^power into the extended format, rounded once to
// a 64-bit significand, as a cascade: one exact multiplication or one reciprocal for the powers up
// to 10^±27, the table of 128-bit powers of five beyond, and exact big-integer scaling where the
// table's bits cannot decide. The common steps are inline, so that the reader has them in place.
#pragma once

#include <cstdint>

#include "conversion/big_integer.h"
#include "conversion/extended_value.h"
#include "conversion/inlining.h"
#include "conversion/powers_of_five.h"
#include "conversion/wide_integer.h"

namespace zembrik {

// 0 <= power <= 27: m × 5^power is exact in 128 bits, and the 2^power goes into the exponent.
inline ExtendedValue MultiplyBySmallPowerOfTen(bool negative, std::uint64_t m, int power)
{
    U128 product = Multiply64(m, SMALL_POWERS_OF_FIVE[power]);
    if (product.hi == 0)
        return ExactExtended(negative, product.lo, power);
    return RoundToExtended(negative, product, power, false);
}

// 1 <= k <= 27: m × 10^-k = m / 5^k × 2^-k, with the division by 5^k done as a multiplication by
// R = ceil(2^(127+b) / 5^k), b the bit length of 5^k (RECIPROCALS_OF_FIVE). R exceeds the exact
// reciprocal by e < 1, so the 192-bit P = m × R exceeds X = m × 2^(127+b) / 5^k by d = m × e < m.
// X is a whole multiple of 1/5^k, and so is X / 2^g for every g <= 127 + b.
//
// Exact quotients (5^k divides m, as for 0.5 or 12.25): X = (m / 5^k) × 2^(127+b), and d < 2^64
// leaves bits 64 to 126 + b of P clear; above them P holds m / 5^k. Otherwise X mod 2^(127+b) lies
// between 2^(127+b) / 5^k > 2^127 and 2^(127+b) minus that, so with d added a bit from 64 to
// 126 + b is set. Those bits tell the two apart: no remainder, no `%`.
//
// Other quotients have infinitely many bits, so the sticky bit is set, and the rounding needs the
// 65 bits from P's top down to its guard bit g. They are X's when d / 2^g < 1/5^k, the least
// distance from X / 2^g to the next whole number. P > X > m × 2^127 puts P's top at or above
// 127 + floor(log2 m), so 2^g > m × 2^62 and d / 2^g < e / 2^62; scripts/make-powers-of-five
// checks e × 5^k < 2^62 for every k (5^26 < 2^61; for 5^27, e × 5^27 < 2^61 too).
//
// The quotient's bits come as bits × 2^exponent: with exact set, the whole quotient m / 5^k in
// bits.lo; otherwise 128 bits with the top within them and more than 65 bits below it, and a
// fraction below their lowest one that is never zero.
struct SmallQuotient {
    U128 bits;
    std::int64_t exponent;
    bool exact;
};

ZEMBRIK_IN_PLACE SmallQuotient QuotientBySmallPowerOfTen(std::uint64_t m, int k)
{
    const PowerOfFive& reciprocal = RECIPROCALS_OF_FIVE[k - 1];
    int bits = FloorLog2OfPowerOfFive(k) + 1;
    U128 high = Multiply64(m, reciprocal.high);
    U128 low = Multiply64(m, reciprocal.low);
    U128 top = Add(high, {0, low.hi});   // bits 64 to 191 of P
    if (top.lo == 0 && (top.hi << (65 - bits)) == 0)
        return {{0, top.hi >> (bits - 1)}, -k, true};
    // P >= 2^127: with its top 64 bits clear, bits 0 to 127 hold the top and more than 65 bits.
    std::int64_t exponent = -127 - bits - k;
    if (top.hi == 0)
        return {{top.lo, low.lo}, exponent, false};
    return {top, exponent + 64, false};
}

inline ExtendedValue DivideBySmallPowerOfTen(bool negative, std::uint64_t m, int k)
{
    SmallQuotient quotient = QuotientBySmallPowerOfTen(m, k);
    if (quotient.exact)
        return ExactExtended(negative, quotient.bits.lo, quotient.exponent);
    return RoundToExtended(negative, quotient.bits, quotient.exponent, true);
}

// Beyond 10^±27: the table, and the exact scaling where it cannot decide; past
// OVERFLOW_POWER and UNDERFLOW_POWER, an infinity or a zero.
ExtendedValue ScaleByLargePowerOfTen(bool negative, std::uint64_t m, std::int64_t power);

// (-1)^negative × m × 10^power rounded once to a 64-bit significand, nearest-even, for m != 0.
inline ExtendedValue ScaleDecimal(bool negative, std::uint64_t m, std::int64_t power)
{
    if (static_cast<std::uint64_t>(power + EXACT_POWER_LIMIT) <= 2 * EXACT_POWER_LIMIT) {
        if (power >= 0)
            return MultiplyBySmallPowerOfTen(negative, m, static_cast<int>(power));
        return DivideBySmallPowerOfTen(negative, m, static_cast<int>(-power));
    }
    return ScaleByLargePowerOfTen(negative, m, power);
}

// The table's step alone, for UNDERFLOW_POWER < power < OVERFLOW_POWER: true with the result, or
// false where the table's 128 bits cannot decide the rounding (then the exact form must).
bool ScaleDecimalWithTable(bool negative, std::uint64_t m, int power, ExtendedValue* result);

}   // namespace zembrik
