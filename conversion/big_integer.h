// Exact scaling with big integers: the general form of the reader's scaling step, for the
// exponents where the table of powers of five cannot decide the rounding, and the yardstick that
// the tests hold every faster step against.
#pragma once

#include <cstdint>

#include "conversion/extended_format.h"

namespace zembrik {

// Past these powers the double is decided without arithmetic: with 1 <= m < 10^19,
// m × 10^310 > 2^1024 is an infinity, and m × 10^-344 < 10^-325 < 2^-1076 is below half the
// smallest subnormal even after rounding to 64 bits, so it becomes zero.
constexpr int OVERFLOW_POWER = 310;
constexpr int UNDERFLOW_POWER = -344;

// (-1)^negative × m × 10^power rounded once to a 64-bit significand, nearest-even, from the exact
// product or quotient, for m != 0 and UNDERFLOW_POWER <= power <= OVERFLOW_POWER: the big
// integers are sized for that range and no further, and builds with assertions check it.
ExtendedValue ScaleDecimalExactly(bool negative, std::uint64_t m, int power);

}   // namespace zembrik
