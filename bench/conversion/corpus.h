// The benchmarks' inputs, and the hardware total that the core is measured against.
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

// A second corpus of each kind, generated from a fixed seed rather than chosen by hand, so that a
// speed-up measured on the lists above is not a fit to their few texts: typed texts (one or two
// digits before the point mostly, up to three after it, written as short as they go, a sign or an
// exponent now and then), long texts (19 to 40 digits, exponents out to both ends of the double
// range) and durations of typed texts.
struct GeneratedCorpus {
    std::span<const char* const> typedTexts;
    std::span<const char* const> longTexts;
    std::span<const DurationTexts> durations;
};
const GeneratedCorpus& Generated();
// The same kinds drawn again from another seed and held out: the core is tuned on the corpora
// above, and this one shows whether a gain holds for texts that no change was fitted to.
const GeneratedCorpus& HeldOut();

// The yardstick of TotalMilliseconds: the same total from plain hardware arithmetic. Each text
// is read by forming m from the first 19 significant digits and multiplying or dividing it by an
// exact long double power of ten (|k| <= 27), then rounding to double; the total is then taken
// in long double. Right only where long double is the x87 type and the control word is at
// 64-bit precision, as on Linux, and only for texts with |k| <= 27, as the durations corpus has.
std::optional<std::int32_t> HardwareTotalMilliseconds(const char* hoursText, const char* minutesText,
                                                      const char* secondsText);
