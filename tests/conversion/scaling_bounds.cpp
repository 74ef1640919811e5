// The exact scaling of the largest mantissa at one power, given as the argument, printed as
// significand and exponent: inside the range that the big integers are sized for it prints the
// exact result, outside it the assertion on that range stops the program. The abort that the
// assertion raises ends it with status 0, so that the test decides by the output alone: the
// assertion's message, or a result where none must come.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "conversion/big_integer.h"

using namespace zembrik;

namespace {

extern "C" void EndAfterAssertion(int)
{
    std::_Exit(0);
}

}   // namespace

int main(int argc, char** argv)
{
    std::signal(SIGABRT, EndAfterAssertion);
    if (argc != 2) {
        std::fputs("usage: scaling_bounds POWER\n", stderr);
        return 2;
    }
    ExtendedValue exact = ScaleDecimalExactly(false, 9999999999999999999u, std::atoi(argv[1]));
    std::printf("0x%016llX 2^%d\n", static_cast<unsigned long long>(exact.significand), exact.exponent);
    return 0;
}
