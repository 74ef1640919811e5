// The answers to a batch's lines: the bytes of each answer and message for a table of lines, and
// the decimal writers against std::to_chars over every total near the ends of its lengths and a
// generated spread of the rest.
#include <doctest/doctest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "batch/line_answers.h"

namespace {

std::string Reference(std::int64_t value)
{
    char text[24];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Written(std::int32_t total)
{
    char out[LINE_ANSWER_ROOM];
    return std::string(out, WriteTotal(total, out));
}

// The first total that is written otherwise than std::to_chars writes it, with both texts, or
// nothing: millions are compared without an assertion each, which stays quick in a debug build.
struct FirstWrong {
    std::string found;

    void Compare(std::int64_t total)
    {
        std::string written = Written(static_cast<std::int32_t>(total));
        if (found.empty() && written != Reference(total))
            found = Reference(total) + " written as " + written;
    }
};

struct AnswerCase {
    LineFields line;
    const char* answer;
    bool failed;
    const char* message;
};

const AnswerCase ANSWER_CASES[] = {
    {{1, false, 3, {"1", "0", "0.7"}}, "3600700", false, ""},
    {{2, false, 3, {"0", "0", "0.7"}}, "699", false, ""},
    {{3, false, 3, {"-1", "0", "-0.5"}}, "-3600500", false, ""},
    {{4, false, 3, {"-596", "-31", "-23.648"}}, "-2147483648", false, ""},
    {{5, false, 3, {"600", "0", "0"}}, "out-of-range", true, ""},
    {{6, true, 0, {}}, "", false, ""},
    {{7, false, 1, {"1"}}, "invalid", true, "line 7: 1 field, expected 3"},
    {{8, false, 2, {"1", "0"}}, "invalid", true, "line 8: 2 fields, expected 3"},
    {{12345678901234567890u, false, 40, {"a", "b", "c"}}, "invalid", true,
     "line 12345678901234567890: 40 fields, expected 3"},
    {{std::numeric_limits<std::uint64_t>::max(), false, std::numeric_limits<std::uint64_t>::max(), {"", "", ""}},
     "invalid", true, "line 18446744073709551615: 18446744073709551615 fields, expected 3"},
};

}   // namespace

TEST_CASE("each line's answer and message")
{
    for (const AnswerCase& c : ANSWER_CASES) {
        CAPTURE(c.line.number);
        char out[LINE_ANSWER_ROOM];
        bool failed = false;
        CHECK(std::string(out, WriteLineAnswer(c.line, out, failed)) == c.answer);
        CHECK(failed == c.failed);
        char said[LINE_MESSAGE_ROOM];
        std::size_t length = WriteLineMessage(c.line, said);
        CHECK(length <= LINE_MESSAGE_ROOM);
        CHECK(std::string(said, length) == c.message);
    }
}

TEST_CASE("a total in decimal, as std::to_chars writes it")
{
    FirstWrong wrong;
    // Every total within 10^6 of zero, around each power of ten and at both ends.
    for (std::int64_t total = -1000000; total <= 1000000; ++total)
        wrong.Compare(total);
    for (std::int64_t power = 10; power <= 1000000000; power *= 10) {
        for (std::int64_t near = power - 3; near <= power + 3; ++near) {
            wrong.Compare(near);
            wrong.Compare(-near);
        }
    }
    for (std::int64_t total : {2147483647LL, 2147483646LL, -2147483647LL, -2147483648LL, 2099999999LL, 2100000000LL})
        wrong.Compare(total);
    // A spread of ten million others, every bit pattern alike likely (a 64-bit LCG's top bits).
    std::uint64_t state = 0x5A454D4252494B;
    for (int i = 0; i < 10000000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        wrong.Compare(static_cast<std::int32_t>(static_cast<std::uint32_t>(state >> 32)));
    }
    CHECK(wrong.found == "");
}

TEST_CASE("a count in decimal")
{
    for (std::uint64_t count : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{9}, std::uint64_t{10},
                                std::uint64_t{5000000}, std::numeric_limits<std::uint64_t>::max()}) {
        char out[20];
        char text[24];
        CHECK(std::string(out, WriteCount(count, out)) ==
              std::string(text, std::to_chars(text, text + sizeof text, count).ptr));
    }
}
