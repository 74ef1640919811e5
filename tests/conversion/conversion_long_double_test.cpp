// The core against the hardware: the x87 80-bit long double has the 64-bit significand of the
// extended format, and up to 10^27 every power of ten is exact in it, so M × 10^E and M / 10^|E|
// are each rounded once to 64 bits, as the reading rule rounds them; the store to a double is the
// second rounding. Totals are computed in long double the same way, step by step.
#include <cfloat>
#if !(defined(__x86_64__) || defined(__i386__)) || LDBL_MANT_DIG != 64
#error "this test needs the x87 80-bit long double"
#endif

#include <doctest/doctest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

#include "conversion/duration_conversion.h"
#include "conversion/total_working.h"
#include "reference/differential.h"
#include "x87_control.h"

using namespace zembrik;

namespace {

const long INPUTS = InputCount(1000000);

// 10^27 = 5^27 × 2^27 and 5^27 < 2^63: every power up to 10^27 is exact in 64 bits.
constexpr int EXACT_POWER_LIMIT = 27;
const long double POWERS_OF_TEN[EXACT_POWER_LIMIT + 1] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// The reference's x87 operations run with the control word at 64-bit precision whatever the test
// was started with (--x87-precision=53 sets 53 bits, as Windows x64 starts its threads), and the
// caller's word is put back afterwards, so that the core itself runs under the caller's word.
// Operands go in and results come out through volatile objects: the compiler keeps those
// accesses on their side of the asm statements that load the control word.
struct Precision64Window {
    std::uint16_t saved = GetX87ControlWord();
    Precision64Window() { SetX87ControlWord(X87_PRECISION_64); }
    ~Precision64Window() { SetX87ControlWord(saved); }
    Precision64Window(const Precision64Window&) = delete;
    Precision64Window& operator=(const Precision64Window&) = delete;
};

double LongDoubleValue(const DecimalReading& reading)
{
    double unrounded;
    if (UnroundedValue(reading, &unrounded))
        return unrounded;
    const double sign = reading.negative ? -1.0 : 1.0;
    // The reading moved M's trailing zeros into E; they come back where E is beyond 27.
    std::uint64_t m = reading.m;
    std::int64_t e = reading.e;
    while (e > EXACT_POWER_LIMIT && m < 1000000000000000000)
        m *= 10, --e;
    if (e < -EXACT_POWER_LIMIT || e > EXACT_POWER_LIMIT)
        FAIL("generated exponent beyond 27: ", reading.m, "e", reading.e);

    volatile std::uint64_t mantissa = m;
    volatile long double power = POWERS_OF_TEN[e < 0 ? -e : e];
    volatile double magnitude;
    {
        Precision64Window window;
        long double x = mantissa;   // exact: at most 64 bits
        magnitude = static_cast<double>(e >= 0 ? x * power : x / power);
    }
    return sign * magnitude;
}

std::optional<std::int32_t> LongDoubleTotal(const GeneratedDuration& duration)
{
    double hours = LongDoubleValue(duration.hours.reading);
    double minutes = LongDoubleValue(duration.minutes.reading);
    if (!DoubleTruncatesIntoInt32(hours) || !DoubleTruncatesIntoInt32(minutes))
        return std::nullopt;
    volatile std::int64_t base = static_cast<std::int64_t>(hours) * 3600000 +
                                 static_cast<std::int64_t>(minutes) * 60000;
    volatile double seconds = LongDoubleValue(duration.seconds.reading);
    volatile long double rounded;
    {
        Precision64Window window;
        long double product = seconds * 1000.0L;
        rounded = static_cast<long double>(base) + product;
    }
    // The comparisons and the truncation are exact at any precision setting.
    long double sum = rounded;
    if (!(sum > -2147483649.0L && sum < 2147483648.0L))   // NaN and infinities fail too
        return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(sum));
}

// E uniform in [-27, 27]; a few mantissas longer than the 19 digits that are kept.
GeneratedText GenerateInput(InputRandom& random)
{
    if (OneIn(random, 64))
        return GenerateSpecial(random);
    auto count = static_cast<int>(OneIn(random, 8) ? 20 + Below(random, 11) : 1 + Below(random, 19));
    std::int64_t e = Between(random, -EXACT_POWER_LIMIT, EXACT_POWER_LIMIT);
    std::int64_t exponent = count > 19 ? e - (count - 19) : e;
    return GenerateNumber(random, OneIn(random, 2), RandomDigits(random, count), exponent);
}

}   // namespace

