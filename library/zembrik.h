/* zembrik: the millisecond total of a duration given as three texts (hours, minutes, seconds),
 * to the last millisecond as the Zembrik window gives it: 0.7 s is 699 ms, 1 h 0.7 s is
 * 3600700 ms. C99 and C++; no state between calls, so every function may be called from any
 * number of threads at once. */
#ifndef ZEMBRIK_H
#define ZEMBRIK_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__) && !defined(_WIN32)
#define ZEMBRIK_API __attribute__((visibility("default")))
#else
#define ZEMBRIK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes. */
#define ZEMBRIK_OK 0               /* *total holds the total */
#define ZEMBRIK_OUT_OF_RANGE 1     /* the window shows its out-of-range line; *total unchanged */
#define ZEMBRIK_INVALID_ARGUMENT 2 /* a null pointer; *total unchanged */

/* The total in milliseconds of three NUL-terminated texts, each read as a box of the window
 * holds it: its first 254 bytes. A text that holds no number reads as 0. */
ZEMBRIK_API int zembrik_total_milliseconds(const char *hours, const char *minutes, const char *seconds,
                                           int32_t *total);

/* The same for texts given by pointer and length, not NUL-terminated (any bytes): no byte at or
 * past a length is read, a NUL byte ends a text, and each text is cut to its first 254 bytes. */
ZEMBRIK_API int zembrik_total_milliseconds_n(const char *hours, size_t hours_length, const char *minutes,
                                             size_t minutes_length, const char *seconds,
                                             size_t seconds_length, int32_t *total);

/* The double that the window reads from a box holding text (its first 254 bytes): the number at
 * its start, +0 when it holds none or when text is null. */
ZEMBRIK_API double zembrik_text_to_number(const char *text);

/* The library's version, "1.2.0". */
ZEMBRIK_API const char *zembrik_version(void);

#ifdef __cplusplus
}
#endif

#endif
