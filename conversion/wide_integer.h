// 128-bit unsigned integers as two 64-bit halves. Only the 64 × 64 multiplication differs
// between the compiler's native 128-bit type and the portable form (ZEMBRIK_PORTABLE_U128, and
// every compiler without the type); everything else works on the halves, so both forms share it.
#pragma once

#include <cstdint>

namespace zembrik {

struct U128 {
    std::uint64_t hi;
    std::uint64_t lo;
};

#if defined(__SIZEOF_INT128__) && !defined(ZEMBRIK_PORTABLE_U128)

inline U128 Multiply64(std::uint64_t a, std::uint64_t b)
{
    unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
}

#else

inline U128 Multiply64(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t aLow = a & 0xFFFFFFFF, aHigh = a >> 32;
    std::uint64_t bLow = b & 0xFFFFFFFF, bHigh = b >> 32;
    std::uint64_t lowLow = aLow * bLow;
    std::uint64_t highLow = aHigh * bLow;
    std::uint64_t lowHigh = aLow * bHigh;
    std::uint64_t highHigh = aHigh * bHigh;
    // The middle column: each term is below 2^32, so their sum stays far below 2^64.
    std::uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFF) + (lowHigh & 0xFFFFFFFF);
    return {highHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & 0xFFFFFFFF)};
}

#endif

inline U128 ShiftLeft(U128 x, int n)   // 0 <= n < 128
{
    if (n == 0)
        return x;
    if (n >= 64)
        return {x.lo << (n - 64), 0};
    return {(x.hi << n) | (x.lo >> (64 - n)), x.lo << n};
}

inline U128 Add(U128 a, U128 b)
{
    std::uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo), lo};
}

}   // namespace zembrik
