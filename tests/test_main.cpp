// The tests' entry point. "--x87-precision=53" first sets the x87 unit to 53-bit precision,
// as Windows x64 starts it, so that the same tests show that the results do not change.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <cstdio>
#include <cstring>

#include "x87_control.h"

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--x87-precision=53") == 0) {
#if ZEMBRIK_HAS_X87
            SetX87ControlWord(X87_PRECISION_53);
            std::printf("x87 control word set to 0x%X\n", GetX87ControlWord());
#else
            std::printf("no x87 unit: --x87-precision=53 ignored\n");
#endif
        }
    }
    doctest::Context context;
    context.applyCommandLine(argc, argv);
    return context.run();
}
