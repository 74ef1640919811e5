// Duration conversion: the reading rule, the extended-format arithmetic and the result line.
//
// Every value is computed with integers. The product and the sum are rounded to a 64-bit
// significand, as an x87 unit at 64-bit precision would round them, but no FPU is used, so the
// last millisecond is the same whatever the compiler, the CPU or the FPU's precision setting.
#include "conversion/duration_conversion.h"
#include "conversion/decimal_scaling.h"
#include "conversion/powers_of_five.h"

#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// ---------------------------------------------------------------------------------------------
// 128-bit unsigned integers. Only the multiplication and the division differ between the
// compiler's native type and the portable form; everything else works on the two halves.

struct U128 {
    std::uint64_t hi;
    std::uint64_t lo;
};

#if defined(__SIZEOF_INT128__) && !defined(ZEMBRIK_PORTABLE_U128)

U128 Multiply64(std::uint64_t a, std::uint64_t b)
{
    unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
}

// n / d, with the remainder in *remainder.
U128 DivideBy64(U128 n, std::uint64_t d, std::uint64_t* remainder)
{
    unsigned __int128 wide = (static_cast<unsigned __int128>(n.hi) << 64) | n.lo;
    unsigned __int128 quotient = wide / d;
    *remainder = static_cast<std::uint64_t>(wide % d);
    return {static_cast<std::uint64_t>(quotient >> 64), static_cast<std::uint64_t>(quotient)};
}

#else

U128 Multiply64(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t aLow = a & 0xFFFFFFFF, aHigh = a >> 32;
    std::uint64_t bLow = b & 0xFFFFFFFF, bHigh = b >> 32;
    std::uint64_t lowLow = aLow * bLow;
    std::uint64_t highLow = aHigh * bLow;
    std::uint64_t lowHigh = aLow * bHigh;
    std::uint64_t highHigh = aHigh * bHigh;
    // The middle column: each term is below 2^64, and so is their sum with the carry part.
    std::uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFF) + (lowHigh & 0xFFFFFFFF);
    return {highHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & 0xFFFFFFFF)};
}

U128 DivideBy64(U128 n, std::uint64_t d, std::uint64_t* remainder)
{
    U128 quotient = {n.hi / d, 0};
    std::uint64_t r = n.hi % d;
    for (int bit = 63; bit >= 0; --bit) {
        // r < d, so r * 2 + 1 fits in 65 bits; the bit shifted out says it exceeds d.
        std::uint64_t carry = r >> 63;
        r = (r << 1) | ((n.lo >> bit) & 1);
        if (carry || r >= d) {
            r -= d;
            quotient.lo |= std::uint64_t{1} << bit;
        }
    }
    *remainder = r;
    return quotient;
}

#endif

bool IsZero(U128 x)
{
    return (x.hi | x.lo) == 0;
}

int CountLeadingZeros(U128 x)
{
    return x.hi != 0 ? std::countl_zero(x.hi) : 64 + std::countl_zero(x.lo);
}

U128 ShiftLeft(U128 x, int n)   // 0 <= n < 128
{
    if (n == 0)
        return x;
    if (n >= 64)
        return {x.lo << (n - 64), 0};
    return {(x.hi << n) | (x.lo >> (64 - n)), x.lo << n};
}

U128 ShiftRight(U128 x, int n)   // 0 <= n; 128 and more give 0
{
    if (n == 0)
        return x;
    if (n >= 128)
        return {0, 0};
    if (n >= 64)
        return {0, x.hi >> (n - 64)};
    return {x.hi >> n, (x.lo >> n) | (x.hi << (64 - n))};
}

// The bits of x below bit n, as a flag: are any of them set?
bool LowBitsSet(U128 x, int n)   // 0 <= n <= 128
{
    if (n == 0)
        return false;
    if (n >= 128)
        return !IsZero(x);
    if (n == 64)
        return x.lo != 0;
    if (n > 64)
        return x.lo != 0 || (x.hi << (128 - n)) != 0;
    return (x.lo << (64 - n)) != 0;
}

U128 Add(U128 a, U128 b)
{
    std::uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo), lo};
}

U128 Subtract(U128 a, U128 b)   // a >= b
{
    return {a.hi - b.hi - (a.lo < b.lo), a.lo - b.lo};
}

