// A C++ program linked with the static library that has functions of its own by the names that
// the core uses inside, in the global namespace and in the core's own: the library's answers
// stay its own, and the program's its.
#include <cstdint>
#include <cstdio>
#include <optional>

#include <zembrik.h>

double TextToNumber(const char*)
{
    return 42;
}

std::optional<std::int32_t> TotalMilliseconds(const char*, const char*, const char*)
{
    return 7;
}

namespace zembrik {

double TextToNumber(const char*)
{
    return 43;
}

std::optional<std::int32_t> TotalMilliseconds(const char*, const char*, const char*)
{
    return 8;
}

}   // namespace zembrik

int main()
{
    std::int32_t total = 0;
    int result = zembrik_total_milliseconds("1", "0", "0.7", &total);
    std::printf("%s %ld %.17g\n", zembrik_status_text(result), static_cast<long>(total), zembrik_text_to_number("0.7"));
    std::printf("%g %ld %g %ld\n", TextToNumber("0.7"), static_cast<long>(*TotalMilliseconds("1", "0", "0.7")),
                zembrik::TextToNumber("0.7"), static_cast<long>(*zembrik::TotalMilliseconds("1", "0", "0.7")));
}
