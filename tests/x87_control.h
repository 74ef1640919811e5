// Setting the x87 control word, so that tests can show that the core does not depend on it.
// Windows x64 starts threads at 53-bit precision (0x27F); Linux and Wine start at 64-bit (0x37F).
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define ZEMBRIK_HAS_X87 1
inline std::uint16_t GetX87ControlWord()
{
    std::uint16_t word;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}
inline void SetX87ControlWord(std::uint16_t word)
{
    __asm__ __volatile__("fldcw %0" : : "m"(word));
}
#else
#define ZEMBRIK_HAS_X87 0
#endif

constexpr std::uint16_t X87_PRECISION_53 = 0x27F;
constexpr std::uint16_t X87_PRECISION_64 = 0x37F;
