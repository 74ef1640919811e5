// The core's interface in doubles: TextToNumber, a double's exact value, and truncation with
// saturation. The program itself calls none of them, so they have a file of their own that the
// linker leaves out of it; the tests and other callers have them all the same.
#include "conversion/duration_conversion.h"

#include "conversion/double_format.h"
#include "conversion/extended_value.h"
#include "conversion/number_reading.h"

namespace zembrik {

double TextToNumber(const char* text)
{
    return ExtendedToDouble(ReadExtended(text));
}

ExtendedValue ExtendedFromDouble(double value)
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    bool negative = bits >> 63;
    std::uint64_t biased = (bits >> DOUBLE_STORED_BITS) & DOUBLE_EXPONENT_FIELD_MAX;
    std::uint64_t stored = bits & DOUBLE_STORED_MASK;   // the significand without its leading bit
    if (biased == DOUBLE_EXPONENT_FIELD_MAX)
        return Special(stored ? ExtendedValue::Kind::NaN : ExtendedValue::Kind::Infinity, negative);
    if (biased == 0)   // zero or subnormal: stored × 2^-1074
        return ExactExtended(negative, stored, DOUBLE_LOWEST_PLACE);
    // The leading bit adds one to the biased exponent above the lowest place.
    return ExactExtended(negative, stored | std::uint64_t{1} << DOUBLE_STORED_BITS,
                         static_cast<std::int64_t>(biased) - 1 + DOUBLE_LOWEST_PLACE);
}

std::int32_t TruncateToInt32(ExtendedValue x)
{
    if (x.kind == ExtendedValue::Kind::NaN)
        return 0;
    return TruncateToInt32IfInRange(x).value_or(x.negative ? INT32_MIN : INT32_MAX);
}

}   // namespace zembrik
