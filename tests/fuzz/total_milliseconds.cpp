// Fuzz target: TotalMilliseconds on three texts, against the MPFR reference, and the bytes that
// FormatResultText writes for the total.
//
// The input is the three texts one after another, each ended by a 0x00 byte: hours up to the
// first NUL, minutes up to the second, seconds up to the third or the end of the input; a text
// the input runs out before is empty. A seed is thus written as "1\0" "30\0" "0.7".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "conversion/duration_conversion.h"
#include "reference/conversion_reference.h"
#include "reference/differential.h"

using namespace zembrik;

namespace {

// The bytes of the input from *offset up to the next NUL or the end, as a heap copy of exactly
// that length + 1, so that AddressSanitizer stops any read past the text's NUL.
std::unique_ptr<char[]> CutText(const std::uint8_t* data, std::size_t size, std::size_t* offset)
{
    const std::uint8_t* start = data + *offset;
    std::size_t rest = size - *offset;
    const void* nul = std::memchr(start, 0, rest);
    std::size_t length = nul ? static_cast<const std::uint8_t*>(nul) - start : rest;
    std::unique_ptr<char[]> text(new char[length + 1]);
    std::memcpy(text.get(), start, length);
    text[length] = '\0';
    *offset += nul ? length + 1 : length;
    return text;
}

const char MILLISECONDS_SUFFIX[] = "\x83\x7E\x83\x8A\x95\x62";   // ミリ秒
const char OUT_OF_RANGE_LINE[] = "=\x94\xCD\x88\xCD\x8A\x4F";    // =範囲外

// A byte FormatResultText never writes: whatever still holds it was left alone.
constexpr char UNTOUCHED = '\x55';

// The line parsed back: "=" and the total in plain decimal (a '-' only before a non-zero
// number, no leading zero) and "ミリ秒", or "=範囲外" when out of range; then its NUL, and
// nothing written after it. Returns what is wrong, or nullptr.
const char* CheckLine(std::optional<std::int32_t> total, const char* line)
{
    std::size_t length;
    if (!total) {
        if (std::memcmp(line, OUT_OF_RANGE_LINE, sizeof OUT_OF_RANGE_LINE) != 0)
            return "not the out-of-range line";
        length = sizeof OUT_OF_RANGE_LINE;
    } else {
        const char* p = line;
        if (*p++ != '=')
            return "no '=' in front";
        bool negative = *p == '-';
        if (negative)
            ++p;
        const char* digits = p;
        std::int64_t value = 0;
        for (; *p >= '0' && *p <= '9' && p - digits <= 10; ++p)
            value = value * 10 + (*p - '0');
        if (p == digits || p - digits > 10)
            return "no number, or one of more than 10 digits";
        if (*digits == '0' && (p - digits > 1 || negative))
            return "a leading zero or a minus zero";
        if ((negative ? -value : value) != *total)
            return "the number is not the total";
        if (std::memcmp(p, MILLISECONDS_SUFFIX, sizeof MILLISECONDS_SUFFIX) != 0)
            return "the number is not followed by the suffix and its NUL";
        length = static_cast<std::size_t>(p - line) + sizeof MILLISECONDS_SUFFIX;
    }
    for (std::size_t i = length; i < TEXT_BUFFER_SIZE; ++i)
        if (line[i] != UNTOUCHED)
            return "bytes written after the NUL";
    return nullptr;
}

// The three texts as they paste into a table of totals.
std::string Row(const char* hours, const char* minutes, const char* seconds)
{
    return QuotedText(hours) + ", " + QuotedText(minutes) + ", " + QuotedText(seconds);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t offset = 0;
    std::unique_ptr<char[]> hours = CutText(data, size, &offset);
    std::unique_ptr<char[]> minutes = CutText(data, size, &offset);
    std::unique_ptr<char[]> seconds = CutText(data, size, &offset);

    std::optional<std::int32_t> got = TotalMilliseconds(hours.get(), minutes.get(), seconds.get());
    std::optional<std::int32_t> expected =
        ReferenceTotalMilliseconds(hours.get(), minutes.get(), seconds.get());
    if (got != expected) {
        std::fprintf(stderr,
                     "TotalMilliseconds disagrees with the reference: {%s, /* got */ %s, /* expected */ %s},\n",
                     Row(hours.get(), minutes.get(), seconds.get()).c_str(), TotalText(got).c_str(),
                     TotalText(expected).c_str());
        std::abort();
    }

    // Exactly the buffer's size on the heap: a write past its end stops AddressSanitizer.
    std::unique_ptr<char[]> line(new char[TEXT_BUFFER_SIZE]);
    std::memset(line.get(), UNTOUCHED, TEXT_BUFFER_SIZE);
    FormatResultText(got, line.get());
    if (const char* fault = CheckLine(got, line.get())) {
        std::fprintf(stderr, "FormatResultText: %s (total %s, texts {%s}); the buffer is %s\n", fault,
                     TotalText(got).c_str(), Row(hours.get(), minutes.get(), seconds.get()).c_str(),
                     QuotedText(std::string(line.get(), TEXT_BUFFER_SIZE)).c_str());
        std::abort();
    }
    return 0;
}
