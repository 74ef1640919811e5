// An independent reference for the conversion core, for the differential tests and the fuzz
// targets: the reading rule written a second way, and the roundings done by MPFR, which rounds
// correctly at any precision. Native builds only (it needs libmpfr and libgmp).
#pragma once

#include <cstdint>
#include <optional>

#include "reference/decimal_reading.h"

// The reading rule, up to M × 10^E. Exponent digits saturate far beyond any exponent that can
// change a double.
DecimalReading ReferenceReadDecimal(const char* text);

// The double of a reading: the exact M × 10^E rounded once to a 64-bit significand with an
// unbounded exponent, then to double with subnormals, nearest-even both times; the sign last.
double ReferenceValue(const DecimalReading& reading);

double ReferenceTextToNumber(const char* text);

// The total in milliseconds, or nullopt where hours or minutes do not truncate into int32, the
// sum is not finite, or the truncated total lies outside int32.
std::optional<std::int32_t> ReferenceTotalMilliseconds(const char* hoursText,
                                                       const char* minutesText,
                                                       const char* secondsText);
