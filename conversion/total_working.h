// The working of a total, for showing a person how it was reached, and the box texts that give a
// chosen total.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "conversion/extended_format.h"

namespace zembrik {

// What the reading took from one box's text.
struct BoxReading {
    ExtendedValue number;   // the double that the text reads as, exactly
    std::size_t length;     // the bytes that the number took, leading white space included
};

// Each step of TotalMilliseconds, as the computation holds it.
struct TotalSteps {
    BoxReading hours;
    BoxReading minutes;
    BoxReading seconds;
    std::optional<std::int32_t> wholeHours;     // nullopt beyond the int32 range
    std::optional<std::int32_t> wholeMinutes;
    ExtendedValue product;                      // seconds × 1000, which a 64-bit significand holds exactly
    std::optional<ExtendedValue> sum;           // hours' and minutes' milliseconds + product, rounded
                                                // to a 64-bit significand; nullopt where the total
                                                // leaves the range before it is formed
    std::optional<std::int32_t> total;          // what TotalMilliseconds gives
};

// The steps of the total of three texts, from the code that computes the total.
TotalSteps TotalMillisecondsSteps(const char* hoursText, const char* minutesText,
                                  const char* secondsText);

// Box texts that give a total, and the total as a clock reads it.
struct BoxTexts {
    char hours[8];      // "-596" at most
    char minutes[4];    // "-59"
    char seconds[12];   // "-59.9999"
    char clock[16];     // "-596:31:23.648"
};

// Texts that TotalMilliseconds turns into exactly total: the whole hours and minutes in it, and
// the seconds with the fewest decimals, and of those the smallest in magnitude, among the texts
// that read as at least the remaining milliseconds and less than one more (away from zero for a
// negative total). Every part takes the total's sign.
BoxTexts BoxTextsForTotal(std::int32_t total);

}   // namespace zembrik
