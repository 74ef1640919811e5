// Every step of the scaling cascade against the exact big-integer scaling: the multiplication by
// 5^power and the reciprocal of 5^k up to 10^±27, and the table of powers of five beyond. Where
// a step answers, it must give the same extended value, bit for bit.
#include <doctest/doctest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "conversion/big_integer.h"
#include "conversion/decimal_scaling.h"
#include "conversion/wide_integer.h"

using namespace zembrik;

namespace {

bool Same(const ExtendedValue& a, const ExtendedValue& b)
{
    return a.kind == b.kind && a.negative == b.negative && a.significand == b.significand &&
           a.exponent == b.exponent;
}

// Prints the first few disagreements in a form that can go into the tables, and counts them all.
struct Mismatches {
    int count = 0;
    void Check(const char* step, std::uint64_t m, int power, const ExtendedValue& got)
    {
        ExtendedValue exact = ScaleDecimalExactly(false, m, power);
        if (!Same(got, exact) && ++count <= 5)
            std::printf("%s: {\"%llue%d\", got 0x%016llX 2^%d, exact 0x%016llX 2^%d}\n", step,
                        static_cast<unsigned long long>(m), power,
                        static_cast<unsigned long long>(got.significand), got.exponent,
                        static_cast<unsigned long long>(exact.significand), exact.exponent);
    }
};

constexpr std::uint64_t LARGEST_MANTISSA = 9999999999999999999u;   // 19 nines

// Mantissas of every length, and the edges: 1, 10^19 - 1, powers of five and two.
std::uint64_t Mantissa(std::mt19937_64& random, int i)
{
    std::uint64_t m;
    switch (i % 6) {
    case 0: m = random() % (LARGEST_MANTISSA + 1); break;
    case 1: m = random() >> (random() % 64); break;
    case 2: m = 1 + i / 6; break;
    case 3: m = LARGEST_MANTISSA - i / 6; break;
    case 4: m = std::uint64_t{1} << (i / 6 % 64); break;
    default: m = SMALL_POWERS_OF_FIVE[i / 6 % 28] * (1 + random() % 8); break;
    }
    return m == 0 ? 1 : m;
}

// Mantissas whose quotient by 5^k lies next to a point halfway between two neighbours of
// `bits` significant bits: (2q + 1) × 5^k / 2^shift for a random q of `bits` bits, with the
// shift that brings it just below 10^19, and its neighbours.
std::vector<std::uint64_t> NextToHalfway(std::mt19937_64& random, int k, int bits)
{
    std::vector<std::uint64_t> result;
    std::uint64_t q = (random() >> (64 - bits)) | std::uint64_t{1} << (bits - 1);
    U128 scaled = Multiply64((q << 1) | 1, SMALL_POWERS_OF_FIVE[k]);   // (2q + 1) × 5^k
    scaled.hi += (q >> 63) * SMALL_POWERS_OF_FIVE[k];
    while (scaled.hi != 0 || scaled.lo > LARGEST_MANTISSA)
        scaled = {scaled.hi >> 1, (scaled.lo >> 1) | (scaled.hi << 63)};
    for (int step = -2; step <= 2; ++step) {
        std::uint64_t m = scaled.lo + static_cast<std::uint64_t>(step);
        if (m >= 1 && m <= LARGEST_MANTISSA)
            result.push_back(m);
    }
    return result;
}

}   // namespace

TEST_CASE("the table's scaling equals the exact scaling wherever it answers")
{
    std::mt19937_64 random(20261222);
    Mismatches mismatches;
    long answered = 0, declined = 0;
    for (int power = UNDERFLOW_POWER + 1; power < OVERFLOW_POWER; ++power) {
        for (int i = 0; i < 600; ++i) {
            std::uint64_t m = Mantissa(random, i);
            ExtendedValue fast;
            if (!ScaleDecimalWithTable(false, m, power, &fast)) {
                ++declined;
                continue;
            }
            ++answered;
            mismatches.Check("table", m, power, fast);
        }
    }
    std::printf("%ld answered by the table, %ld left to the exact scaling\n", answered, declined);
    CHECK(mismatches.count == 0);
    // Exact decimal values such as 5 × 10^-1 sit right on a boundary and must be declined.
    CHECK(declined > 0);
}

