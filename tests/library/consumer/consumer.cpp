// A C++ program as a user of the library writes it: a few known totals, one a line.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include <zembrik.h>

int main()
{
    // The views carry their lengths, so each text goes to the _n function as pointer and size,
    // with no strlen and no reliance on a NUL.
    constexpr std::string_view durations[][3] = {
        {"0", "0", "0.7"}, {"1", "0", "0.7"}, {"0", "1", "0.7"}, {"596", "31", "23.647"}, {"600", "0", "0"},
    };
    std::printf("%s\n", zembrik_version());
    for (const auto& d : durations) {
        std::int32_t total = 0;
        // The total is printed in the ZEMBRIK_OK case alone; the other two print a word in its
        // place, so each duration still gives exactly one line.
        switch (zembrik_total_milliseconds_n(d[0].data(), d[0].size(), d[1].data(), d[1].size(), d[2].data(),
                                             d[2].size(), &total)) {
        case ZEMBRIK_OK:
            std::printf("%ld\n", static_cast<long>(total));
            break;
        case ZEMBRIK_OUT_OF_RANGE:
            std::printf("out-of-range\n");
            break;
        default:
            std::printf("error\n");
        }
    }
    std::printf("%.17g\n", zembrik_text_to_number("0.7"));
    // The cast makes the argument fit %ld whatever integer type the macro's value has.
    std::printf("%s %ld %s\n", ZEMBRIK_VERSION, static_cast<long>(ZEMBRIK_VERSION_NUMBER),
                zembrik_status_text(ZEMBRIK_OUT_OF_RANGE));
}