bool Less(U128 a, U128 b)
{
    return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
}

// ---------------------------------------------------------------------------------------------
// Rounding, written once: it serves the 64-bit significand of the extended format and the
// 53-bit one of double (with fewer bits for subnormals).

// Nearest, ties to even. kept is what remains after a cut, guard the first bit cut off, and
// sticky whether any later bit cut off was set. The result may carry into one more bit.
std::uint64_t RoundNearestEven(std::uint64_t kept, bool guard, bool sticky)
{
    return kept + (guard && (sticky || (kept & 1)));
}

ExtendedValue Zero(bool negative)
{
    ExtendedValue x;
    x.negative = negative;
    return x;
}

ExtendedValue Special(ExtendedValue::Kind kind, bool negative)
{
    ExtendedValue x;
    x.kind = kind;
    x.negative = negative;
    return x;
}

// (-1)^negative × n × 2^exponent, which a 64-bit significand holds exactly.
ExtendedValue ExactExtended(bool negative, std::uint64_t n, std::int64_t exponent)
{
    ExtendedValue result;
    result.negative = negative;
    if (n != 0) {
        int shift = std::countl_zero(n);
        result.significand = n << shift;
        result.exponent = static_cast<std::int32_t>(exponent - shift);
    }
    return result;
}

// (-1)^negative × (x + a fraction below 1 that is non-zero when sticky) × 2^exponent,
// rounded once to a 64-bit significand. With sticky set, x must hold at least 65 bits, so that
// normalizing it never moves the lost fraction above the guard bit.
ExtendedValue RoundToExtended(bool negative, U128 x, std::int64_t exponent, bool sticky)
{
    if (IsZero(x))
        return Zero(negative);
    int shift = CountLeadingZeros(x);
    x = ShiftLeft(x, shift);
    exponent += 64 - shift;
    ExtendedValue result;
    result.negative = negative;
    result.significand = RoundNearestEven(x.hi, x.lo >> 63, sticky || (x.lo << 1) != 0);
    if (result.significand == 0) {   // rounded up to 2^64
        result.significand = std::uint64_t{1} << 63;
        exponent += 1;
    }
    result.exponent = static_cast<std::int32_t>(exponent);
    return result;
}

// The value rounded to double, nearest-even, with IEEE subnormals; beyond the range, an
// infinity of its sign.
double ExtendedToDouble(ExtendedValue x)
{
    const std::uint64_t signBit = x.negative ? std::uint64_t{1} << 63 : 0;
    std::uint64_t bits;
    if (x.kind == ExtendedValue::Kind::NaN) {
        bits = signBit | 0x7FF8000000000000;
    } else if (x.kind == ExtendedValue::Kind::Infinity) {
        bits = signBit | 0x7FF0000000000000;
    } else if (x.significand == 0) {
        bits = signBit;
    } else if (std::int64_t{x.exponent} + 63 > 1023) {
        bits = signBit | 0x7FF0000000000000;
    } else {
        // The value lies in [2^top, 2^(top+1)). Doubles keep 53 bits down to 2^-1022, then a
        // fixed last place of 2^-1074, with the biased exponent 0.
        std::int64_t top = std::int64_t{x.exponent} + 63;
        std::int64_t drop = 11, biased = top + 1022;
        if (top < -1022) {
            drop = 11 + (-1022 - top);
            biased = 0;
        }
        std::uint64_t kept;
        if (drop < 64)
            kept = RoundNearestEven(x.significand >> drop, (x.significand >> (drop - 1)) & 1,
                                    (x.significand << (65 - drop)) != 0);
        else if (drop == 64)
            kept = RoundNearestEven(0, x.significand >> 63, (x.significand << 1) != 0);
        else   // below half the smallest subnormal
            kept = 0;
        // The significand's leading bit adds one to the exponent field (biased is one short),
        // and a carry of the rounding moves on into it: 2^53 becomes the next binade, the
        // largest double becomes infinity, and 2^52 below 2^-1022 the smallest normal.
        bits = signBit | ((static_cast<std::uint64_t>(biased) << 52) + kept);
    }
    return std::bit_cast<double>(bits);
}

