// A double's bits and a value in the extended format, both ways: TextToNumber returns the one,
// and the tests take a double's exact value by the other.
#pragma once

#include <bit>
#include <cstdint>

#include "conversion/extended_value.h"

namespace zembrik {

// The fields of a double's bits: the sign at the top, the biased exponent below it, and the
// significand without its leading bit at the bottom.
constexpr int DOUBLE_STORED_BITS = DOUBLE_BITS - 1;
constexpr std::uint64_t DOUBLE_STORED_MASK = (std::uint64_t{1} << DOUBLE_STORED_BITS) - 1;
constexpr std::uint64_t DOUBLE_EXPONENT_FIELD_MAX = 0x7FF;   // infinities and NaN
constexpr std::uint64_t DOUBLE_INFINITY_BITS = DOUBLE_EXPONENT_FIELD_MAX << DOUBLE_STORED_BITS;
constexpr std::uint64_t DOUBLE_QUIET_NAN_BITS = DOUBLE_INFINITY_BITS | std::uint64_t{1} << (DOUBLE_STORED_BITS - 1);

// The double nearest x.
inline double ExtendedToDouble(ExtendedValue x)
{
    std::uint64_t sign = std::uint64_t{x.negative} << 63;
    if (x.kind != ExtendedValue::Kind::Finite)
        return std::bit_cast<double>(sign | (x.kind == ExtendedValue::Kind::NaN ? DOUBLE_QUIET_NAN_BITS
                                                                               : DOUBLE_INFINITY_BITS));
    if (x.significand == 0)
        return std::bit_cast<double>(sign);
    RoundedSignificand rounded = RoundToDoubleSignificand(x);
    // With its place counted from the lowest one, kept's leading bit (there for normal doubles)
    // adds the one that the biased exponent has above that count: one expression for subnormals,
    // normal doubles and a subnormal rounded up to the smallest normal one.
    std::uint64_t field = static_cast<std::uint64_t>(rounded.place - DOUBLE_LOWEST_PLACE);
    if (field >= DOUBLE_EXPONENT_FIELD_MAX - 1)
        return std::bit_cast<double>(sign | DOUBLE_INFINITY_BITS);
    return std::bit_cast<double>(sign | ((field << DOUBLE_STORED_BITS) + rounded.kept));
}

// The double's value, exactly.
ExtendedValue ExtendedFromDouble(double value);

}   // namespace zembrik
