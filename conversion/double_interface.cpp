// The core's interface in doubles: TextToNumber, a double's exact value, and truncation with
// saturation. The program itself calls none of them, so they have a file of their own that the
// linker leaves out of it; the tests and other callers have them all the same.
#include "conversion/double_interface.h"

#include "conversion/duration_conversion.h"
#include "conversion/extended_value.h"
#include "conversion/number_reading.h"

double TextToNumber(const char* text)
{
    return ExtendedToDouble(ReadExtended(text));
}

double PackDouble(ExtendedValue x)
{
    std::uint64_t sign = std::uint64_t{x.negative} << 63;
    if (x.kind == ExtendedValue::Kind::NaN)
        return std::bit_cast<double>(sign | 0x7FF8000000000000);
    if (x.kind == ExtendedValue::Kind::Infinity)
        return std::bit_cast<double>(sign | 0x7FF0000000000000);
    if (x.significand == 0)
        return std::bit_cast<double>(sign);
    std::int64_t top = std::int64_t{x.exponent} + 63;
    if (top < -1022)   // a subnormal: the last place is 2^-1074 and the biased exponent 0
        return std::bit_cast<double>(sign | (x.significand >> (11 + (-1022 - top))));
    // The significand's leading bit adds one to the biased exponent, top + 1022.
    return std::bit_cast<double>(sign | ((static_cast<std::uint64_t>(top + 1022) << 52) +
                                         (x.significand >> 11)));
}

ExtendedValue ExtendedFromDouble(double value)
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    bool negative = bits >> 63;
    int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t fraction = bits & 0x000FFFFFFFFFFFFF;
    if (biased == 0x7FF)
        return Special(fraction ? ExtendedValue::Kind::NaN : ExtendedValue::Kind::Infinity, negative);
    if (biased == 0)   // zero or subnormal: fraction × 2^-1074
        return ExactExtended(negative, fraction, -1074);
    return ExactExtended(negative, fraction | std::uint64_t{1} << 52, biased - 1075);
}

bool TruncatesIntoInt32(ExtendedValue x)
{
    return TruncatedToInt32(x).has_value();
}

std::int32_t TruncateToInt32(ExtendedValue x)
{
    if (x.kind == ExtendedValue::Kind::NaN)
        return 0;
    return TruncatedToInt32(x).value_or(x.negative ? INT32_MIN : INT32_MAX);
}
