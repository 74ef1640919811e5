// The answers to the lines of a batch.
#include "batch/line_answers.h"

#include <bit>
#include <cstring>

#include "conversion/inlining.h"

using zembrik::TotalMilliseconds;

namespace {

// A value as the bytes of its little-endian form: the places are put together with the first at
// the lowest byte, which a little-endian store writes first. A big-endian machine swaps them.
template <typename T>
T LittleEndian(T value)
{
    if constexpr (std::endian::native == std::endian::little)
        return value;
    T swapped = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        swapped = static_cast<T>(swapped << 8 | ((value >> (8 * i)) & 0xFF));
    return swapped;
}

}   // namespace

// The places are put together in registers and stored in two overlapping stores, with no
// condition on the total's length: it varies from line to line, and a branch on it would be
// mispredicted about once a line. Places written to a buffer and read back from an offset would
// stall the load: a load that spans several recent stores cannot take its bytes from them. With
// std::to_chars in its place, zembrik-cli (bench preset) took 16% more CPU time over 5,000,000
// generated typed lines.
std::size_t WriteTotal(std::int32_t total, char* out)
{
    static const char DIGIT_PAIRS[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    auto pair = [](std::uint32_t value) {   // value < 100
        std::uint16_t bytes;
        std::memcpy(&bytes, DIGIT_PAIRS + 2 * value, 2);
        return std::uint64_t{LittleEndian(bytes)};
    };
    std::uint32_t magnitude = total < 0 ? 0 - static_cast<std::uint32_t>(total) : static_cast<std::uint32_t>(total);
    std::uint32_t high = magnitude / 100000000;   // the top two places: below 22
    std::uint32_t low = magnitude % 100000000;
    std::uint32_t lowHigh = low / 10000, lowLow = low % 10000;
    std::uint64_t lastEight = pair(lowHigh / 100) | pair(lowHigh % 100) << 16 |
                              pair(lowLow / 100) << 32 | pair(lowLow % 100) << 48;
    // The count of places from the bit length b: with 1233 / 4096 just above log10(2),
    // t = floor(b × 1233 / 4096) <= 9 is the count of places of 2^(b-1) less one, and a
    // magnitude with b bits has t or t + 1 places, t + 1 once it reaches 10^t (0 has one place).
    static constexpr std::uint32_t POWERS_OF_TEN[] = {1, 10, 100, 1000, 10000, 100000, 1000000,
                                                      10000000, 100000000, 1000000000};
    std::uint32_t nonZero = magnitude | 1;
    std::size_t estimate = static_cast<std::size_t>(std::bit_width(nonZero) * 1233 >> 12);
    std::size_t digits = estimate + (nonZero >= POWERS_OF_TEN[estimate]);
    // Of 9 or 10 places, the first one or two go first and the last eight after them; of 8 or
    // fewer, the last eight lose their leading zeros and overwrite the first store.
    std::size_t first = digits > 8 ? digits - 8 : 0;
    std::size_t zeros = 8 - (digits - first);
    std::uint16_t head = static_cast<std::uint16_t>(pair(high) >> (8 * (2 - first)));
    std::uint64_t tail = lastEight >> (8 * zeros);
    std::size_t sign = total < 0;
    head = LittleEndian(head);
    tail = LittleEndian(tail);
    out[0] = '-';
    std::memcpy(out + sign, &head, 2);
    std::memcpy(out + sign + first, &tail, 8);
    return sign + digits;
}

std::size_t WriteCount(std::uint64_t count, char* out)
{
    char digits[20];
    std::size_t length = 0;
    do {
        digits[length++] = static_cast<char>('0' + count % 10);
        count /= 10;
    } while (count != 0);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = digits[length - 1 - i];
    return length;
}

// One copy, out of place, for every loop that answers lines, so that the core's total has this one
// call site and goes in place into it: where the pieces' loop took a copy of its own, the total
// was called from two, and zembrik-cli on one thread took 460 instructions a line under callgrind
// over the first 200,000 lines of the bench's file, where it takes 441, and 1.08 x the time.
ZEMBRIK_OUT_OF_PLACE std::size_t WriteLineAnswer(const LineFields& line, char* out, bool& failed)
{
    static const char OUT_OF_RANGE[] = "out-of-range";
    static const char INVALID[] = "invalid";
    // A blank line has no fields: the count alone picks out a duration.
    if (line.count == 3) {
        std::optional<std::int32_t> total = TotalMilliseconds(line.text[0], line.text[1], line.text[2]);
        if (total)
            return WriteTotal(*total, out);
        failed = true;
        std::memcpy(out, OUT_OF_RANGE, sizeof OUT_OF_RANGE - 1);
        return sizeof OUT_OF_RANGE - 1;
    }
    if (line.blank)
        return 0;
    failed = true;
    std::memcpy(out, INVALID, sizeof INVALID - 1);
    return sizeof INVALID - 1;
}

static char* WriteWords(const char* text, char* out)
{
    std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
}

ZEMBRIK_RARE std::size_t WriteLineMessage(const LineFields& line, char* out)
{
    if (line.blank || line.count == 3)
        return 0;
    char* end = WriteWords("line ", out);
    end += WriteCount(line.number, end);
    end = WriteWords(": ", end);
    end += WriteCount(line.count, end);
    end = WriteWords(line.count == 1 ? " field, expected 3" : " fields, expected 3", end);
    return static_cast<std::size_t>(end - out);
}
