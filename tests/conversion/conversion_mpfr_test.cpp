// The core against MPFR for every exponent: ordinary inputs; decimals next to the ties of the
// 64-bit and of the 53-bit rounding, at the subnormal boundary and at the overflow boundary;
// exact ties; long texts and saturated exponents; and totals.
#include <doctest/doctest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gmp.h>
#include <mpfr.h>

#include "conversion/duration_conversion.h"
#include "reference/conversion_reference.h"
#include "reference/differential.h"
#include "reference/mpfr_binary.h"

using namespace zembrik;

namespace {

std::string ReadingText(const DecimalReading& reading)
{
    const char* sign = reading.negative ? "-" : "+";
    switch (reading.kind) {
    case DecimalReading::Kind::NoNumber:
        return "no number";
    case DecimalReading::Kind::Infinity:
        return std::string(sign) + "INF";
    case DecimalReading::Kind::NaN:
        return std::string(sign) + "NAN";
    case DecimalReading::Kind::Number:
        break;
    }
    return sign + std::to_string(reading.m) + "e" + std::to_string(reading.e);
}

// TextToNumber over one family of inputs.
struct ReadingCheck {
    Disagreements values;     // the core against the reference
    Disagreements readings;   // the reference's reading against the generator's: a fault of the test
    long checked = 0;
    long twiceRounded = 0;    // rounding through 64 bits gave another double than rounding once

    // intended: what the generator meant the text to read as, where it knows.
    void Check(const std::string& text, const DecimalReading* intended = nullptr)
    {
        ++checked;
        DecimalReading reading = ReferenceReadDecimal(text.c_str());
        double expected = ReferenceValue(reading);
        double got = TextToNumber(text.c_str());
        if (!SameDouble(got, expected))
            values.AddReading(text, got, expected);
        if (intended && !(reading == *intended))
            readings.Add(QuotedText(text) + " reads as " + ReadingText(reading) + ", generated as " +
                         ReadingText(*intended));
        if (reading.kind == DecimalReading::Kind::Number && reading.m != 0) {
            // glibc's strtod rounds the decimal value once, correctly.
            std::string decimal = std::to_string(reading.m) + "e" + std::to_string(reading.e);
            twiceRounded += !SameDouble(std::strtod(decimal.c_str(), nullptr), std::fabs(expected));
        }
    }
    void Check(const GeneratedText& input) { Check(input.text, &input.reading); }

