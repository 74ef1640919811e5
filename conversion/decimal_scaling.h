// The step of the reading rule that turns m × 10^power into the extended format, in its two
// forms: a fast one from a table of powers of five, and an exact one. Both are here so that the
// tests can hold the fast one against the exact one.
#pragma once

#include <cstdint>

#include "conversion/duration_conversion.h"

// 5^27 < 2^63: up to 10^27 = 5^27 × 2^27 every power of ten is exact in a 64-bit significand,
// and m × 5^27 fits in 128 bits.
constexpr int EXACT_POWER_LIMIT = 27;

// Past these powers the double is decided without arithmetic: with 1 <= m < 10^19,
// m × 10^310 > 2^1024 is an infinity, and m × 10^-344 < 10^-325 < 2^-1076 is below half the
// smallest subnormal even after rounding to 64 bits, so it becomes zero.
constexpr int OVERFLOW_POWER = 310;
constexpr int UNDERFLOW_POWER = -344;

// (-1)^negative × m × 10^power rounded once to a 64-bit significand, nearest-even, for
// m != 0 and UNDERFLOW_POWER < power < OVERFLOW_POWER.
ExtendedValue ScaleDecimalExactly(bool negative, std::uint64_t m, int power);

// The same from the table of powers of five: true with the result, or false where the table's
// 128 bits cannot decide the rounding (then the exact form must).
bool ScaleDecimalWithTable(bool negative, std::uint64_t m, int power, ExtendedValue* result);
