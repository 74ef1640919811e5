// The general form of the total's last step. It has a file of its own so that the fast form,
// which falls back on it, does not take it in and pay for its registers on every call.
#include "conversion/milliseconds_sum.h"

#include "conversion/extended_value.h"

std::optional<std::int32_t> SumMillisecondsGeneral(std::int64_t base, ExtendedValue seconds)
{
    ExtendedValue product = Multiply(seconds, 1000);   // 53 + 10 bits: always exact
    return TruncatedToInt32(Add(ExtendedFromInt64(base), product));
}
