// The reading rule: white space, a sign, INF and NAN, the mantissa with at most one point, an
// exponent; then M × 10^E from the first 19 significant digits, rounded once to a 64-bit
// significand and then to double.
#include "conversion/number_reading.h"

#include <algorithm>

namespace zembrik {

ZEMBRIK_RARE Mantissa LongMantissa(const unsigned char* p, const unsigned char* end)
{
    while (*p == '0')
        ++p;
    const unsigned char* first = p;
    while (DigitValue(*p) <= 9)
        ++p;
    std::int64_t integerDigits = p - first;
    if (integerDigits >= SIGNIFICANT_DIGITS)
        return {AppendDigits(0, first, SIGNIFICANT_DIGITS), integerDigits - SIGNIFICANT_DIGITS};
    std::uint64_t m = AppendDigits(0, first, integerDigits);
    std::int64_t power = 0;
    if (p < end) {   // the point, then the decimals up to end
        const unsigned char* firstDecimal = ++p;
        if (integerDigits == 0)
            while (p < end && *p == '0')
                ++p;
        std::int64_t taken = std::min<std::int64_t>(SIGNIFICANT_DIGITS - integerDigits, end - p);
        m = AppendDigits(m, p, taken);
        power = firstDecimal - (p + taken);
    }
    return {m, power};
}

}   // namespace zembrik