ExtendedValue ExtendedFromInt64(std::int64_t value)
{
    bool negative = value < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                       : static_cast<std::uint64_t>(value);
    return ExactExtended(negative, magnitude, 0);
}

// x × factor, rounded to a 64-bit significand.
ExtendedValue Multiply(ExtendedValue x, std::uint64_t factor)
{
    if (x.kind != ExtendedValue::Kind::Finite)
        return x;
    return RoundToExtended(x.negative, Multiply64(x.significand, factor), x.exponent, false);
}

// a + b, rounded to a 64-bit significand.
ExtendedValue Add(ExtendedValue a, ExtendedValue b)
{
    using Kind = ExtendedValue::Kind;
    if (a.kind == Kind::NaN || b.kind == Kind::NaN)
        return Special(Kind::NaN, false);
    if (a.kind == Kind::Infinity || b.kind == Kind::Infinity) {
        if (a.kind == Kind::Infinity && b.kind == Kind::Infinity && a.negative != b.negative)
            return Special(Kind::NaN, true);
        return a.kind == Kind::Infinity ? a : b;
    }
    if (b.significand == 0)
        return a.significand == 0 ? Zero(a.negative && b.negative) : a;
    if (a.significand == 0)
        return b;
    if (a.exponent < b.exponent)
        std::swap(a, b);
    // a's significand goes to bits 126..63, which leaves a bit for the carry of an addition
    // and 63 bits below for b. When b is shifted out past those, its lost bits are jammed into
    // the lowest bit: with that many guard bits the rounding comes out as for the exact sum.
    U128 big = {a.significand >> 1, a.significand << 63};
    std::int64_t difference = std::int64_t{a.exponent} - b.exponent;
    U128 small = {b.significand >> 1, b.significand << 63};
    int shift = difference > 127 ? 128 : static_cast<int>(difference);
    bool lost = LowBitsSet(small, shift);
    small = ShiftRight(small, shift);
    small.lo |= lost ? 1 : 0;
    std::int64_t exponent = std::int64_t{a.exponent} - 63;
    if (a.negative == b.negative)
        return RoundToExtended(a.negative, Add(big, small), exponent, false);
    if (Less(big, small))
        return RoundToExtended(b.negative, Subtract(small, big), exponent, false);
    if (!Less(small, big))
        return Zero(false);   // an exact zero sum is +0 in round-to-nearest
    return RoundToExtended(a.negative, Subtract(big, small), exponent, false);
}

// The value truncated toward zero, or nullopt outside the int32 range (NaN and infinities too).
std::optional<std::int32_t> TruncatedToInt32(ExtendedValue x)
{
    if (x.kind != ExtendedValue::Kind::Finite)
        return std::nullopt;
    std::uint64_t magnitude = 0;
    if (x.significand != 0 && x.exponent > -64) {
        if (x.exponent >= 0)   // the significand's top bit is set: at least 2^63
            return std::nullopt;
        magnitude = x.significand >> -x.exponent;
    }
    if (magnitude > (x.negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1))
        return std::nullopt;
    return static_cast<std::int32_t>(x.negative ? 0 - magnitude : magnitude);
}

// 5^0 to 5^27, the powers that fit in 64 bits.
constexpr auto SMALL_POWERS_OF_FIVE = [] {
    std::array<std::uint64_t, EXACT_POWER_LIMIT + 1> powers{};
    powers[0] = 1;
    for (int i = 1; i <= EXACT_POWER_LIMIT; ++i)
        powers[i] = powers[i - 1] * 5;
    return powers;
}();

// ---------------------------------------------------------------------------------------------
// Big integers for the exponents whose power of ten does not fit in 64 bits.

// 5^343 < 2^797, and with the 67 bits of quotient on top the largest number formed stays
// below 2^864: 32 limbs of 32 bits leave room.
constexpr int BIG_LIMBS = 32;

struct BigInteger {
    std::uint32_t limbs[BIG_LIMBS];   // least significant first
    int size;                         // no zero limb at the top
};

BigInteger BigFromUint64(std::uint64_t value)
{
    BigInteger big{};
    big.limbs[0] = static_cast<std::uint32_t>(value);
    big.limbs[1] = static_cast<std::uint32_t>(value >> 32);
    big.size = big.limbs[1] ? 2 : big.limbs[0] ? 1 : 0;
    return big;
}

