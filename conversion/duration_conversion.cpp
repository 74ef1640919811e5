// The millisecond total of the three texts, and the result line.
//
// Every value is computed with integers. The product and the sum are rounded to a 64-bit
// significand, as an x87 unit at 64-bit precision would round them, but no FPU is used, so the
// last millisecond is the same whatever the compiler, the CPU or the FPU's precision setting.
#include "conversion/duration_conversion.h"

#include <cstring>

#include "conversion/total_arithmetic.h"

namespace zembrik {

namespace {

// Code page 932 texts of the result line.
const char MILLISECONDS_SUFFIX[] = "\x83\x7E\x83\x8A\x95\x62";    // ミリ秒
const char OUT_OF_RANGE_LINE[] = "=\x94\xCD\x88\xCD\x8A\x4F";     // =範囲外

}   // namespace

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

std::optional<std::int32_t> TotalMilliseconds(const char* hoursText, const char* minutesText,
                                              const char* secondsText)
{
    std::optional<std::int32_t> hours = WholeUnits(hoursText);
    if (!hours)
        return std::nullopt;
    std::optional<std::int32_t> minutes = WholeUnits(minutesText);
    if (!minutes)
        return std::nullopt;
    // Milliseconds of the hours and the minutes: |base| < 2^31 × 3,660,000 < 2^53, exact in 64 bits.
    std::int64_t base = *hours * std::int64_t{3600000} + *minutes * std::int64_t{60000};
    DecimalNumber seconds = ReadDecimal(secondsText);
    return SumMilliseconds(base, seconds.negative, SecondsDoubleSignificand(seconds));
}

ZEMBRIK_RARE void FormatResultText(std::optional<std::int32_t> total, char* buffer)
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
