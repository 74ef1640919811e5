// The benchmarks' inputs, and the total in hardware long double that the core is measured against.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

// Texts as people type them into the boxes: "0.7", "23.647", "-0.5", "1e3".
extern const std::span<const char* const> TYPED_TEXTS;
// Mantissas of 19 digits and more, and exponents out to both ends of the double range.
extern const std::span<const char* const> LONG_TEXTS;

struct DurationTexts {
    const char* hours;
    const char* minutes;
    const char* seconds;
};
extern const std::span<const DurationTexts> DURATIONS;

// The total as an x87 unit at 64-bit precision computes it: the same reading of the texts, then
// the product and the sum each rounded once by the hardware. Right only where long double is the
// x87 type and the control word is at 64-bit precision, as on Linux.
std::optional<std::int32_t> LongDoubleTotalMilliseconds(const char* hoursText, const char* minutesText,
                                                        const char* secondsText);
