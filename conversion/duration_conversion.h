// Duration conversion: reading the three box texts, the millisecond total and the result line.
// Pure integer arithmetic: the results do not depend on the compiler, the CPU or the FPU's mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zembrik {

// A value in the extended format (conversion/extended_format.h).
struct ExtendedValue;

// Size of every text buffer of the program (the boxes' texts and the result line).
constexpr int TEXT_BUFFER_SIZE = 255;

// The most bytes of a text that a box holds, before its NUL.
constexpr std::size_t BOX_TEXT_LIMIT = TEXT_BUFFER_SIZE - 1;

// What a box of the window holds of a text: its first BOX_TEXT_LIMIT bytes, and a NUL
// after them. Adds length bytes of text to a box (TEXT_BUFFER_SIZE bytes) that holds held bytes,
// as far as the box takes them, and ends them with a NUL; returns how many bytes it then holds.
// A text on its own goes into an empty box (held 0). No byte at or past text + length is read;
// a text that stands where it goes (the module's, written into its box by its caller) is only cut.
// Inline, so that each way in takes it in place: called out of place, it made the WebAssembly
// module's totalMilliseconds take 1.2 × the time of a call, three calls for the three texts.
inline std::size_t AddToBox(char* box, std::size_t held, const char* text, std::size_t length)
{
    std::size_t room = BOX_TEXT_LIMIT - held;
    if (length > room)
        length = room;
    // Byte by byte: a call of memcpy costs more than the few bytes of a typed text.
    char* out = box + held;
    if (out != text) {
        for (std::size_t i = 0; i < length; ++i)
            out[i] = text[i];
    }
    out[length] = '\0';
    return held + length;
}

// The number at the start of a text, as a double: M × 10^E from the first 19 significant digits,
// rounded once to a 64-bit significand and then to double, nearest-even both times.
// A text that holds no number gives +0.
double TextToNumber(const char* text);

// The value truncated toward zero. Outside the int32 range it saturates, and NaN gives 0.
std::int32_t TruncateToInt32(ExtendedValue x);

// The total in milliseconds of the three texts, or nullopt when it is out of range.
std::optional<std::int32_t> TotalMilliseconds(const char* hoursText, const char* minutesText,
                                              const char* secondsText);

// Writes the result line for a total into buffer (TEXT_BUFFER_SIZE bytes):
// "=%dミリ秒", or "=範囲外" for nullopt, as code page 932 bytes.
void FormatResultText(std::optional<std::int32_t> total, char* buffer);

}   // namespace zembrik
