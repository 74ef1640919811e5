// The total's arithmetic, shared by the total and its working: the seconds' double, the hours and
// minutes as whole units, and the sum, rounded and truncated in one step.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "conversion/extended_value.h"
#include "conversion/inlining.h"
#include "conversion/number_reading.h"
#include "conversion/wide_integer.h"

namespace zembrik {

// The sum as a 64-bit significand holds it: (-1)^negative × (whole + fraction / 2^f), or with
// borrowed, (whole + 1 - fraction / 2^f), the fraction non-zero then. Up to f = 64 the sum is a
// 128-bit integer over 2^f, exact; beyond, whole is the base alone (the seconds' product is below
// one half), and the sum is taken over 2^65 with the rest as a sticky bit, at least 65 bits for
// a base of at least 1 ms, as the rounding needs, and exact for no base.
ExtendedValue HeldSum(bool negative, std::uint64_t whole, std::uint64_t fraction, std::int64_t fractionBits,
                      bool borrowed);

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
// (place > 0, and the place that SecondsDoubleSignificand gives infinities and NaN) have no
// total.
// With held given, it gets the sum as the 64-bit significand holds it, for the working.
ZEMBRIK_IN_PLACE std::optional<std::int32_t> SumMilliseconds(std::int64_t base, bool secondsNegative,
                                                             RoundedSignificand seconds,
                                                             ExtendedValue* held = nullptr)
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
        if (held)
            *held = HeldSum(negative, total, fraction, fractionBits, borrow);
        std::int64_t t = fractionBits + std::bit_width(total) - 65;
        up = borrow && t >= 0 && (t >= 63 || fraction <= std::uint64_t{1} << t);
    } else {
        total = baseNegative == secondsNegative ? magnitude + whole : whole - magnitude;
        if (held)
            *held = HeldSum(negative, total, fraction, fractionBits, false);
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
ZEMBRIK_IN_PLACE RoundedSignificand SecondsDoubleSignificand(DecimalNumber number)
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
inline ExtendedValue ExtendedDoubleOf(DecimalNumber number)
{
    return ExtendedNearestDouble(ExtendedFromDecimal(number));
}

// Hours or minutes as whole units: the text's double truncated toward zero, nullopt outside the
// int32 range. A whole number below 2^31 is its own double and its own truncation, and needs
// neither. One copy of the reading, out of place, serves the hours and the minutes: it is for
// the texts that are not one or two digits alone, which most are as people type them.
std::optional<std::int32_t> WholeUnitsOfAnyText(const char* text);

// The same, with one or two digits taken in place where the number ends after them: at the
// text's end, or at a byte that no number takes, as a table's field cut in place ends at its
// separator.
ZEMBRIK_IN_PLACE std::optional<std::int32_t> WholeUnits(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    if (std::uint64_t first = DigitValue(*p); first <= 9) {
        OneOrTwo digits = OneOrTwoDigits(p, first);
        // After a digit, the next byte is there to be read. A number goes on only with a digit, a
        // point or an exponent's e, all from '.' up: one test for the NUL and the separators.
        if (p[digits.count] < '.')
            return static_cast<std::int32_t>(digits.value);
    }
    return WholeUnitsOfAnyText(text);
}

}   // namespace zembrik
