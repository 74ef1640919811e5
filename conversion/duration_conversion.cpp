// The millisecond total of the three texts, and the result line.
//
// Every value is computed with integers. The product and the sum are rounded to a 64-bit
// significand, as an x87 unit at 64-bit precision would round them, but no FPU is used, so the
// last millisecond is the same whatever the compiler, the CPU or the FPU's precision setting.
#include "conversion/duration_conversion.h"

#include <cstring>

#include "conversion/extended_value.h"
#include "conversion/number_reading.h"
#include "conversion/wide_integer.h"

namespace {

// Code page 932 texts of the result line.
const char MILLISECONDS_SUFFIX[] = "\x83\x7E\x83\x8A\x95\x62";    // ミリ秒
const char OUT_OF_RANGE_LINE[] = "=\x94\xCD\x88\xCD\x8A\x4F";     // =範囲外

// base + seconds × 1000, rounded once to a 64-bit significand and truncated toward zero, for
// |base| < 2^53 and seconds read to a 64-bit significand, which this rounds to its double first;
// nullopt outside the int32 range.
//
// seconds = S × 2^-fractionBits with S its double's significand (53 bits, fewer for subnormals), so seconds × 1000 =
// P × 2^-fractionBits with P = S × 1000 < 2^63, and the exact sum is
// (base × 2^fractionBits ± P) × 2^-fractionBits. With 0 <= fractionBits <= 74 that is below 2^128:
// one fixed-point sum in 128 bits, rounded once.
// Smaller seconds (fractionBits > 74, below 2^-11 once multiplied) are cut to 74 fraction bits, with
// the bits cut off jammed into the lowest one: a non-zero base puts the sum's top at bit 73 or
// above, so the guard bit lies at bit 9 or above, and the rounding comes out as for the exact
// sum; with a zero base the sum truncates to 0 either way. Larger seconds (fractionBits < 0, at
// least 2^53) and infinities give a sum beyond the int32 range, and NaN has no total.
std::optional<std::int32_t> SumMilliseconds(std::int64_t base, ExtendedValue seconds)
{
    constexpr std::int64_t MOST_FRACTION_BITS = 74;
    if (seconds.kind != ExtendedValue::Kind::Finite)
        return std::nullopt;
    // The double's significand and place straight from the rounding, without the detour through
    // the extended format.
    RoundedSignificand rounded =
        seconds.significand != 0 ? RoundToDoubleSignificand(seconds) : RoundedSignificand{0, 0};
    std::int64_t fractionBits = -rounded.place;
    if (fractionBits < 0)
        return std::nullopt;
    std::uint64_t product = rounded.kept * 1000;
    if (fractionBits > MOST_FRACTION_BITS) {
        std::int64_t cut = fractionBits - MOST_FRACTION_BITS;
        product = cut >= 64 ? 1 : (product >> cut) | ((product << (64 - cut)) != 0);
        fractionBits = MOST_FRACTION_BITS;
    }
    bool baseNegative = base < 0;
    std::uint64_t magnitude = baseNegative ? 0 - static_cast<std::uint64_t>(base)
                                           : static_cast<std::uint64_t>(base);
    U128 scaledBase = ShiftLeft({0, magnitude}, static_cast<int>(fractionBits));
    bool negative = seconds.negative;
    U128 sum;
    if (baseNegative == seconds.negative || magnitude == 0) {
        sum = Add(scaledBase, {0, product});
    } else if (Less(scaledBase, {0, product})) {
        sum = Subtract({0, product}, scaledBase);
    } else {
        sum = Subtract(scaledBase, {0, product});
        negative = baseNegative;
    }
    // 0.7 is 0x3FE6666666666666 = 0.69999999999999995559...; times 1000 that is
    // 699.99999999999995559..., which needs 64 bits to stay below 700, so the total truncates
    // to 699. With 1 hour added, the 64-bit sum 3600699.99999999999995559... rounds up to
    // 3600700: the rounding depends on the size of the base, as the x87 unit's does.
    return TruncateToInt32IfInRange(RoundToExtended(negative, sum, -fractionBits, false));
}

// The double of a decimal number, in the extended format, for whole units beyond the typed ones.
ExtendedValue ExtendedDoubleOf(DecimalNumber number)
{
    return ExtendedNearestDouble(ExtendedFromDecimal(number));
}

// Hours or minutes as whole units: the text's double truncated toward zero, nullopt outside the
// int32 range. A whole number below 2^31, as typed hours and minutes are, is its own double and
// its own truncation, and needs neither.
std::optional<std::int32_t> WholeUnits(DecimalNumber number)
{
    if (number.kind == ExtendedValue::Kind::Finite && number.power == 0 && number.m < (std::uint64_t{1} << 31)) {
        std::int32_t units = static_cast<std::int32_t>(number.m);
        return number.negative ? -units : units;
    }
    return TruncateToInt32IfInRange(ExtendedDoubleOf(number));
}

}   // namespace

std::optional<std::int32_t> TotalMilliseconds(const char* hoursText, const char* minutesText,
                                              const char* secondsText)
{
    // Milliseconds per hour and per minute. |base| < 2^31 × 3,660,000 < 2^53: exact in 64 bits.
    static constexpr std::int64_t UNIT_MILLISECONDS[] = {3600000, 60000};
    const char* const texts[] = {hoursText, minutesText, secondsText};
    std::int64_t base = 0;
    for (int i = 0;; ++i) {
        DecimalNumber number = ReadDecimal(texts[i]);
        if (i == 2)
            return SumMilliseconds(base, ExtendedFromDecimal(number));
        std::optional<std::int32_t> units = WholeUnits(number);
        if (!units)
            return std::nullopt;
        base += *units * UNIT_MILLISECONDS[i];
    }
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
