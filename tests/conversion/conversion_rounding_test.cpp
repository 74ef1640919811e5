// The core's one rounding routine against MPFR, which rounds correctly at any precision: to the
// extended format's 64 bits from 128 bits and a sticky bit, and to double, subnormals and
// overflow included, both as a value in the extended format and as the double's bits.
#include <doctest/doctest.h>

#include <bit>
#include <cstdio>
#include <random>

#include <mpfr.h>

#include "conversion/double_format.h"
#include "conversion/extended_value.h"
#include "reference/mpfr_binary.h"

using namespace zembrik;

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

void AddBits(mpfr_ptr x, std::uint64_t bits, long exponent)   // x += bits × 2^exponent, exactly
{
    BinaryValue term;
    SetBinary(term.x, bits, exponent);
    mpfr_add(x, x, term.x, MPFR_RNDN);
}

// (-1)^negative × (x + sticky / 4) × 2^exponent.
void SetValue(mpfr_ptr value, bool negative, U128 x, long exponent, bool sticky)
{
    mpfr_set_zero(value, 1);
    AddBits(value, x.hi, exponent + 64);
    AddBits(value, x.lo, exponent);
    if (sticky)
        AddBits(value, 1, exponent - 2);
    if (negative)
        mpfr_neg(value, value, MPFR_RNDN);
}

void SetExtended(mpfr_ptr value, const ExtendedValue& x)
{
    SetValue(value, x.negative, {0, x.significand}, x.exponent, false);
}

// The value in the extended format is a normalized one: a zero, or a significand with its top
// bit set.
bool Normalized(const ExtendedValue& x)
{
    return x.significand == 0 || x.significand >> 63;
}

}   // namespace

TEST_CASE("rounding to the extended format's 64 bits equals MPFR's")
{
    std::mt19937_64 random(64);
    BinaryValue exact, rounded, ours;
    mpfr_t toExtended;
    mpfr_init2(toExtended, 64);
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        // 128 bits with their top anywhere, at least at bit 64 with a sticky bit; ties and
        // all-ones runs at the cut.
        int length = 1 + static_cast<int>(random() % 128);
        bool sticky = length >= 65 && (random() & 1);
        U128 x = {random(), random()};
        if (i % 4 == 1)
            x = {x.hi, std::uint64_t{1} << 63};
        else if (i % 4 == 2)
            x = {~std::uint64_t{0}, ~std::uint64_t{0} - (random() & 0xFF)};
        x.hi |= std::uint64_t{1} << 63;   // then exactly `length` bits after the shift
        int drop = 128 - length;
        x = drop >= 64 ? U128{0, x.hi >> (drop - 64)} : U128{x.hi >> drop, (x.lo >> drop) | (drop ? x.hi << (64 - drop) : 0)};
        bool negative = random() & 1;
        long exponent = static_cast<long>(random() % 4000) - 2000;
        ExtendedValue result = RoundToExtended(negative, x, exponent, sticky);
        SetValue(exact.x, negative, x, exponent, sticky);
        mpfr_set(toExtended, exact.x, MPFR_RNDN);
        mpfr_set(rounded.x, toExtended, MPFR_RNDN);
        SetExtended(ours.x, result);
        if ((!Normalized(result) || mpfr_cmp(ours.x, rounded.x) != 0) && ++mismatches <= 5)
            std::printf("0x%016llX%016llX 2^%ld sticky %d: 0x%016llX 2^%d\n",
                        static_cast<unsigned long long>(x.hi), static_cast<unsigned long long>(x.lo),
                        exponent, sticky, static_cast<unsigned long long>(result.significand),
                        result.exponent);
    }
    mpfr_clear(toExtended);
    CHECK(mismatches == 0);
}

TEST_CASE("rounding to double, as a value and as bits, equals MPFR's for every value")
{
    std::mt19937_64 random(1074);
    BinaryValue exact, ours;
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        // From below half the smallest subnormal to beyond the largest double.
        ExtendedValue x;
        x.negative = random() & 1;
        x.significand = Significand(random, i);
        x.exponent = static_cast<std::int32_t>(-1200 + static_cast<std::int32_t>(random() % 2300));
        if (i % 50 == 0)
            x = Zero(random() & 1);   // zeros of both signs
        SetExtended(exact.x, x);
        double expected = mpfr_get_d(exact.x, MPFR_RNDN);
        std::uint64_t bits = std::bit_cast<std::uint64_t>(ExtendedToDouble(x));
        ExtendedValue value = ExtendedNearestDouble(x);
        bool same = bits == std::bit_cast<std::uint64_t>(expected) && value.negative == x.negative;
        if (std::isinf(expected)) {
            same = same && value.kind == ExtendedValue::Kind::Infinity;
        } else {
            SetExtended(ours.x, value);
            same = same && value.kind == ExtendedValue::Kind::Finite && Normalized(value) &&
                   mpfr_cmp_d(ours.x, expected) == 0;
        }
        if (!same && ++mismatches <= 5)
            std::printf("0x%016llX 2^%d: bits 0x%016llX, value 0x%016llX 2^%d, MPFR %a\n",
                        static_cast<unsigned long long>(x.significand), x.exponent,
                        static_cast<unsigned long long>(bits),
                        static_cast<unsigned long long>(value.significand), value.exponent, expected);
    }
    CHECK(mismatches == 0);
}

TEST_CASE("infinities and NaN keep their kind and sign")
{
    for (bool negative : {false, true}) {
        ExtendedValue infinity = Special(ExtendedValue::Kind::Infinity, negative);
        ExtendedValue nan = Special(ExtendedValue::Kind::NaN, negative);
        CHECK(std::bit_cast<std::uint64_t>(ExtendedToDouble(infinity)) ==
              (std::uint64_t{negative} << 63 | 0x7FF0000000000000));
        CHECK(std::bit_cast<std::uint64_t>(ExtendedToDouble(nan)) ==
              (std::uint64_t{negative} << 63 | 0x7FF8000000000000));
        CHECK(ExtendedNearestDouble(infinity).kind == ExtendedValue::Kind::Infinity);
        CHECK(ExtendedNearestDouble(nan).kind == ExtendedValue::Kind::NaN);
        CHECK(ExtendedNearestDouble(nan).negative == negative);
    }
}
