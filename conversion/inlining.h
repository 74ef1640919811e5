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

// A rare path (powers of ten beyond 10^±27, the working, a batch's start, the messages of failed
// lines, the command's call and help): where the build asks for it (ZEMBRIK_SMALL_RARE_PATHS, the
// WebAssembly module, whose bytes every load of the page carries), kept out of its callers and
// built for size, so that the common path alone is built for speed; elsewhere a function as any.
#if defined(ZEMBRIK_SMALL_RARE_PATHS) && defined(__clang__)
#define ZEMBRIK_RARE [[gnu::cold, clang::minsize]]
#else
#define ZEMBRIK_RARE
#endif

// One copy of a loop that several callers share: gcc would make a second for a caller whose
// arguments it knows (zembrik-cli's one-thread batch, at a fixed address), and the functions that
// the loop alone calls, having two callers, would no longer go in place (over a five-column table
// with --append, 5 % more instructions a row under callgrind).
#if defined(__GNUC__) && !defined(__clang__)
#define ZEMBRIK_ONE_COPY [[gnu::noclone]]
#else
#define ZEMBRIK_ONE_COPY
#endif
