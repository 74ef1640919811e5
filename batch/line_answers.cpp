// The answers to the lines of a batch.
#include "batch/line_answers.h"

#include <bit>
#include <cstring>

namespace {

// The eight decimal places of a value below 10^8 as the bytes of a word, the first place in the
// lowest byte, each 0 to 9: the value is split in halves of four places, quarters of two and
// single places, all lanes at once in one 64-bit word. Each division by a constant is a
// multiplication and a shift that is exact in the range it meets: x × 10486 >> 20 is x / 100 for
// x < 43699 (here below 10^4), x × 103 >> 10 is x / 10 for x < 179 (here below 100), and no
// lane's product reaches the next lane.
std::uint64_t EightPlaces(std::uint32_t value)
{
    std::uint64_t halves = value / 10000 | std::uint64_t{value % 10000} << 32;
    std::uint64_t hundreds = (halves * 10486 >> 20) & 0x0000007F0000007F;
    std::uint64_t quarters = hundreds | (halves - hundreds * 100) << 16;
    std::uint64_t tens = (quarters * 103 >> 10) & 0x000F000F000F000F;
    return tens | (quarters - tens * 10) << 8;
}

}   // namespace

// Every place is worked out and the leading zeros are skipped by arithmetic: the total's length
// varies from line to line, and a branch on it would be mispredicted about once a line.
std::size_t WriteTotal(std::int32_t total, char* out)
{
    std::uint32_t magnitude = total < 0 ? 0 - static_cast<std::uint32_t>(total) : static_cast<std::uint32_t>(total);
    std::uint32_t high = magnitude / 100000000;   // the top two places: below 22
    std::uint64_t low = EightPlaces(magnitude % 100000000);
    char places[20] = {};   // ten places, and room for the copy of ten that begins after zeros
    places[0] = static_cast<char>('0' + high / 10);
    places[1] = static_cast<char>('0' + high % 10);
    std::uint64_t digits = low + 0x3030303030303030;   // '0' added to every place
    for (int i = 0; i < 8; ++i)
        places[2 + i] = static_cast<char>(digits >> 8 * i);
    // Leading zeros among the ten places: those of high's two, and with high 0 those of the eight
    // below, of which the last always stays.
    std::size_t highPlaces = (high != 0) + (high >= 10);
    auto lowZeros = static_cast<std::size_t>(std::countr_zero(low | std::uint64_t{1} << 56) / 8);
    std::size_t zeros = 2 - highPlaces + (high == 0) * lowZeros;
    std::size_t sign = total < 0;
    out[0] = '-';
    std::memcpy(out + sign, places + zeros, 10);
    return sign + 10 - zeros;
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

std::size_t WriteLineAnswer(const LineFields& line, char* out, bool& failed)
{
    static const char OUT_OF_RANGE[] = "out-of-range";
    static const char INVALID[] = "invalid";
    if (line.blank)
        return 0;
    if (line.count != 3) {
        failed = true;
        std::memcpy(out, INVALID, sizeof INVALID - 1);
        return sizeof INVALID - 1;
    }
    std::optional<std::int32_t> total = TotalMilliseconds(line.text[0], line.text[1], line.text[2]);
    if (!total) {
        failed = true;
        std::memcpy(out, OUT_OF_RANGE, sizeof OUT_OF_RANGE - 1);
        return sizeof OUT_OF_RANGE - 1;
    }
    return WriteTotal(*total, out);
}

static char* WriteWords(const char* text, char* out)
{
    std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
}

std::size_t WriteLineMessage(const LineFields& line, char* out)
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
