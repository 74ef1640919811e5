// The reference: the reading rule over whole digit strings, and MPFR for every rounding.
//
// The core reads digit by digit and keeps 19 of them; this reading collects all the digits of
// the mantissa first and cuts them afterwards, so that the two share no structure. MPFR is set
// to a 64-bit precision and to its widest exponent range, which makes mpfr_set_str round the
// exact decimal value once to a 64-bit significand with an exponent as good as unbounded;
// mpfr_get_d then rounds that to double, subnormals and overflow included.
#include "reference/conversion_reference.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <mpfr.h>

#include "reference/differential.h"

namespace {

bool IsWhiteSpace(unsigned char c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Exponent digits stop counting at this size: 10^15 is far past every exponent that can change a
// double, yet adding the position of the point (bounded by the text's length) cannot overflow.
constexpr std::int64_t EXPONENT_SATURATION = 1000000000000000;

// Beyond 10^±1000000 the double is settled (1 <= M < 10^19): M × 10^1000000 is far above 2^1024
// and M × 10^-1000000 far below 2^-1075, whatever the 64-bit rounding does. Clamping there keeps
// MPFR's work small for saturated exponents.
constexpr std::int64_t DECIDED_EXPONENT = 1000000;

// MPFR's exponent range is per thread and shared with any other user; it is widened only for
// the conversion and then put back.
struct WideExponentRange {
    mpfr_exp_t savedMin = mpfr_get_emin();
    mpfr_exp_t savedMax = mpfr_get_emax();
    WideExponentRange()
    {
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
    }
    ~WideExponentRange()
    {
        mpfr_set_emin(savedMin);
        mpfr_set_emax(savedMax);
    }
};

}   // namespace

DecimalReading ReferenceReadDecimal(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (IsWhiteSpace(*p))
        ++p;
    bool negative = false;
    bool explicitSign = *p == '+' || *p == '-';
    if (explicitSign) {
        negative = *p == '-';
        ++p;
    }
    const char* word = reinterpret_cast<const char*>(p);
    if (explicitSign && (std::strncmp(word, "INF", 3) == 0 || std::strncmp(word, "NAN", 3) == 0)) {
        DecimalReading special;
        special.kind = word[0] == 'I' ? DecimalReading::Kind::Infinity : DecimalReading::Kind::NaN;
        special.negative = negative;
        return special;
    }

    std::string digits;             // every digit of the mantissa, the point left out
    std::int64_t afterPoint = 0;    // how many of them stand after the point
    bool point = false;
    for (;; ++p) {
        if (IsDigit(*p)) {
            digits += static_cast<char>(*p);
            afterPoint += point;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.empty())
        return DecimalReading{};   // no number: +0

    std::int64_t exponent = 0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool negativeExponent = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;
        for (; IsDigit(*p); ++p)
            if (exponent < EXPONENT_SATURATION)
                exponent = exponent * 10 + (*p - '0');
        if (negativeExponent)
            exponent = -exponent;
    }

    return ReadingOfDigits(negative, digits, exponent - afterPoint);
}

double ReferenceValue(const DecimalReading& reading)
{
    double unrounded;
    if (UnroundedValue(reading, &unrounded))
        return unrounded;
    const double sign = reading.negative ? -1.0 : 1.0;
    std::int64_t e = reading.e;
    if (e > DECIDED_EXPONENT)
        e = DECIDED_EXPONENT;
    if (e < -DECIDED_EXPONENT)
        e = -DECIDED_EXPONENT;
    const std::string decimal = std::to_string(reading.m) + "e" + std::to_string(e);

    WideExponentRange range;
    mpfr_t extended;
    mpfr_init2(extended, 64);
    mpfr_set_str(extended, decimal.c_str(), 10, MPFR_RNDN);
    double magnitude = mpfr_get_d(extended, MPFR_RNDN);
    mpfr_clear(extended);
    return sign * magnitude;
}

double ReferenceTextToNumber(const char* text)
{
    return ReferenceValue(ReferenceReadDecimal(text));
}

std::optional<std::int32_t> ReferenceTotalMilliseconds(const char* hoursText,
                                                       const char* minutesText,
                                                       const char* secondsText)
{
    double hours = ReferenceTextToNumber(hoursText);
    double minutes = ReferenceTextToNumber(minutesText);
    if (!DoubleTruncatesIntoInt32(hours) || !DoubleTruncatesIntoInt32(minutes))
        return std::nullopt;
    // The casts truncate toward zero. |base| < 2^31 × 3,660,000 < 2^53: exact as a double too.
    std::int64_t base = static_cast<std::int64_t>(hours) * 3600000 +
                        static_cast<std::int64_t>(minutes) * 60000;

    mpfr_t seconds, product, baseValue, sum;
    mpfr_inits2(64, seconds, product, baseValue, sum, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(seconds, ReferenceTextToNumber(secondsText), MPFR_RNDN);   // exact: 53 <= 64 bits
    mpfr_mul_ui(product, seconds, 1000, MPFR_RNDN);
    mpfr_set_d(baseValue, static_cast<double>(base), MPFR_RNDN);
    mpfr_add(sum, baseValue, product, MPFR_RNDN);
    std::optional<std::int32_t> total;
    if (mpfr_number_p(sum)) {
        mpfr_trunc(sum, sum);
        if (mpfr_cmp_si(sum, INT32_MIN) >= 0 && mpfr_cmp_si(sum, INT32_MAX) <= 0)
            total = static_cast<std::int32_t>(mpfr_get_si(sum, MPFR_RNDZ));
    }
    mpfr_clears(seconds, product, baseValue, sum, static_cast<mpfr_ptr>(nullptr));
    return total;
}
