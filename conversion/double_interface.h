// The double's bits from a value in the extended format: what TextToNumber returns.
#pragma once

#include <bit>
#include <cstdint>

#include "conversion/extended_value.h"

// The bits of the double that x holds exactly, as RoundToDouble leaves it.
double PackDouble(ExtendedValue x);

// The double nearest x: RoundToDouble and PackDouble in one step on the common path.
inline double ExtendedToDouble(ExtendedValue x)
{
    std::int64_t top = std::int64_t{x.exponent} + 63;
    if (x.significand != 0 && x.kind == ExtendedValue::Kind::Finite && top >= -1022 && top < 1023) {
        std::uint64_t kept = RoundNearestEven(x.significand >> 11, (x.significand >> 10) & 1,
                                              (x.significand & 0x3FF) != 0);
        // The significand's leading bit adds one to the biased exponent, top + 1022, and a
        // carry of the rounding to 2^53 adds one more: the next binade.
        std::uint64_t sign = std::uint64_t{x.negative} << 63;
        return std::bit_cast<double>(sign | ((static_cast<std::uint64_t>(top + 1022) << 52) + kept));
    }
    return PackDouble(RoundToDoubleGeneral(x));
}