void BigMultiply(BigInteger& big, std::uint32_t factor)
{
    std::uint64_t carry = 0;
    for (int i = 0; i < big.size; ++i) {
        std::uint64_t product = std::uint64_t{big.limbs[i]} * factor + carry;
        big.limbs[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry)
        big.limbs[big.size++] = static_cast<std::uint32_t>(carry);
}

// big × 5^power
void BigMultiplyByPowerOfFive(BigInteger& big, int power)
{
    // 5^13 = 1220703125 is the largest power of five below 2^32.
    for (; power >= 13; power -= 13)
        BigMultiply(big, static_cast<std::uint32_t>(SMALL_POWERS_OF_FIVE[13]));
    if (power > 0)
        BigMultiply(big, static_cast<std::uint32_t>(SMALL_POWERS_OF_FIVE[power]));
}

int BigBitLength(const BigInteger& big)
{
    if (big.size == 0)
        return 0;
    return 32 * big.size - std::countl_zero(big.limbs[big.size - 1]);
}

void BigShiftLeft(BigInteger& big, int bits)
{
    int limbShift = bits / 32, bitShift = bits % 32;
    int newSize = big.size + limbShift + 1;
    for (int i = newSize - 1; i >= 0; --i) {
        int source = i - limbShift;
        std::uint64_t high = source >= 0 && source < big.size ? big.limbs[source] : 0;
        std::uint64_t low = source >= 1 && source - 1 < big.size ? big.limbs[source - 1] : 0;
        big.limbs[i] = static_cast<std::uint32_t>(((high << 32 | low) << bitShift) >> 32);
    }
    big.size = newSize;
    while (big.size > 0 && big.limbs[big.size - 1] == 0)
        --big.size;
}

void BigShiftRightOne(BigInteger& big)
{
    for (int i = 0; i < big.size; ++i) {
        std::uint32_t next = i + 1 < big.size ? big.limbs[i + 1] : 0;
        big.limbs[i] = (big.limbs[i] >> 1) | (next << 31);
    }
    if (big.size > 0 && big.limbs[big.size - 1] == 0)
        --big.size;
}

int BigCompare(const BigInteger& a, const BigInteger& b)
{
    if (a.size != b.size)
        return a.size < b.size ? -1 : 1;
    for (int i = a.size - 1; i >= 0; --i)
        if (a.limbs[i] != b.limbs[i])
            return a.limbs[i] < b.limbs[i] ? -1 : 1;
    return 0;
}

void BigSubtract(BigInteger& a, const BigInteger& b)   // a >= b
{
    std::uint32_t borrow = 0;
    for (int i = 0; i < a.size; ++i) {
        std::uint64_t subtrahend = std::uint64_t{i < b.size ? b.limbs[i] : 0} + borrow;
        borrow = a.limbs[i] < subtrahend;
        a.limbs[i] = static_cast<std::uint32_t>(a.limbs[i] - subtrahend);
    }
    while (a.size > 0 && a.limbs[a.size - 1] == 0)
        --a.size;
}

// Bits [from, from + 64) of big.
std::uint64_t BigBits64(const BigInteger& big, int from)
{
    std::uint64_t result = 0;
    for (int bit = 63; bit >= 0; --bit) {
        int position = from + bit;
        int limb = position / 32;
        std::uint64_t value = position >= 0 && limb < big.size ? (big.limbs[limb] >> (position % 32)) & 1 : 0;
        result = (result << 1) | value;
    }
    return result;
}

bool BigLowBitsSet(const BigInteger& big, int count)
{
    for (int i = 0; i < big.size && 32 * i < count; ++i) {
        int bits = count - 32 * i;
        std::uint32_t mask = bits >= 32 ? 0xFFFFFFFF : (std::uint32_t{1} << bits) - 1;
        if (big.limbs[i] & mask)
            return true;
    }
    return false;
}

// m × 10^power for power > 27, rounded to a 64-bit significand: the exact product's top 128 bits
// and whether any bit below them is set.
ExtendedValue ScaleUpExactly(bool negative, std::uint64_t m, int power)
{
    BigInteger big = BigFromUint64(m);
    BigMultiplyByPowerOfFive(big, power);
    int length = BigBitLength(big);
    int from = length > 128 ? length - 128 : 0;
    U128 top = {BigBits64(big, from + 64), BigBits64(big, from)};
    return RoundToExtended(negative, top, std::int64_t{power} + from, BigLowBitsSet(big, from));
}

// m / 10^power for power > 27, rounded to a 64-bit significand: 67 bits of the exact quotient
// by long division, and whether the remainder is non-zero.
ExtendedValue ScaleDownExactly(bool negative, std::uint64_t m, int power)
{
    BigInteger divisor = BigFromUint64(1);
    BigMultiplyByPowerOfFive(divisor, power);
    BigInteger dividend = BigFromUint64(m);
    // With this shift the quotient lies in (2^65, 2^67).
    int shift = BigBitLength(divisor) - BigBitLength(dividend) + 66;
    BigShiftLeft(dividend, shift);
    BigShiftLeft(divisor, 66);
    U128 quotient = {0, 0};
    for (int bit = 66; bit >= 0; --bit) {
        if (BigCompare(dividend, divisor) >= 0) {
            BigSubtract(dividend, divisor);
            quotient = Add(quotient, ShiftLeft({0, 1}, bit));
        }
        BigShiftRightOne(divisor);
    }
    return RoundToExtended(negative, quotient, -std::int64_t{power} - shift, dividend.size != 0);
}

// ---------------------------------------------------------------------------------------------
// Decimal to extended.

ExtendedValue ScaleExactly(bool negative, std::uint64_t m, int power)
{
    if (power >= 0 && power <= EXACT_POWER_LIMIT) {
        // m × 5^power is exact in 128 bits; the 2^power is in the exponent.
        U128 product = Multiply64(m, SMALL_POWERS_OF_FIVE[power]);
        if (product.hi == 0)
            return ExactExtended(negative, product.lo, power);
        return RoundToExtended(negative, product, power, false);
    }
    if (power < 0 && power >= -EXACT_POWER_LIMIT) {
        std::uint64_t divisor = SMALL_POWERS_OF_FIVE[-power];
        // A decimal such as 0.5 or 12.25 is a binary fraction: m / 5^-power is whole.
        if (m % divisor == 0)
            return ExactExtended(negative, m / divisor, power);
        // m is put at the top of a 128-bit dividend; the quotient then has at least 65 bits,
        // and the remainder is the sticky part.
        int shift = std::countl_zero(m);
        std::uint64_t remainder;
        U128 quotient = DivideBy64({m << shift, 0}, divisor, &remainder);
        return RoundToExtended(negative, quotient, std::int64_t{power} - 64 - shift, remainder != 0);
    }
    if (power > 0)
        return ScaleUpExactly(negative, m, power);
    return ScaleDownExactly(negative, m, -power);
}

// 5^power in 128 bits: (T + e) × 2^exponent with 2^127 <= T < 2^128 and 0 <= e < 3.
// The table's entry for the multiple of 28 below power is short of its power of five by less
// than one unit; times the exact 5^r (r < 28) and cut back to 128 bits, that stays below two
// units (5^r is less than twice the power of two cut off), and the cut adds less than one more.
// From 5^0 to 5^55 every power fits in 128 bits and e is 0.
U128 PowerOfFiveBits(int power, std::int64_t* exponent)
{
    int offset = power - POWERS_OF_FIVE_LOW;
    const PowerOfFive& base = POWERS_OF_FIVE[offset / POWERS_OF_FIVE_STEP];
    int r = offset % POWERS_OF_FIVE_STEP;
    *exponent = base.exponent;
    if (r == 0)
        return {base.high, base.low};
    U128 upper = Multiply64(base.high, SMALL_POWERS_OF_FIVE[r]);
    U128 lower = Multiply64(base.low, SMALL_POWERS_OF_FIVE[r]);
    U128 top = Add(upper, {0, lower.hi});   // bits 64 to 191 of the 192-bit product, not 0
    int shift = std::countl_zero(top.hi);
    U128 bits = ShiftLeft(top, shift);
    if (shift != 0)
        bits.lo |= lower.lo >> (64 - shift);
    *exponent += 64 - shift;
    return bits;
}

bool ScaleWithTable(bool negative, std::uint64_t m, int power, ExtendedValue* result)
{
    // With mn the normalized m and T the 128 bits of 5^power, the exact value is
    // (mn × T + mn × e) × 2^(exponent - shift) with 0 <= mn × e < 3 × 2^64 < 2^66: the 192-bit
    // product mn × T falls short by less than 2^66. Its top 64 bits and the guard bit are
    // therefore exact unless every bit between the guard and bit 66 is set, where the missing
    // part could carry into them.
    std::int64_t exponent;
    U128 five = PowerOfFiveBits(power, &exponent);
    int shift = std::countl_zero(m);
    std::uint64_t mn = m << shift;
    U128 high = Multiply64(mn, five.hi);
    U128 low = Multiply64(mn, five.lo);
    U128 top = Add(high, {0, low.hi});   // bits 64 to 191 of the product
    // mn >= 2^63 and T >= 2^127: the product's top bit is bit 191 or bit 190.
    int leading = top.hi >> 63 ? 0 : 1;
    U128 aligned = ShiftLeft(top, leading);
    std::uint64_t between = (aligned.lo << 1) >> (3 + leading);   // below the guard, down to bit 66
    std::uint64_t allSet = ~std::uint64_t{0} >> (3 + leading);
    if (between == allSet)
        return false;
    // Where e is not 0 the exact value has bits set below the guard.
    bool exact = power >= 0 && power <= 55;
    bool sticky = exact ? (aligned.lo << 1) != 0 || low.lo != 0 : true;
    U128 rounded = {aligned.hi, (aligned.lo & (std::uint64_t{1} << 63)) | (sticky ? 1 : 0)};
    *result = RoundToExtended(negative, rounded, exponent + power - shift + 64 - leading, false);
    return true;
}

// m × 10^power (m != 0), rounded once to a 64-bit significand. Up to 10^±27 one 64-bit power
// of five does it exactly, with a multiplication or a division; beyond, the table decides
// nearly always, and the big integers where it cannot.
ExtendedValue DecimalToExtended(bool negative, std::uint64_t m, int power)
{
    ExtendedValue result;
    if ((power < -EXACT_POWER_LIMIT || power > EXACT_POWER_LIMIT) &&
        ScaleWithTable(negative, m, power, &result))
        return result;
    return ScaleExactly(negative, m, power);
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The reading rule, up to the extended value.
ExtendedValue ReadNumber(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || static_cast<unsigned char>(*p - 0x09) <= 0x0D - 0x09)
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
        // Only right after an explicit sign, and only in upper case.
        if (p[0] == 'I' && p[1] == 'N' && p[2] == 'F')
            return Special(ExtendedValue::Kind::Infinity, negative);
        if (p[0] == 'N' && p[1] == 'A' && p[2] == 'N')
            return Special(ExtendedValue::Kind::NaN, negative);
    }

    // m holds the first 19 significant digits; later ones count only for the point's place.
    // 19 digits always fit in 64 bits (10^19 - 1 < 2^64).
    std::uint64_t m = 0;
    int significantDigits = 0;
    std::int64_t power = 0;   // the number is m × 10^power once the exponent part is added
    const unsigned char* mantissa = p;
    while (*p == '0')
        ++p;
    for (; IsDigit(*p); ++p) {
        if (significantDigits < 19) {
            m = m * 10 + (*p - '0');
            ++significantDigits;
        } else {
            ++power;
        }
    }
    bool point = *p == '.';
    if (point) {
        ++p;
        if (m == 0)
            for (; *p == '0'; ++p)
                --power;
        for (; IsDigit(*p); ++p) {
            if (significantDigits < 19) {
                m = m * 10 + (*p - '0');
                ++significantDigits;
                --power;
            }
        }
    }
    if (p - mantissa == (point ? 1 : 0))
        return Zero(false);   // no digit: no number, +0 whatever the sign

    if (*p == 'e' || *p == 'E') {
        ++p;
        bool negativeExponent = false;
        if (*p == '+' || *p == '-') {
            negativeExponent = *p == '-';
            ++p;
        }
        // Saturates: far past every exponent that can change the result, and no overflow
        // however many digits follow.
        std::int64_t exponent = 0;
        for (; IsDigit(*p); ++p)
            if (exponent < 1000000000)
                exponent = exponent * 10 + (*p - '0');
        power += negativeExponent ? -exponent : exponent;
    }

    if (m == 0)
        return Zero(negative);
    if (power >= OVERFLOW_POWER)
        return Special(ExtendedValue::Kind::Infinity, negative);
    if (power <= UNDERFLOW_POWER)
        return Zero(negative);
    return DecimalToExtended(negative, m, static_cast<int>(power));
}

