// Where the core's steps go: in place into their caller, or kept out of place as one copy.
#pragma once

// The reader, and the reciprocal's step that the total shares with it, go in place into each entry
// point even in a plain -O2 build, whose inliner would rather call them: there, scripts/bench
// counted 164 instructions for a typed text with the reader called and 141 with it in place, and
// 160 with the reciprocal's step called. Each has one call site in each entry point, but for the
// total's hours and minutes, whose rare texts share one copy out of place.
#if defined(__GNUC__)
#define ZEMBRIK_IN_PLACE [[gnu::always_inline]] inline
#define ZEMBRIK_OUT_OF_PLACE [[gnu::noinline]]
#elif defined(_MSC_VER)
#define ZEMBRIK_IN_PLACE __forceinline
#define ZEMBRIK_OUT_OF_PLACE __declspec(noinline)
#else
#define ZEMBRIK_IN_PLACE inline
#define ZEMBRIK_OUT_OF_PLACE
#endif