TEST_CASE("the whole cascade equals the exact scaling for every power")
{
    std::mt19937_64 random(20261224);
    Mismatches mismatches;
    for (int power = UNDERFLOW_POWER + 1; power < OVERFLOW_POWER; ++power)
        for (int i = 0; i < 120; ++i) {
            std::uint64_t m = Mantissa(random, i);
            mismatches.Check("cascade", m, power, ScaleDecimal(false, m, power));
        }
    CHECK(mismatches.count == 0);
}

TEST_CASE("dividing by 5^k through its reciprocal equals exact division, k = 1 to 27")
{
    std::mt19937_64 random(20261225);
    Mismatches mismatches;
    long checked = 0, exact = 0;
    for (int k = 1; k <= EXACT_POWER_LIMIT; ++k) {
        std::vector<std::uint64_t> mantissas = {1, 2, 3, LARGEST_MANTISSA, LARGEST_MANTISSA - 1,
                                                std::uint64_t{1} << 63, SMALL_POWERS_OF_FIVE[k]};
        // Exact quotients: every multiple of 5^k that fits, sampled.
        for (std::uint64_t q = 1; q <= LARGEST_MANTISSA / SMALL_POWERS_OF_FIVE[k]; q = q * 3 + random() % 3)
            mantissas.push_back(q * SMALL_POWERS_OF_FIVE[k]);
        for (int i = 0; i < 200; ++i)
            for (int bits : {64, 53})
                for (std::uint64_t m : NextToHalfway(random, k, bits))
                    mantissas.push_back(m);
        for (int i = 0; i < 20000; ++i)
            mantissas.push_back(Mantissa(random, i));
        for (std::uint64_t m : mantissas) {
            ++checked;
            exact += m % SMALL_POWERS_OF_FIVE[k] == 0;
            mismatches.Check("reciprocal", m, -k, DivideBySmallPowerOfTen(false, m, k));
        }
    }
    std::printf("%ld quotients checked, %ld of them exact\n", checked, exact);
    CHECK(mismatches.count == 0);
}

TEST_CASE("exact values the table must leave to the exact scaling")
{
    struct Case {
        std::uint64_t m;
        int power;
        std::uint64_t significand;
        std::int32_t exponent;
    };
    const Case cases[] = {
        {5, -1, 0x8000000000000000, -64},                  // 0.5
        {15, -1, 0xC000000000000000, -63},                 // 1.5
        {7450580596923828125, -27, 0x8000000000000000, -90},   // 5^27 × 10^-27 = 2^-27
    };
    for (const Case& c : cases) {
        CAPTURE(c.m);
        CAPTURE(c.power);
        ExtendedValue fast;
        CHECK_FALSE(ScaleDecimalWithTable(false, c.m, c.power, &fast));
        ExtendedValue exact = ScaleDecimalExactly(false, c.m, c.power);
        CHECK(exact.significand == c.significand);
        CHECK(exact.exponent == c.exponent);
    }
}

TEST_CASE("the exact scaling of the largest mantissa at the ends of its range")
{
    struct Case {
        int power;
        std::uint64_t significand;
        std::int32_t exponent;
    };
    const Case cases[] = {
        {UNDERFLOW_POWER, 0xA5CED43B7E3E9187, -1143},
        {UNDERFLOW_POWER + 1, 0xCF42894A5DCE35E9, -1140},
        {OVERFLOW_POWER - 1, 0xC0FE908895CF3B43, 1026},
        {OVERFLOW_POWER, 0xF13E34AABB430A14, 1029},
    };
    for (const Case& c : cases) {
        CAPTURE(c.power);
        ExtendedValue exact = ScaleDecimalExactly(false, LARGEST_MANTISSA, c.power);
        CHECK(exact.significand == c.significand);
        CHECK(exact.exponent == c.exponent);
    }
}