    void Finish(const char* what) const
    {
        values.Print(what, checked);
        std::printf("    of which decided by the rounding through 64 bits: %ld\n", twiceRounded);
        if (readings.count)
            readings.Print("    reference's readings vs generator's", checked);
        CHECK(values.count == 0);
        CHECK(readings.count == 0);
    }
};

// x += j × 2^k, exactly while the bits stay within 256.
void AddScaled(mpfr_ptr x, long j, long k)
{
    mpfr_t term;
    mpfr_init2(term, 64);
    mpfr_set_si_2exp(term, j, k, MPFR_RNDN);
    mpfr_add(x, x, term, MPFR_RNDN);
    mpfr_clear(term);
}

// x = (s + 1/2) × 2^k: the tie between s × 2^k and (s + 1) × 2^k.
void SetHalfway(mpfr_ptr x, std::uint64_t s, long k)
{
    SetBinary(x, s, k);
    AddScaled(x, 1, k - 1);
}

// A decimal text next to a positive binary value: the value's first digits (mostly 19, sometimes
// 15 to 18) rounded down, moved by up to two units in their last place, sometimes followed by
// digits that the 19-digit cut drops; either sign.
GeneratedText NearBinary(InputRandom& random, mpfr_srcptr value)
{
    auto count = static_cast<int>(OneIn(random, 4) ? 15 + Below(random, 4) : 19);
    char digits[24];
    mpfr_exp_t exponent10;
    mpfr_get_str(digits, &exponent10, 10, static_cast<std::size_t>(count), value, MPFR_RNDD);
    std::uint64_t m = std::strtoull(digits, nullptr, 10);
    std::int64_t delta = Between(random, -2, 2);
    m = delta < 0 && m <= static_cast<std::uint64_t>(-delta) ? 1 : m + delta;
    std::string mantissa = std::to_string(m);
    std::int64_t exponent = static_cast<std::int64_t>(exponent10) - count;
    if (count == 19 && OneIn(random, 3)) {
        auto dropped = static_cast<int>(1 + Below(random, 6));
        mantissa += RandomDigits(random, dropped);
        exponent -= dropped;
    }
    return GenerateNumber(random, OneIn(random, 2), mantissa, exponent);
}

// Draws `count` binary values with `draw` and checks a text next to each.
template <typename Draw>
void CheckNearBinary(const char* what, long seed, long count, Draw draw)
{
    InputRandom random(static_cast<std::uint64_t>(seed));
    ReadingCheck check;
    BinaryValue value;
    for (long i = 0; i < count; ++i) {
        draw(random, value.x);
        check.Check(NearBinary(random, value.x));
    }
    check.Finish(what);
}

std::uint64_t TopBitSet(std::uint64_t bits, int width)   // a random `width`-bit number
{
    return (bits >> (64 - width)) | std::uint64_t{1} << (width - 1);
}

// ---------------------------------------------------------------------------------------------
// Exact ties, built with GMP.

void SetUint64(mpz_t z, std::uint64_t value)
{
    mpz_import(z, 1, -1, sizeof value, 0, 0, &value);
}

// M × 10^E with M of at most 19 digits, exactly a tie: of the 64-bit rounding when the odd part
// of M × 10^E has 65 bits (possible for 1 <= E <= 27), of the 53-bit rounding when it has 54.
GeneratedText ExactTie(InputRandom& random)
{
    mpz_t low, high, odd, power, scratch, mantissaLimit;
    mpz_inits(low, high, odd, power, scratch, mantissaLimit, static_cast<mpz_ptr>(nullptr));
    mpz_ui_pow_ui(mantissaLimit, 10, 19);
    long e;
    auto kind = Below(random, 3);
    if (kind < 2) {
        // M = odd × 2^j, and odd × 5^E has oddBits bits.
        unsigned long oddBits = kind == 0 ? 65 : 54;
        e = kind == 0 ? Between(random, 1, 27) : Between(random, 0, 22);
        mpz_ui_pow_ui(power, 5, static_cast<unsigned long>(e));
        mpz_ui_pow_ui(scratch, 2, oddBits - 1);
        mpz_cdiv_q(low, scratch, power);
        mpz_mul_2exp(scratch, scratch, 1);
        mpz_sub_ui(scratch, scratch, 1);
        mpz_fdiv_q(high, scratch, power);
        mpz_set_ui(power, 1);
    } else {
        // M = odd × 5^-E × 2^j with odd of 54 bits: M × 10^E = odd × 2^(j+E).
        e = -Between(random, 1, 3);
        mpz_ui_pow_ui(power, 5, static_cast<unsigned long>(-e));
        mpz_ui_pow_ui(low, 2, 53);
        mpz_sub_ui(scratch, mantissaLimit, 1);
        mpz_fdiv_q(high, scratch, power);
        mpz_ui_pow_ui(scratch, 2, 54);
        mpz_sub_ui(scratch, scratch, 1);
        if (mpz_cmp(high, scratch) > 0)
            mpz_set(high, scratch);
    }
    // odd = low + a random offset below high - low + 1, made odd without leaving the range.
    mpz_sub(scratch, high, low);
    mpz_add_ui(scratch, scratch, 1);
    SetUint64(odd, random());
    mpz_mod(odd, odd, scratch);
    mpz_add(odd, odd, low);
    if (mpz_even_p(odd)) {
        if (mpz_cmp(odd, high) < 0)
            mpz_add_ui(odd, odd, 1);
        else
            mpz_sub_ui(odd, odd, 1);
    }
    mpz_mul(odd, odd, power);
    mpz_mul_2exp(scratch, odd, 1);
    while (mpz_cmp(scratch, mantissaLimit) < 0 && !OneIn(random, 3)) {
        mpz_set(odd, scratch);
        mpz_mul_2exp(scratch, odd, 1);
    }
    std::string mantissa(mpz_sizeinbase(odd, 10) + 2, '\0');
    mpz_get_str(mantissa.data(), 10, odd);
    mantissa.resize(std::strlen(mantissa.c_str()));
    mpz_clears(low, high, odd, power, scratch, mantissaLimit, static_cast<mpz_ptr>(nullptr));

    // Digits after the 19th are dropped: a tie followed by more digits still reads as the tie.
    std::int64_t exponent = e;
    if (OneIn(random, 3)) {
        auto zeros = 19 - mantissa.size();
        auto dropped = static_cast<int>(1 + Below(random, 5));
        mantissa += std::string(zeros, '0') + RandomDigits(random, dropped);
        exponent -= static_cast<std::int64_t>(zeros) + dropped;
    }
    return GenerateNumber(random, OneIn(random, 2), mantissa, exponent);
}

// ---------------------------------------------------------------------------------------------
// Long texts and saturated exponents.

std::string LongText(InputRandom& random)
{
    static const int RUNS[] = {254, 1000, 5000};
    std::string sign = OneIn(random, 2) ? "-" : "";
    int run = Pick(random, RUNS);
    std::int64_t shift = Between(random, -330, 330);
    std::string digits = RandomDigits(random, static_cast<int>(1 + Below(random, 25)));
    switch (Below(random, 6)) {
    case 0:   // a long run of zeros after the point, undone by the exponent
        return sign + "0." + std::string(run, '0') + digits + "e" + std::to_string(run + shift);
    case 1:   // a long run of zeros before the point, undone by the exponent
        return sign + digits + std::string(run, '0') + "e" + std::to_string(shift - run);
    case 2: {   // many digits, the point somewhere among them
        std::string many = RandomDigits(random, run);
        many.insert(Below(random, many.size() + 1), 1, '.');
        return sign + many + "e" + std::to_string(shift);
    }
    case 3: {   // exponents of 20 to 40 digits, positive or negative
        std::string exponent = RandomDigits(random, static_cast<int>(20 + Below(random, 21)));
        return sign + digits + (OneIn(random, 2) ? "e-" : "e") + exponent;
    }
    case 4:   // leading zeros of the exponent
        return sign + digits + "e" + std::string(run, '0') + std::to_string(shift);
    default: {   // zeros that a saturated exponent cannot undo, or a zero mantissa
        std::string exponent = RandomDigits(random, static_cast<int>(20 + Below(random, 5)));
        std::string mantissa = OneIn(random, 2) ? "0." + std::string(run, '0') + digits : std::string(run, '0');
        return sign + mantissa + "e" + exponent;
    }
    }
}

}   // namespace

