// The millisecond total of the three texts, and the result line.
//
// Every value is computed with integers. The product and the sum are rounded to a 64-bit
// significand, as an x87 unit at 64-bit precision would round them, but no FPU is used, so the
// last millisecond is the same whatever the compiler, the CPU or the FPU's precision setting.
#include "conversion/duration_conversion.h"

#include <bit>
#include <cstring>

#include "conversion/extended_value.h"
#include "conversion/inlining.h"
#include "conversion/number_reading.h"
#include "conversion/wide_integer.h"

namespace zembrik {

namespace {

// Code page 932 texts of the result line.
const char MILLISECONDS_SUFFIX[] = "\x83\x7E\x83\x8A\x95\x62";    // ミリ秒
const char OUT_OF_RANGE_LINE[] = "=\x94\xCD\x88\xCD\x8A\x4F";     // =範囲外

// base + seconds × 1000, rounded once to a 64-bit significand and truncated toward zero, for
// |base| < 2^53 and seconds given as their double, kept × 2^place with kept below 2^53 (the
// significand need not be normalized); nullopt outside the int32 range.
//
// With f = -place, seconds × 1000 = P × 2^-f, P = kept × 1000 < 2^63, split into its whole part
// W and its fraction F / 2^f. The sum's magnitude is then a whole part I and a fraction of f bits,
// all in 64 bits: I = |base| + W with the fraction F where the signs agree, W - |base| with F
// where the seconds outweigh the base, and |base| - W - 1 with 2^f - F where the base outweighs
// them and F borrows.
//
// The rounding and the truncation in one step: with b the sum's bit length, rounding to 64 bits
// adds half the last kept place, 2^(b - 65), and cuts below 2^(b - 64); the truncation then cuts
// below 2^f, which lies above that place for every sum below 2^63, far past the int32 range. One
// addition and one cut give the same whole part, ties included: a tie that the addition carries
// up to a whole number leaves a zero in the last kept place, so nearest-even rounds it up too.
// So the whole part goes up by one exactly when the fraction reaches 2^f - 2^t, t = b - 65 =
// f + bitlength(I) - 65, and t < 0 (a sum of 64 bits or fewer) is exact. A fraction F reaches it
// only when f < 64: from f = 64 on, F < 2^63 <= 2^f - 2^t. A fraction 2^f - F reaches it when
// F <= 2^t.
//
// 0.7 is 0x3FE6666666666666 = 0.69999999999999995559...; times 1000 that is
// 699.99999999999995559..., which needs 64 bits to stay below 700, so the total truncates to 699.
// With 1 hour added, the 64-bit sum 3600699.99999999999995559... rounds up to 3600700: the
// rounding depends on the size of the base, as the x87 unit's does. Seconds of 2^53 and more
// (place > 0, and the place that SecondsDouble gives infinities and NaN) have no total.
std::optional<std::int32_t> SumMilliseconds(std::int64_t base, bool secondsNegative,
                                            RoundedSignificand seconds)
{
    if (seconds.place > 0)
        return std::nullopt;
    std::int64_t fractionBits = -seconds.place;
    std::uint64_t product = seconds.kept * 1000;
    std::uint64_t whole = 0, fraction = product;
    if (fractionBits < 64) {
        whole = product >> fractionBits;
        fraction = product & ((std::uint64_t{1} << fractionBits) - 1);
    }
    bool baseNegative = base < 0;
    std::uint64_t magnitude = baseNegative ? 0 - static_cast<std::uint64_t>(base)
                                           : static_cast<std::uint64_t>(base);
    bool negative = secondsNegative;
    std::uint64_t total;
    bool up;
    if (baseNegative != secondsNegative && magnitude != 0 &&
        (magnitude > whole || (magnitude == whole && fraction == 0))) {
        negative = baseNegative;
        bool borrow = fraction != 0;
        total = magnitude - whole - borrow;
        std::int64_t t = fractionBits + std::bit_width(total) - 65;
        up = borrow && t >= 0 && (t >= 63 || fraction <= std::uint64_t{1} << t);
    } else {
        total = baseNegative == secondsNegative ? magnitude + whole : whole - magnitude;
        std::int64_t t = fractionBits + std::bit_width(total) - 65;
        up = fractionBits < 64 && t >= 0 && ((fraction + (std::uint64_t{1} << t)) >> fractionBits) != 0;
    }
    total += up;
    std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (total > limit)
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? 0 - total : total);
}

// The seconds' double, straight from the reading without the detour through the extended
// format: kept × 2^place with kept below 2^53, not always normalized. Infinities and NaN get a
// place above 0, where no total lies. The seconds that people type are whole numbers below
// 2^53, their own double, or m × 10^-k with k <= 27, whose exact quotient, as for 12.25, is its
// own double too once below 2^53; the others are rounded twice, to 64 bits and then to 53, and
// lie far above the subnormals (m × 10^-27 >= 10^-27 > 2^-90).
RoundedSignificand SecondsDouble(DecimalNumber number)
{
    constexpr std::uint64_t DOUBLE_WHOLE_LIMIT = std::uint64_t{1} << DOUBLE_BITS;
    if (number.m == 0)   // a zero, or an infinity or NaN, which the reading gives no digits
        return {0, number.kind != ExtendedValue::Kind::Finite};
    if (number.power < 0 && number.power >= -EXACT_POWER_LIMIT) {
        SmallQuotient quotient = QuotientBySmallPowerOfTen(number.m, static_cast<int>(-number.power));
        // Most typed decimals (0.7, 23.647) are no exact quotient: their path goes straight.
        if (!quotient.exact) [[likely]]
            return RoundToDoubleSignificand(
                RoundToExtended(false, quotient.bits, quotient.exponent, true));
        if (quotient.bits.lo < DOUBLE_WHOLE_LIMIT)
            return {quotient.bits.lo, quotient.exponent};
    } else if (number.power == 0 && number.m < DOUBLE_WHOLE_LIMIT) {
        return {number.m, 0};
    }
    ExtendedValue seconds = ScaleDecimal(false, number.m, number.power);
    if (seconds.kind != ExtendedValue::Kind::Finite)
        return {0, 1};
    if (seconds.significand == 0)   // below the extended range's every rounding: a zero
        return {0, 0};
    return RoundToDoubleSignificand(seconds);
}

// The double of a decimal number, in the extended format, for whole units beyond the typed ones.
ExtendedValue ExtendedDoubleOf(DecimalNumber number)
{
    return ExtendedNearestDouble(ExtendedFromDecimal(number));
}

// Hours or minutes as whole units: the text's double truncated toward zero, nullopt outside the
// int32 range. A whole number below 2^31 is its own double and its own truncation, and needs
// neither. One copy of the reading, out of place, serves the hours and the minutes: it is for
// the texts that are not one or two digits alone, which most are as people type them.
ZEMBRIK_OUT_OF_PLACE std::optional<std::int32_t> WholeUnitsOfAnyText(const char* text)
{
    DecimalNumber number = ReadDecimal(text);
    if (number.kind == ExtendedValue::Kind::Finite && number.power == 0 && number.m < (std::uint64_t{1} << 31)) {
        std::int32_t units = static_cast<std::int32_t>(number.m);
        return number.negative ? -units : units;
    }
    return TruncateToInt32IfInRange(ExtendedDoubleOf(number));
}

// The same, with one or two digits alone taken in place.
ZEMBRIK_IN_PLACE std::optional<std::int32_t> WholeUnits(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    if (std::uint64_t first = DigitValue(*p); first <= 9) {
        OneOrTwo digits = OneOrTwoDigits(p, first);
        if (p[digits.count] == '\0')   // after a digit, the next byte is there to be read
            return static_cast<std::int32_t>(digits.value);
    }
    return WholeUnitsOfAnyText(text);
}

}   // namespace

