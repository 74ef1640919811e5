// The double rounding's inline forms against its general form, over the values that reach both:
// RoundToDouble for normal doubles, ExtendedToDouble for every value.
#include <doctest/doctest.h>

#include <bit>
#include <cstdio>
#include <random>

#include "conversion/double_interface.h"
#include "conversion/extended_value.h"

namespace {

// Significands that matter to a rounding to 53 bits: random ones, ties (guard set, nothing
// below), one either side of a tie, all ones (the carry into the next binade), and the
// smallest.
std::uint64_t Significand(std::mt19937_64& random, int i)
{
    std::uint64_t top = (random() | std::uint64_t{1} << 63) & ~std::uint64_t{0x7FF};
    switch (i % 6) {
    case 0: return random() | std::uint64_t{1} << 63;
    case 1: return top | 0x400;
    case 2: return top | 0x3FF;
    case 3: return top | 0x401;
    case 4: return ~std::uint64_t{0} - (random() & 0x3FF);
    default: return std::uint64_t{1} << 63;
    }
}

ExtendedValue Value(bool negative, std::uint64_t significand, std::int32_t exponent)
{
    ExtendedValue x;
    x.negative = negative;
    x.significand = significand;
    x.exponent = exponent;
    return x;
}

}   // namespace

TEST_CASE("RoundToDouble equals the general rounding for normal doubles")
{
    std::mt19937_64 random(1022);
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        // top = exponent + 63 from -1022 to 1022: normal, and no overflow after a carry.
        auto exponent = static_cast<std::int32_t>(-1085 + static_cast<std::int32_t>(random() % 2045));
        ExtendedValue x = Value(random() & 1, Significand(random, i), exponent);
        ExtendedValue fast = RoundToDouble(x), general = RoundToDoubleGeneral(x);
        if ((fast.significand != general.significand || fast.exponent != general.exponent ||
             fast.negative != general.negative) && ++mismatches <= 5)
            std::printf("0x%016llX 2^%d: fast 0x%016llX 2^%d, general 0x%016llX 2^%d\n",
                        static_cast<unsigned long long>(x.significand), x.exponent,
                        static_cast<unsigned long long>(fast.significand), fast.exponent,
                        static_cast<unsigned long long>(general.significand), general.exponent);
    }
    CHECK(mismatches == 0);
}

TEST_CASE("ExtendedToDouble equals the general rounding and packing for every value")
{
    std::mt19937_64 random(1074);
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        // From below half the smallest subnormal to beyond the largest double.
        auto exponent = static_cast<std::int32_t>(-1200 + static_cast<std::int32_t>(random() % 2300));
        ExtendedValue x = Value(random() & 1, Significand(random, i), exponent);
        if (i % 50 == 0)
            x = Value(random() & 1, 0, 0);   // zeros of both signs
        std::uint64_t fast = std::bit_cast<std::uint64_t>(ExtendedToDouble(x));
        std::uint64_t general = std::bit_cast<std::uint64_t>(PackDouble(RoundToDoubleGeneral(x)));
        if (fast != general && ++mismatches <= 5)
            std::printf("0x%016llX 2^%d: fast 0x%016llX, general 0x%016llX\n",
                        static_cast<unsigned long long>(x.significand), x.exponent,
                        static_cast<unsigned long long>(fast), static_cast<unsigned long long>(general));
    }
    CHECK(mismatches == 0);
}
