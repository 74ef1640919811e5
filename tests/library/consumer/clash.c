/* A C program linked with the static library that has tables of its own by the names that the
 * core uses inside, plain and as the core's namespace spells them to the linker: it links, and
 * the library's answers stay its own. */
#include <stdint.h>
#include <stdio.h>

#include <zembrik.h>

const uint64_t SMALL_POWERS_OF_FIVE[28] = {7};
const uint64_t _ZN7zembrik20SMALL_POWERS_OF_FIVEE[28] = {8};

int main(void)
{
    int32_t total = 0;
    int result = zembrik_total_milliseconds("1", "0", "0.7", &total);
    printf("%s %ld %.17g\n", zembrik_status_text(result), (long)total, zembrik_text_to_number("0.7"));
    printf("%ld %ld\n", (long)SMALL_POWERS_OF_FIVE[0], (long)_ZN7zembrik20SMALL_POWERS_OF_FIVEE[0]);
    return 0;
}
