// Box texts for a chosen total.
#include "conversion/total_working.h"

#include "conversion/duration_conversion.h"

namespace zembrik {

namespace {

// Writes the decimal digits of n, at least width of them; returns the end.
char* WriteDigits(char* out, std::uint32_t n, int width)
{
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0 || count < width);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// Writes a signed number of whole units, "0" for none.
void WriteUnits(char* out, bool negative, std::uint32_t units)
{
    if (negative && units != 0)
        *out++ = '-';
    *WriteDigits(out, units, 1) = '\0';
}

}   // namespace

// The remaining milliseconds r (below 60,000) as seconds: the texts with fewer than four decimals
// are multiples of a millisecond, so r / 1000 written shortest is the only one of them that reads
// within [r, r + 1) ms. Where its double falls just below r ms and the total drops a millisecond
// (0.7 s gives 699), the first text of four decimals above it does not: (r + 0.1) / 1000 has a
// double within 60 × 2^-53 s of it, and the sum with at most 2^31 ms of hours and minutes is
// rounded within 2^-33 ms, so the total truncates to the chosen one. 700 ms is 0.7001 s, not
// 0.701, which reads as 701 ms to a person.
BoxTexts BoxTextsForTotal(std::int32_t total)
{
    bool negative = total < 0;
    std::uint32_t magnitude = negative ? 0 - static_cast<std::uint32_t>(total)
                                       : static_cast<std::uint32_t>(total);
    std::uint32_t hours = magnitude / 3600000;
    std::uint32_t minutes = magnitude / 60000 % 60;
    std::uint32_t milliseconds = magnitude % 60000;
    BoxTexts texts;
    WriteUnits(texts.hours, negative, hours);
    WriteUnits(texts.minutes, negative, minutes);

    char* out = texts.seconds;
    if (negative && milliseconds != 0)
        *out++ = '-';
    out = WriteDigits(out, milliseconds / 1000, 1);
    char* point = out;
    *out++ = '.';
    out = WriteDigits(out, milliseconds % 1000, 3);
    char* shortest = out;
    while (shortest[-1] == '0')
        --shortest;
    if (shortest == point + 1)
        --shortest;
    char cut = *shortest;
    *shortest = '\0';
    if (TotalMilliseconds(texts.hours, texts.minutes, texts.seconds) != total) {
        *shortest = cut;
        out[0] = '1';
        out[1] = '\0';
    }

    out = texts.clock;
    if (negative)
        *out++ = '-';
    out = WriteDigits(out, hours, 1);
    *out++ = ':';
    out = WriteDigits(out, minutes, 2);
    *out++ = ':';
    out = WriteDigits(out, milliseconds / 1000, 2);
    *out++ = '.';
    *WriteDigits(out, milliseconds % 1000, 3) = '\0';
    return texts;
}

}   // namespace zembrik
