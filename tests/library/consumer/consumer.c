/* A C program as a user of the library writes it: a few known totals, one a line. */
#include <stdio.h>
#include <string.h>

#include <zembrik.h>

/* The fourth row lands exactly on the 32-bit limit: 2145600000 + 1860000 + 23647 is 2147483647.
   The last row, 600 hours, is 2160000000 and so must come out as out-of-range. */
static const char *const DURATIONS[][3] = {
    {"0", "0", "0.7"}, {"1", "0", "0.7"}, {"0", "1", "0.7"}, {"596", "31", "23.647"}, {"600", "0", "0"},
};

int main(void)
{
    size_t i;
    printf("%s\n", zembrik_version());
    for (i = 0; i < sizeof DURATIONS / sizeof DURATIONS[0]; ++i) {
        const char *const *d = DURATIONS[i];
        /* Both totals start at the same -1, so the comparison below also shows a difference when
           just one of the functions writes a total on failure. */
        int32_t total = -1, total_n = -1;
        int result = zembrik_total_milliseconds(d[0], d[1], d[2], &total);
        int result_n = zembrik_total_milliseconds_n(d[0], strlen(d[0]), d[1], strlen(d[1]), d[2], strlen(d[2]), &total_n);
        if (result != result_n || total != total_n) {
            printf("the two functions differ on %s %s %s\n", d[0], d[1], d[2]);
            return 1;
        }
        /* The total is printed as a number for ZEMBRIK_OK alone. */
        if (result == ZEMBRIK_OK)
            printf("%ld\n", (long)total);
        else if (result == ZEMBRIK_OUT_OF_RANGE)
            printf("out-of-range\n");
        else
            printf("error %d\n", result);
    }
    printf("%.17g\n", zembrik_text_to_number("0.7"));
    printf("%s %ld %s\n", ZEMBRIK_VERSION, (long)ZEMBRIK_VERSION_NUMBER, zembrik_status_text(ZEMBRIK_OUT_OF_RANGE));
    return 0;
}
