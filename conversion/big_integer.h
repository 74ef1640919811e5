// Exact scaling with big integers: the general form of the reader's scaling step, for the
// exponents where the table of powers of five cannot decide the rounding, and the yardstick that
// the tests hold every faster step against.
#pragma once

#include <cstdint>

#include "conversion/extended_format.h"

// (-1)^negative × m × 10^power rounded once to a 64-bit significand, nearest-even, from the exact
// product or quotient, for m != 0 and every power between UNDERFLOW_POWER and OVERFLOW_POWER.
ExtendedValue ScaleDecimalExactly(bool negative, std::uint64_t m, int power);
