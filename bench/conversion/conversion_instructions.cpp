// One function over one corpus, many times, for counting instructions under callgrind:
//   valgrind --tool=callgrind --toggle-collect='*MeasuredRuns*' conversion_instructions FUNCTION CORPUS
// Only the instructions inside MeasuredRuns are counted; divided by the calls that this program
// prints, they give the instructions per call, the loop's few included. scripts/bench does this.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/duration_conversion.h"
#include "corpus.h"

using namespace zembrik;

namespace {

constexpr int RUNS = 1000;

volatile double DoubleSink;
volatile bool TotalSink;

struct Text {
    const char* text;
    std::string_view view;   // for from_chars, measured beforehand
};

void CallTextToNumber(const Text& t)
{
    DoubleSink = TextToNumber(t.text);
}

void CallFromChars(const Text& t)
{
    double value = 0;
    std::from_chars(t.view.data(), t.view.data() + t.view.size(), value);
    DoubleSink = value;
}

void CallStrtod(const Text& t)
{
    DoubleSink = std::strtod(t.text, nullptr);
}

void CallTotalMilliseconds(const DurationTexts& d)
{
    TotalSink = TotalMilliseconds(d.hours, d.minutes, d.seconds).has_value();
}

void CallHardwareTotal(const DurationTexts& d)
{
    TotalSink = HardwareTotalMilliseconds(d.hours, d.minutes, d.seconds).has_value();
}

template <typename Input>
[[gnu::noinline]] void MeasuredRuns(void (*call)(const Input&), const std::vector<Input>& inputs)
{
    for (int run = 0; run < RUNS; ++run)
        for (const Input& input : inputs)
            call(input);
}

// A first pass outside the count binds the library calls and warms whatever they set up once.
template <typename Input>
long Measure(void (*call)(const Input&), const std::vector<Input>& inputs)
{
    for (const Input& input : inputs)
        call(input);
    MeasuredRuns(call, inputs);
    return static_cast<long>(RUNS * inputs.size());
}

std::vector<Text> Texts(std::span<const char* const> texts)
{
    std::vector<Text> result;
    for (const char* text : texts)
        result.push_back({text, text});
    return result;
}

struct TextFunction {
    const char* name;
    void (*call)(const Text&);
};

const TextFunction TEXT_FUNCTIONS[] = {
    {"text_to_number", CallTextToNumber}, {"from_chars", CallFromChars}, {"strtod", CallStrtod}};

// A yardstick that computed other totals would measure other work. Run natively: valgrind
// gives the x87 unit's long double only 64 bits of double.
int CheckHardwareTotals()
{
    std::vector<DurationTexts> all(DURATIONS.begin(), DURATIONS.end());
    all.insert(all.end(), Generated().durations.begin(), Generated().durations.end());
    all.insert(all.end(), HeldOut().durations.begin(), HeldOut().durations.end());
    for (const DurationTexts& d : all)
        if (TotalMilliseconds(d.hours, d.minutes, d.seconds) !=
            HardwareTotalMilliseconds(d.hours, d.minutes, d.seconds)) {
            std::fprintf(stderr, "the hardware total differs for %s h %s min %s s\n", d.hours,
                         d.minutes, d.seconds);
            return 1;
        }
    std::puts("the hardware totals equal the core's");
    return 0;
}

}   // namespace

int main(int argc, char** argv)
{
    const char* usage = "usage: conversion_instructions text_to_number|from_chars|strtod typed|long[-generated|-held-out]\n"
                        "       conversion_instructions total_milliseconds|hardware_total durations[-generated|-held-out]\n"
                        "       conversion_instructions check durations\n";
    if (argc != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string_view function = argv[1], corpus = argv[2];
    long calls = -1;
    if (corpus == "durations" && function == "check")
        return CheckHardwareTotals();
    // A corpus by its name: the hand-picked one, or "-generated" or "-held-out" after its kind.
    auto generated = [&](std::string_view kind) -> const GeneratedCorpus* {
        if (corpus == std::string(kind) + "-generated")
            return &Generated();
        if (corpus == std::string(kind) + "-held-out")
            return &HeldOut();
        return nullptr;
    };
    if (corpus == "durations" || generated("durations")) {
        std::span<const DurationTexts> source = corpus == "durations" ? DURATIONS : generated("durations")->durations;
        std::vector<DurationTexts> durations(source.begin(), source.end());
        if (function == "total_milliseconds")
            calls = Measure(CallTotalMilliseconds, durations);
        else if (function == "hardware_total")
            calls = Measure(CallHardwareTotal, durations);
    } else if (corpus == "typed" || corpus == "long" || generated("typed") || generated("long")) {
        std::span<const char* const> source = corpus == "typed"     ? TYPED_TEXTS
                                              : corpus == "long"    ? LONG_TEXTS
                                              : generated("typed") ? generated("typed")->typedTexts
                                                                    : generated("long")->longTexts;
        std::vector<Text> texts = Texts(source);
        for (const TextFunction& f : TEXT_FUNCTIONS)
            if (function == f.name)
                calls = Measure(f.call, texts);
    }
    if (calls < 0) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::printf("calls %ld\n", calls);
    return 0;
}
