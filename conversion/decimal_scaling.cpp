// Scaling by the powers of ten beyond 10^±27: the table of 128-bit powers of five, and the
// exact big integers where its bits cannot decide the rounding.
#include "conversion/decimal_scaling.h"

#include <bit>
#include <iterator>

#include "conversion/big_integer.h"

namespace zembrik {

namespace {

// The table serves every power strictly between the underflow and the overflow powers: the first
// lies at or above its lowest entry, and the last is its highest entry times an exact 5^r.
static_assert(POWERS_OF_FIVE_LOW <= UNDERFLOW_POWER + 1);
static_assert((OVERFLOW_POWER - 1 - POWERS_OF_FIVE_LOW) / POWERS_OF_FIVE_STEP <
              static_cast<int>(std::size(POWERS_OF_FIVE)));
static_assert(POWERS_OF_FIVE_STEP - 1 <= EXACT_POWER_LIMIT);

// 5^power in 128 bits: (T + e) × 2^exponent with 2^127 <= T < 2^128 and 0 <= e < 3.
// The table's entry for the multiple of 28 below power is short of its power of five by less
// than one unit; times the exact 5^r (r < 28) and cut back to 128 bits, that stays below two
// units (5^r is less than twice the power of two cut off), and the cut adds less than one more.
// From 5^0 to 5^55 every power fits in 128 bits and e is 0.
U128 PowerOfFiveBits(int power, std::int64_t* exponent)
{
    int offset = power - POWERS_OF_FIVE_LOW;
    const PowerOfFive& base = POWERS_OF_FIVE[offset / POWERS_OF_FIVE_STEP];
    int r = offset % POWERS_OF_FIVE_STEP;
    *exponent = FloorLog2OfPowerOfFive(power - r) - 127;
    if (r == 0)
        return {base.high, base.low};
    U128 upper = Multiply64(base.high, SMALL_POWERS_OF_FIVE[r]);
    U128 lower = Multiply64(base.low, SMALL_POWERS_OF_FIVE[r]);
    U128 top = Add(upper, {0, lower.hi});   // bits 64 to 191 of the 192-bit product, not 0
    int shift = std::countl_zero(top.hi);
    U128 bits = ShiftLeft(top, shift);
    if (shift != 0)
        bits.lo |= lower.lo >> (64 - shift);
    *exponent += 64 - shift;
    return bits;
}

}   // namespace

bool ScaleDecimalWithTable(bool negative, std::uint64_t m, int power, ExtendedValue* result)
{
    // With mn the normalized m and T the 128 bits of 5^power, the exact value is
    // (mn × T + mn × e) × 2^(exponent - shift) with 0 <= mn × e < 3 × 2^64 < 2^66: the 192-bit
    // product mn × T falls short by less than 2^66. Its top 64 bits and the guard bit are
    // therefore exact unless every bit between the guard and bit 66 is set, where the missing
    // part could carry into them.
    std::int64_t exponent;
    U128 five = PowerOfFiveBits(power, &exponent);
    int shift = std::countl_zero(m);
    std::uint64_t mn = m << shift;
    U128 high = Multiply64(mn, five.hi);
    U128 low = Multiply64(mn, five.lo);
    U128 top = Add(high, {0, low.hi});   // bits 64 to 191 of the product
    // mn >= 2^63 and T >= 2^127: the product's top bit is bit 191 or bit 190.
    int leading = top.hi >> 63 ? 0 : 1;
    U128 aligned = ShiftLeft(top, leading);
    std::uint64_t between = (aligned.lo << 1) >> (3 + leading);   // below the guard, down to bit 66
    std::uint64_t allSet = ~std::uint64_t{0} >> (3 + leading);
    if (between == allSet)
        return false;
    // Where e is not 0 the exact value has bits set below the guard.
    bool exact = power >= 0 && power <= 55;
    bool sticky = exact ? (aligned.lo << 1) != 0 || low.lo != 0 : true;
    U128 rounded = {aligned.hi, (aligned.lo & (std::uint64_t{1} << 63)) | (sticky ? 1 : 0)};
    *result = RoundToExtended(negative, rounded, exponent + power - shift + 64 - leading, false);
    return true;
}

ZEMBRIK_RARE ExtendedValue ScaleByLargePowerOfTen(bool negative, std::uint64_t m, std::int64_t power)
{
    if (power >= OVERFLOW_POWER)
        return Special(ExtendedValue::Kind::Infinity, negative);
    if (power <= UNDERFLOW_POWER)
        return Zero(negative);
    ExtendedValue result;
    if (ScaleDecimalWithTable(negative, m, static_cast<int>(power), &result))
        return result;
    return ScaleDecimalExactly(negative, m, static_cast<int>(power));
}

}   // namespace zembrik