TEST_CASE("TextToNumber agrees with MPFR on ordinary inputs of every exponent")
{
    InputRandom random(0x3F4A0001);
    ReadingCheck check;
    const long count = InputCount(300000);
    for (long i = 0; i < count; ++i) {
        if (OneIn(random, 64)) {
            check.Check(GenerateSpecial(random));
            continue;
        }
        auto digits = static_cast<int>(OneIn(random, 8) ? 20 + Below(random, 21) : 1 + Below(random, 19));
        std::int64_t e = OneIn(random, 16) ? Between(random, -6000, 6000) : Between(random, -360, 330);
        std::int64_t exponent = digits > 19 ? e - (digits - 19) : e;
        check.Check(GenerateNumber(random, OneIn(random, 2), RandomDigits(random, digits), exponent));
    }
    check.Finish("TextToNumber vs MPFR, ordinary");
}

TEST_CASE("TextToNumber agrees with MPFR next to the ties of the 64-bit rounding")
{
    // s × 2^k for every double, subnormals and the values that round to zero or overflow too.
    CheckNearBinary("TextToNumber vs MPFR, 64-bit ties", 0x3F4A0002, InputCount(200000),
                    [](InputRandom& random, mpfr_ptr x) {
                        SetHalfway(x, TopBitSet(random(), 64), static_cast<long>(Between(random, -1143, 961)));
                    });
}