std::optional<std::int32_t> TotalMilliseconds(const char* hoursText, const char* minutesText,
                                              const char* secondsText)
{
    // The texts are read one after the other, each where it is needed: one loop over the three
    // would hold their pointers in an array on the stack, which a compiler fills with a load wider
    // than the caller's stores of them, and such a load waits for those stores to reach the cache.
    std::optional<std::int32_t> hours = WholeUnits(hoursText);
    if (!hours)
        return std::nullopt;
    std::optional<std::int32_t> minutes = WholeUnits(minutesText);
    if (!minutes)
        return std::nullopt;
    // Milliseconds of the hours and the minutes: |base| < 2^31 × 3,660,000 < 2^53, exact in 64 bits.
    std::int64_t base = *hours * std::int64_t{3600000} + *minutes * std::int64_t{60000};
    DecimalNumber seconds = ReadDecimal(secondsText);
    return SumMilliseconds(base, seconds.negative, SecondsDouble(seconds));
}

void FormatResultText(std::optional<std::int32_t> total, char* buffer)
{
    if (!total) {
        std::memcpy(buffer, OUT_OF_RANGE_LINE, sizeof OUT_OF_RANGE_LINE);
        return;
    }
    char* out = buffer;
    *out++ = '=';
    std::uint32_t magnitude = static_cast<std::uint32_t>(*total);
    if (*total < 0) {
        *out++ = '-';
        magnitude = 0 - magnitude;
    }
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0)
        *out++ = digits[--count];
    std::memcpy(out, MILLISECONDS_SUFFIX, sizeof MILLISECONDS_SUFFIX);
}

}   // namespace zembrik
