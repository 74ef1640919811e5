// A C++ program that compiles the conversion core itself and links the static library beside
// it: each total comes from its own copy, and both are right.
#include <cstdint>
#include <cstdio>
#include <optional>

#include <zembrik.h>

#include "conversion/duration_conversion.h"

int main()
{
    std::int32_t total = 0;
    int result = zembrik_total_milliseconds("1", "0", "0.7", &total);
    std::optional<std::int32_t> own = zembrik::TotalMilliseconds("1", "0", "0.7");
    std::printf("%s %ld %ld %.17g\n", zembrik_status_text(result), static_cast<long>(total),
                static_cast<long>(own.value_or(-1)), zembrik::TextToNumber("0.7"));
}