TEST_CASE("TextToNumber agrees with MPFR next to the ties of the 53-bit rounding")
{
    // Half of them next to 1, where people's numbers are.
    CheckNearBinary("TextToNumber vs MPFR, 53-bit ties", 0x3F4A0003, InputCount(200000),
                    [](InputRandom& random, mpfr_ptr x) {
                        long k = static_cast<long>(OneIn(random, 2) ? Between(random, -1074, 971) : Between(random, -120, 40));
                        SetHalfway(x, TopBitSet(random(), 53), k);
                    });
}

TEST_CASE("TextToNumber agrees with MPFR at the subnormal boundary")
{
    CheckNearBinary("TextToNumber vs MPFR, subnormals", 0x3F4A0004, InputCount(100000),
                    [](InputRandom& random, mpfr_ptr x) {
                        std::uint64_t s = random() >> (12 + Below(random, 52));   // a subnormal's significand
                        switch (Below(random, 5)) {
                        case 0:
                        case 1:   // between two subnormals
                            SetHalfway(x, s, -1074);
                            break;
                        case 2:   // a subnormal
                            SetBinary(x, s, -1074);
                            break;
                        case 3:   // between the largest subnormal and 2^-1022, in half steps of 64 bits there
                            SetHalfway(x, (std::uint64_t{1} << 52) - 1, -1074);
                            AddScaled(x, static_cast<long>(Between(random, -8, 8)), -1087);
                            break;
                        default:   // half the smallest subnormal, in half steps of 64 bits there
                            SetBinary(x, 1, -1075);
                            AddScaled(x, static_cast<long>(Between(random, -8, 8)), -1140);
                            break;
                        }
                    });
}

TEST_CASE("TextToNumber agrees with MPFR at the overflow boundary")
{
    CheckNearBinary("TextToNumber vs MPFR, overflow", 0x3F4A0005, InputCount(50000),
                    [](InputRandom& random, mpfr_ptr x) {
                        if (OneIn(random, 2)) {
                            // 2^1024 - 2^970, the tie between the largest double and 2^1024,
                            // in steps of half the 64-bit place there
                            SetBinary(x, 1, 1024);
                            AddScaled(x, -1, 970);
                            AddScaled(x, static_cast<long>(Between(random, -6, 6)), 959);
                        } else {
                            // ties between the largest doubles
                            SetHalfway(x, (std::uint64_t{1} << 53) - 1 - Below(random, 16), 971);
                        }
                    });
}

TEST_CASE("TextToNumber agrees with MPFR on exact ties")
{
    InputRandom random(0x3F4A0006);
    ReadingCheck check;
    const long count = InputCount(100000);
    for (long i = 0; i < count; ++i)
        check.Check(ExactTie(random));
    check.Finish("TextToNumber vs MPFR, exact ties");
}

TEST_CASE("TextToNumber agrees with MPFR on long texts and saturated exponents")
{
    InputRandom random(0x3F4A0007);
    ReadingCheck check;
    const long count = InputCount(20000);
    for (long i = 0; i < count; ++i)
        check.Check(LongText(random));
    check.Finish("TextToNumber vs MPFR, long texts");
}

TEST_CASE("TotalMilliseconds agrees with MPFR for every exponent")
{
    InputRandom random(0x3F4A0008);
    Disagreements disagreements;
    const long count = InputCount(200000);
    long outOfRange = 0;
    for (long i = 0; i < count; ++i) {
        GeneratedDuration input = GenerateDuration(random, true);
        const char* hours = input.hours.text.c_str();
        const char* minutes = input.minutes.text.c_str();
        const char* seconds = input.seconds.text.c_str();
        std::optional<std::int32_t> got = TotalMilliseconds(hours, minutes, seconds);
        std::optional<std::int32_t> expected = ReferenceTotalMilliseconds(hours, minutes, seconds);
        outOfRange += !expected;
        if (got != expected)
            disagreements.AddTotal(input, got, expected);
    }
    disagreements.Print("TotalMilliseconds vs MPFR", count);
    std::printf("    of which out of range: %ld\n", outOfRange);
    CHECK(disagreements.count == 0);
}
