// The extended format's rare path: doubles at the ends of their range.
#include "conversion/extended_value.h"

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