// Code page 932 texts of the result line.
const char MILLISECONDS_SUFFIX[] = "\x83\x7E\x83\x8A\x95\x62";    // ミリ秒
const char OUT_OF_RANGE_LINE[] = "=\x94\xCD\x88\xCD\x8A\x4F";     // =範囲外

}   // namespace

ExtendedValue ScaleDecimalExactly(bool negative, std::uint64_t m, int power)
{
    return ScaleExactly(negative, m, power);
}

bool ScaleDecimalWithTable(bool negative, std::uint64_t m, int power, ExtendedValue* result)
{
    return ScaleWithTable(negative, m, power, result);
}

double TextToNumber(const char* text)
{
    return ExtendedToDouble(ReadNumber(text));
}

ExtendedValue ExtendedFromDouble(double value)
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    bool negative = bits >> 63;
    int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t fraction = bits & 0x000FFFFFFFFFFFFF;
    if (biased == 0x7FF)
        return Special(fraction ? ExtendedValue::Kind::NaN : ExtendedValue::Kind::Infinity, negative);
    if (biased == 0)   // zero or subnormal: fraction × 2^-1074
        return ExactExtended(negative, fraction, -1074);
    return ExactExtended(negative, fraction | std::uint64_t{1} << 52, biased - 1075);
}

