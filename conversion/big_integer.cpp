// Big integers of 32-bit limbs, just enough to multiply by a power of five and to divide by one.
#include "conversion/big_integer.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "conversion/extended_value.h"
#include "conversion/powers_of_five.h"
#include "conversion/wide_integer.h"

namespace zembrik {

namespace {

constexpr int LimbsFor(int bits)
{
    return (bits + 31) / 32;
}

// The largest numbers formed, from the bounds of the power: scaling up, m × 5^OVERFLOW_POWER with
// m < 2^64; scaling down, the divisor 5^-UNDERFLOW_POWER shifted up by 66 bits and the dividend
// shifted to its length, where the shift writes one limb more before it trims the top zeros.
constexpr int BIG_LIMBS =
    std::max(LimbsFor(64 + FloorLog2OfPowerOfFive(OVERFLOW_POWER) + 1),
             LimbsFor(FloorLog2OfPowerOfFive(-UNDERFLOW_POWER) + 1 + 66) + 1);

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

// m × 10^power for power >= 0: the exact product's top 128 bits and whether any bit below them
// is set.
ExtendedValue ScaleUpExactly(bool negative, std::uint64_t m, int power)
{
    BigInteger big = BigFromUint64(m);
    BigMultiplyByPowerOfFive(big, power);
    int length = BigBitLength(big);
    int from = length > 128 ? length - 128 : 0;
    U128 top = {BigBits64(big, from + 64), BigBits64(big, from)};
    return RoundToExtended(negative, top, std::int64_t{power} + from, BigLowBitsSet(big, from));
}

// m / 10^power for power > 0: 67 bits of the exact quotient by long division, and whether the
// remainder is non-zero.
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

}   // namespace

ExtendedValue ScaleDecimalExactly(bool negative, std::uint64_t m, int power)
{
    assert(m != 0 && power >= UNDERFLOW_POWER && power <= OVERFLOW_POWER);
    if (power >= 0)
        return ScaleUpExactly(negative, m, power);
    return ScaleDownExactly(negative, m, -power);
}

}   // namespace zembrik
