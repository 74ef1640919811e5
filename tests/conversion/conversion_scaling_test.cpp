// The table of powers of five against the exact big-integer scaling, over every power the reader
// can reach: wherever the table answers, both must give the same extended value.
#include <doctest/doctest.h>

#include <cstdio>
#include <random>

#include "conversion/big_integer.h"
#include "conversion/decimal_scaling.h"

namespace {

bool Same(const ExtendedValue& a, const ExtendedValue& b)
{
    return a.kind == b.kind && a.negative == b.negative && a.significand == b.significand &&
           a.exponent == b.exponent;
}

}   // namespace

TEST_CASE("the table's scaling equals the exact scaling wherever it answers")
{
    std::mt19937_64 random(20261222);
    int mismatches = 0;
    long answered = 0, declined = 0;
    for (int power = UNDERFLOW_POWER + 1; power < OVERFLOW_POWER; ++power) {
        for (int i = 0; i < 600; ++i) {
            // Mantissas of every length, and the edges: 1, 10^19 - 1, powers of five and two.
            std::uint64_t m;
            switch (i % 6) {
            case 0: m = random() % 10000000000000000000u; break;
            case 1: m = random() >> (random() % 64); break;
            case 2: m = 1 + i / 6; break;
            case 3: m = 9999999999999999999u - i / 6; break;
            case 4: m = std::uint64_t{1} << (i / 6 % 64); break;
            default: { m = 1; for (int k = i / 6 % 28; k > 0; --k) m *= 5; m *= 1 + random() % 8; }
            }
            if (m == 0)
                m = 1;
            ExtendedValue fast;
            if (!ScaleDecimalWithTable(false, m, power, &fast)) {
                ++declined;
                continue;
            }
            ++answered;
            ExtendedValue exact = ScaleDecimalExactly(false, m, power);
            if (!Same(fast, exact) && ++mismatches <= 5)
                std::printf("{\"%llue%d\", table 0x%016llX 2^%d, exact 0x%016llX 2^%d}\n",
                            static_cast<unsigned long long>(m), power,
                            static_cast<unsigned long long>(fast.significand), fast.exponent,
                            static_cast<unsigned long long>(exact.significand), exact.exponent);
        }
    }
    std::printf("%ld answered by the table, %ld left to the exact scaling\n", answered, declined);
    CHECK(mismatches == 0);
    // Exact decimal values such as 5 × 10^-1 sit right on a boundary and must be declined.
    CHECK(declined > 0);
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
