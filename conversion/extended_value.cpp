// The extended format's rare paths: doubles at the ends of their range, and the general
// addition that the total falls back on.
#include "conversion/extended_value.h"

#include <utility>

ExtendedValue RoundToDoubleGeneral(ExtendedValue x)
{
    if (x.kind != ExtendedValue::Kind::Finite || x.significand == 0)
        return x;
    std::int64_t top = std::int64_t{x.exponent} + 63;
    if (top > 1023)
        return Special(ExtendedValue::Kind::Infinity, x.negative);
    // Doubles keep 53 bits down to 2^-1022, then a fixed last place of 2^-1074.
    std::int64_t drop = top < -1022 ? 11 + (-1022 - top) : 11;
    std::uint64_t kept;
    if (drop < 64)
        kept = RoundNearestEven(x.significand >> drop, (x.significand >> (drop - 1)) & 1,
                                (x.significand << (65 - drop)) != 0);
    else if (drop == 64)
        kept = RoundNearestEven(0, x.significand >> 63, (x.significand << 1) != 0);
    else   // below half the smallest subnormal
        kept = 0;
    // A carry may make 2^53 of the largest binade, which is beyond the largest double, or lift a
    // subnormal to the smallest normal double.
    ExtendedValue result = ExactExtended(x.negative, kept, x.exponent + drop);
    if (result.significand != 0 && std::int64_t{result.exponent} + 63 > 1023)
        return Special(ExtendedValue::Kind::Infinity, x.negative);
    return result;
}

ExtendedValue ExtendedFromInt64(std::int64_t value)
{
    bool negative = value < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                       : static_cast<std::uint64_t>(value);
    return ExactExtended(negative, magnitude, 0);
}

ExtendedValue Multiply(ExtendedValue x, std::uint64_t factor)
{
    if (x.kind != ExtendedValue::Kind::Finite)
        return x;
    return RoundToExtended(x.negative, Multiply64(x.significand, factor), x.exponent, false);
}

ExtendedValue Add(ExtendedValue a, ExtendedValue b)
{
    using Kind = ExtendedValue::Kind;
    if (a.kind == Kind::NaN || b.kind == Kind::NaN)
        return Special(Kind::NaN, false);
    if (a.kind == Kind::Infinity || b.kind == Kind::Infinity) {
        if (a.kind == Kind::Infinity && b.kind == Kind::Infinity && a.negative != b.negative)
            return Special(Kind::NaN, true);
        return a.kind == Kind::Infinity ? a : b;
    }
    if (b.significand == 0)
        return a.significand == 0 ? Zero(a.negative && b.negative) : a;
    if (a.significand == 0)
        return b;
    if (a.exponent < b.exponent)
        std::swap(a, b);
    // a's significand goes to bits 126..63, which leaves a bit for the carry of an addition
    // and 63 bits below for b. When b is shifted out past those, its lost bits are jammed into
    // the lowest bit: with that many guard bits the rounding comes out as for the exact sum.
    U128 big = {a.significand >> 1, a.significand << 63};
    std::int64_t difference = std::int64_t{a.exponent} - b.exponent;
    U128 small = {b.significand >> 1, b.significand << 63};
    int shift = difference > 127 ? 128 : static_cast<int>(difference);
    bool lost = LowBitsSet(small, shift);
    small = ShiftRight(small, shift);
    small.lo |= lost ? 1 : 0;
    std::int64_t exponent = std::int64_t{a.exponent} - 63;
    if (a.negative == b.negative)
        return RoundToExtended(a.negative, Add(big, small), exponent, false);
    if (Less(big, small))
        return RoundToExtended(b.negative, Subtract(small, big), exponent, false);
    if (!Less(small, big))
        return Zero(false);   // an exact zero sum is +0 in round-to-nearest
    return RoundToExtended(a.negative, Subtract(big, small), exponent, false);
}
