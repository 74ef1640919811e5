// Time per call of TextToNumber against std::from_chars and strtod, and of TotalMilliseconds
// against the same total from a plain hardware reading and long double. Each iteration goes once through a corpus;
// the per_call counter is the time of one call.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "conversion/duration_conversion.h"
#include "corpus.h"

using namespace zembrik;

namespace {

// Turns the corpus size into time per call; a benchmark calls it once, after its loop, with the
// number of calls that one pass makes.
void CountCalls(benchmark::State& state, std::size_t callsPerIteration)
{
    // The rate flag multiplies the value by the iterations and divides by the elapsed time, and
    // the inversion makes seconds per call of it: 100 calls in each of 1000 iterations taking 1 ms
    // in all give 10 ns.
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(callsPerIteration),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_TextToNumber(benchmark::State& state, std::span<const char* const> texts)
{
    // DoNotOptimize makes each result count as used; without it the compiler could drop a call
    // whose value goes nowhere.
    for (auto _ : state)
        for (const char* text : texts)
            benchmark::DoNotOptimize(TextToNumber(text));
    CountCalls(state, texts.size());
}

// from_chars takes the text's end: the lengths are measured before the clock starts, which is
// the best case for it.
void BM_FromChars(benchmark::State& state, std::span<const char* const> texts)
{
    std::vector<std::string_view> views(texts.begin(), texts.end());
    for (auto _ : state)
        for (std::string_view view : views) {
            double value;
            std::from_chars(view.data(), view.data() + view.size(), value);
            benchmark::DoNotOptimize(value);
        }
    CountCalls(state, texts.size());
}

// Like TextToNumber, strtod gets only a pointer, so finding the text's end is part of its time, as
// it is not for from_chars.
void BM_Strtod(benchmark::State& state, std::span<const char* const> texts)
{
    for (auto _ : state)
        for (const char* text : texts)
            benchmark::DoNotOptimize(std::strtod(text, nullptr));
    CountCalls(state, texts.size());
}

void BM_TotalMilliseconds(benchmark::State& state, std::span<const DurationTexts> durations)
{
    for (auto _ : state)
        for (const DurationTexts& d : durations)
            benchmark::DoNotOptimize(TotalMilliseconds(d.hours, d.minutes, d.seconds));
    // One call reads three texts, so per_call here is the time of a whole duration and does not
    // compare with that of a single text.
    CountCalls(state, durations.size());
}

// Keeps the same loop as BM_TotalMilliseconds, so that the two differ only in the function called;
// the check in conversion_instructions compares their totals over the same three corpora.
void BM_HardwareTotal(benchmark::State& state, std::span<const DurationTexts> durations)
{
    for (auto _ : state)
        for (const DurationTexts& d : durations)
            benchmark::DoNotOptimize(HardwareTotalMilliseconds(d.hours, d.minutes, d.seconds));
    CountCalls(state, durations.size());
}

}   // namespace

BENCHMARK_CAPTURE(BM_TextToNumber, typed, TYPED_TEXTS);
BENCHMARK_CAPTURE(BM_FromChars, typed, TYPED_TEXTS);
BENCHMARK_CAPTURE(BM_Strtod, typed, TYPED_TEXTS);
BENCHMARK_CAPTURE(BM_TextToNumber, long, LONG_TEXTS);
BENCHMARK_CAPTURE(BM_FromChars, long, LONG_TEXTS);
BENCHMARK_CAPTURE(BM_Strtod, long, LONG_TEXTS);
BENCHMARK_CAPTURE(BM_TotalMilliseconds, durations, DURATIONS);
BENCHMARK_CAPTURE(BM_HardwareTotal, durations, DURATIONS);
// The macro evaluates its last argument when the benchmark runs, before the timed loop, so what
// Generated() does stays out of the time.
BENCHMARK_CAPTURE(BM_TextToNumber, typed_generated, Generated().typedTexts);
BENCHMARK_CAPTURE(BM_FromChars, typed_generated, Generated().typedTexts);
BENCHMARK_CAPTURE(BM_TextToNumber, long_generated, Generated().longTexts);
BENCHMARK_CAPTURE(BM_FromChars, long_generated, Generated().longTexts);
BENCHMARK_CAPTURE(BM_TotalMilliseconds, durations_generated, Generated().durations);
BENCHMARK_CAPTURE(BM_HardwareTotal, durations_generated, Generated().durations);
BENCHMARK_CAPTURE(BM_TextToNumber, typed_held_out, HeldOut().typedTexts);
BENCHMARK_CAPTURE(BM_FromChars, typed_held_out, HeldOut().typedTexts);
BENCHMARK_CAPTURE(BM_TextToNumber, long_held_out, HeldOut().longTexts);
BENCHMARK_CAPTURE(BM_FromChars, long_held_out, HeldOut().longTexts);
BENCHMARK_CAPTURE(BM_TotalMilliseconds, durations_held_out, HeldOut().durations);
BENCHMARK_CAPTURE(BM_HardwareTotal, durations_held_out, HeldOut().durations);

// Each name is the function, a slash and the label, so --benchmark_filter=held_out runs just the
// six above.
BENCHMARK_MAIN();