TEST_CASE("the long double reference rounds to 64 bits under any control word")
{
    // A check of the reference itself: rounded to 53 bits, 0.7 s would give 700 and
    // 1 min + 0.7 s 60700; rounded to 64 bits they give 699 and 60699.
    struct Case {
        const char* minutes;
        std::int32_t total;
    };
    const Case cases[] = {{"0", 699}, {"1", 60699}};
    std::uint16_t before = GetX87ControlWord();
    for (const Case& c : cases) {
        GeneratedDuration duration = {{"0", ReadingOfDigits(false, "0", 0)},
                                      {c.minutes, ReadingOfDigits(false, c.minutes, 0)},
                                      {"0.7", ReadingOfDigits(false, "7", -1)}};
        CHECK(LongDoubleTotal(duration) == c.total);
    }
    CHECK(GetX87ControlWord() == before);
}

TEST_CASE("TextToNumber agrees with the x87 long double for |E| <= 27")
{
    InputRandom random(0x1D0B1E01);
    Disagreements disagreements;
    for (long i = 0; i < INPUTS; ++i) {
        GeneratedText input = GenerateInput(random);
        double got = TextToNumber(input.text.c_str());
        double expected = LongDoubleValue(input.reading);
        if (!SameDouble(got, expected))
            disagreements.AddReading(input.text, got, expected);
    }
    disagreements.Print("TextToNumber vs long double", INPUTS);
    CHECK(disagreements.count == 0);
}

TEST_CASE("TotalMilliseconds agrees with the x87 long double for |E| <= 27")
{
    InputRandom random(0x1D0B1E02);
    Disagreements disagreements;
    long outOfRange = 0;
    for (long i = 0; i < INPUTS; ++i) {
        GeneratedDuration input = GenerateDuration(random, false);
        std::optional<std::int32_t> got = TotalMilliseconds(
            input.hours.text.c_str(), input.minutes.text.c_str(), input.seconds.text.c_str());
        std::optional<std::int32_t> expected = LongDoubleTotal(input);
        outOfRange += !expected;
        if (got != expected)
            disagreements.AddTotal(input, got, expected);
    }
    disagreements.Print("TotalMilliseconds vs long double", INPUTS);
    std::printf("    of which out of range: %ld\n", outOfRange);
    CHECK(disagreements.count == 0);
}

TEST_CASE("the working's product and sum are the x87 long double's, the seconds' exponents unbounded")
{
    InputRandom random(0x1D0B1E03);
    long disagreements = 0, sums = 0;
    for (long i = 0; i < INPUTS; ++i) {
        GeneratedDuration input = GenerateDuration(random, true);
        const char* texts[] = {input.hours.text.c_str(), input.minutes.text.c_str(), input.seconds.text.c_str()};
        TotalSteps steps = TotalMillisecondsSteps(texts[0], texts[1], texts[2]);
        double seconds = TextToNumber(texts[2]);
        volatile double hours = TextToNumber(texts[0]), minutes = TextToNumber(texts[1]);
        volatile long double product, sum = 0, heldSeconds, heldProduct, heldSum = 0;
        // ldexp rounds as the control word says: the held values are read at 64 bits too.
        auto value = [](const ExtendedValue& x) {
            long double magnitude = x.kind == ExtendedValue::Kind::NaN        ? NAN
                                    : x.kind == ExtendedValue::Kind::Infinity ? INFINITY
                                    : std::ldexp(static_cast<long double>(x.significand), x.exponent);
            return x.negative ? -magnitude : magnitude;
        };
        bool inRange = DoubleTruncatesIntoInt32(hours) && DoubleTruncatesIntoInt32(minutes);
        volatile std::int64_t base = inRange ? static_cast<std::int64_t>(hours) * 3600000 +
                                                   static_cast<std::int64_t>(minutes) * 60000
                                             : 0;
        {
            Precision64Window window;
            product = seconds * 1000.0L;
            if (inRange)
                sum = static_cast<long double>(base) + product;
            heldSeconds = value(steps.seconds.number);
            heldProduct = value(steps.product);
            if (steps.sum)
                heldSum = value(*steps.sum);
        }
        bool agrees = steps.total == TotalMilliseconds(texts[0], texts[1], texts[2]) &&
                      SameDouble(static_cast<double>(heldSeconds), seconds) &&
                      (steps.wholeHours && steps.wholeMinutes) == inRange;
        long double held = heldProduct;
        agrees = agrees && (held == product || (std::isnan(held) && std::isnan(product)));
        // The sum is formed for finite seconds below 2^53, where the hours and minutes are in range.
        bool formed = inRange && std::isfinite(seconds) && std::fabs(seconds) < 9007199254740992.0;
        agrees = agrees && steps.sum.has_value() == formed && (!formed || heldSum == sum);
        sums += formed;
        if (!agrees && ++disagreements <= 10)
            std::printf("    %s %s %s: sum %s\n", QuotedText(input.hours.text).c_str(),
                        QuotedText(input.minutes.text).c_str(), QuotedText(input.seconds.text).c_str(),
                        steps.sum ? "formed" : "none");
    }
    std::printf("the working vs long double: %ld of %ld disagree, %ld sums compared\n", disagreements, INPUTS, sums);
    CHECK(disagreements == 0);
}