bool TruncatesIntoInt32(ExtendedValue x)
{
    return TruncatedToInt32(x).has_value();
}

std::int32_t TruncateToInt32(ExtendedValue x)
{
    if (x.kind == ExtendedValue::Kind::NaN)
        return 0;
    return TruncatedToInt32(x).value_or(x.negative ? INT32_MIN : INT32_MAX);
}

std::optional<std::int32_t> TotalMilliseconds(const char* hoursText, const char* minutesText,
                                              const char* secondsText)
{
    std::optional<std::int32_t> hours = TruncatedToInt32(ExtendedFromDouble(TextToNumber(hoursText)));
    std::optional<std::int32_t> minutes =
        TruncatedToInt32(ExtendedFromDouble(TextToNumber(minutesText)));
    if (!hours || !minutes)
        return std::nullopt;
    // Exact in 64 bits: |base| < 2^31 × 3,660,000 < 2^53.
    std::int64_t base = std::int64_t{*hours} * 3600000 + std::int64_t{*minutes} * 60000;

    // 0.7 is 0x3FE6666666666666 = 0.69999999999999995559...; times 1000 that is
    // 699.99999999999995559..., which needs 64 bits to stay below 700, so the total truncates
    // to 699. With 1 hour added, the 64-bit sum 3600699.99999999999995559... rounds up to
    // 3600700: the rounding depends on the size of the base, as the x87 unit's does.
    ExtendedValue seconds = ExtendedFromDouble(TextToNumber(secondsText));
    ExtendedValue product = Multiply(seconds, 1000);   // 53 + 10 bits: always exact
    return TruncatedToInt32(Add(ExtendedFromInt64(base), product));
}

void FormatResultText(std::optional<std::int32_t> total, char* buffer)
{
    if (!total) {
        std::memcpy(buffer, OUT_OF_RANGE_LINE, sizeof OUT_OF_RANGE_LINE);
        return;
    }
    char* out = buffer;
    *out++ = '=';
    std::uint32_t magnitude = static_cast<std::uint32_t>(*total);
    if (*total < 0) {
        *out++ = '-';
        magnitude = 0 - magnitude;
    }
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0)
        *out++ = digits[--count];
    std::memcpy(out, MILLISECONDS_SUFFIX, sizeof MILLISECONDS_SUFFIX);
}
