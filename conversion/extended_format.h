// The value type that every step of the core passes on: a number in the extended format.
#pragma once

#include <cstdint>

namespace zembrik {

// A value in the extended format: (-1)^negative × significand × 2^exponent, with a 64-bit
// significand whose top bit is set for every finite non-zero value. The exponent is not bounded
// as the x87 type's is; every value that this program forms lies well inside that type's range.
// Sixteen bytes, so that a value travels in two registers where the calling convention allows.
struct ExtendedValue {
    enum class Kind : std::uint8_t { Finite, Infinity, NaN };
    std::uint64_t significand = 0;   // 0 for a zero, an infinity and NaN
    std::int32_t exponent = 0;
    Kind kind = Kind::Finite;
    bool negative = false;
};

}   // namespace zembrik
