// The last step of the total: base + seconds × 1000, rounded once to a 64-bit significand and
// truncated toward zero, in its two forms, so that the tests can hold the fast one against the
// general one.
#pragma once

#include <cstdint>
#include <optional>

#include "conversion/duration_conversion.h"

// For |base| < 2^53 and seconds the value of a double: the total, or nullopt outside the int32
// range. One fixed-point sum where it fits in 128 bits, the general addition elsewhere.
std::optional<std::int32_t> SumMilliseconds(std::int64_t base, ExtendedValue seconds);

// The same through the extended format's multiplication and addition, for every input.
std::optional<std::int32_t> SumMillisecondsGeneral(std::int64_t base, ExtendedValue seconds);
