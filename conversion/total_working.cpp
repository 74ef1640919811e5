// The working of a total, and box texts for a chosen total.
#include "conversion/total_working.h"

#include "conversion/duration_conversion.h"
#include "conversion/total_arithmetic.h"

namespace zembrik {

ZEMBRIK_OUT_OF_PLACE ExtendedValue HeldSum(bool negative, std::uint64_t whole, std::uint64_t fraction,
                                           std::int64_t fractionBits, bool borrowed)
{
    if (fractionBits > 64 && whole == 0 && !borrowed)
        return ExactExtended(negative, fraction, -fractionBits);
    U128 x;
    std::int64_t exponent = -fractionBits;
    bool lost = false;
    if (fractionBits <= 64) {
        std::uint64_t mask = fractionBits == 64 ? ~std::uint64_t{0}
                                                : (std::uint64_t{1} << fractionBits) - 1;
        x = Add(ShiftLeft({0, whole}, static_cast<int>(fractionBits)),
                {0, borrowed ? (0 - fraction) & mask : fraction});
    } else {
        std::int64_t shift = fractionBits - 65;
        std::uint64_t kept = shift < 64 ? fraction >> shift : 0;
        lost = shift < 64 ? (fraction & ((std::uint64_t{1} << shift) - 1)) != 0 : fraction != 0;
        exponent = -65;
        // Borrowed: (whole + 1) × 2^65 - (kept + the lost part), the lost part's complement the
        // sticky bit.
        std::uint64_t taken = kept + lost;
        x = borrowed ? U128{((whole + 1) << 1) - (taken != 0), 0 - taken} : U128{whole << 1, kept};
    }
    return RoundToExtended(negative, x, exponent, lost);
}

namespace {

// What the reading takes from one box, for the working: one copy, out of place, serves the three.
ZEMBRIK_OUT_OF_PLACE DecimalNumber ReadBox(const char* text, BoxReading& reading)
{
    const char* end;
    DecimalNumber number = ReadDecimal(text, &end);
    reading = {ExtendedDoubleOf(number), static_cast<std::size_t>(end - text)};
    return number;
}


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

ZEMBRIK_RARE TotalSteps TotalMillisecondsSteps(const char* hoursText, const char* minutesText,
                                  const char* secondsText)
{
    TotalSteps steps;
    ReadBox(hoursText, steps.hours);
    ReadBox(minutesText, steps.minutes);
    DecimalNumber seconds = ReadBox(secondsText, steps.seconds);
    steps.wholeHours = WholeUnits(hoursText);
    steps.wholeMinutes = WholeUnits(minutesText);
    RoundedSignificand secondsDouble = SecondsDoubleSignificand(seconds);
    // The double's significand has 53 bits, 1000 < 2^10: the product is exact in 64.
    steps.product = steps.seconds.number.kind == ExtendedValue::Kind::Finite
                        ? ExactExtended(seconds.negative, secondsDouble.kept * 1000, secondsDouble.place)
                        : steps.seconds.number;
    if (steps.wholeHours && steps.wholeMinutes) {
        std::int64_t base = *steps.wholeHours * std::int64_t{3600000} + *steps.wholeMinutes * std::int64_t{60000};
        ExtendedValue sum;
        steps.total = SumMilliseconds(base, seconds.negative, secondsDouble, &sum);
        if (secondsDouble.place <= 0)
            steps.sum = sum;
    }
    return steps;
}

// The remaining milliseconds r (below 60,000) as seconds: the texts with fewer than four decimals
// are multiples of a millisecond, so r / 1000 written shortest is the only one of them that reads
// within [r, r + 1) ms. Where its double falls just below r ms and the total drops a millisecond
// (0.7 s gives 699), the first text of four decimals above it does not: (r + 0.1) / 1000 has a
// double within 60 × 2^-53 s of it, and the sum with at most 2^31 ms of hours and minutes is
// rounded within 2^-33 ms, so the total truncates to the chosen one. 700 ms is 0.7001 s, not
// 0.701, which reads as 701 ms to a person.
ZEMBRIK_RARE BoxTexts BoxTextsForTotal(std::int32_t total)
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
