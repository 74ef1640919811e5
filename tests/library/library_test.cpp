// The library's functions as a C program calls them: a table of durations with their exact
// totals, the return codes, their names and what they leave alone, the box's 254-byte cut, NUL
// bytes, null texts and lengths, texts that end where the memory does, and the version.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "doctest/doctest.h"
#include "zembrik.h"

namespace {

// No row of the tables expects this value as a real total, so a total that still holds it after a
// call was not written.
constexpr std::int32_t UNTOUCHED = -123456789;

// The return code and the total as the call left it, UNTOUCHED included.
struct Answer {
    int result;
    std::int32_t total;
};

// Presets the total before the call, so one comparison covers both a right total and a total left
// alone.
Answer Total(const char* hours, const char* minutes, const char* seconds)
{
    Answer answer{0, UNTOUCHED};
    answer.result = zembrik_total_milliseconds(hours, minutes, seconds, &answer.total);
    return answer;
}

// Passes each string's own size, so NUL bytes inside a text reach the library, which Total cannot
// do.
Answer TotalN(const std::string& hours, const std::string& minutes, const std::string& seconds)
{
    Answer answer{0, UNTOUCHED};
    answer.result = zembrik_total_milliseconds_n(hours.data(), hours.size(), minutes.data(), minutes.size(),
                                                 seconds.data(), seconds.size(), &answer.total);
    return answer;
}

// One duration and what both functions must give for it; a row that fails carries UNTOUCHED as its
// total.
struct Case {
    const char* hours;
    const char* minutes;
    const char* seconds;
    int result;
    std::int32_t total;
};

// The total is cut toward zero, not rounded. The double 0.7 is slightly below 0.7, so 0.7 alone
// gives 699, and with a minute 60699. With an hour added, a sum kept to 64 bits, as in the
// reference, has no room for the tiny shortfall and rounds up to 3600700. Hours and minutes lose
// their fractions first: 1.9 of each is 3600000 + 60000 + 1900. INF counts as infinity only after
// a sign; bare, it has no digits and reads as 0.
const Case CASES[] = {
    {"0", "0", "0.7", ZEMBRIK_OK, 699},
    {"1", "0", "0.7", ZEMBRIK_OK, 3600700},
    {"0", "1", "0.7", ZEMBRIK_OK, 60699},
    {"596", "31", "23.647", ZEMBRIK_OK, 2147483647},
    {"596", "31", "23.648", ZEMBRIK_OUT_OF_RANGE, UNTOUCHED},
    {"-596", "-31", "-23.648", ZEMBRIK_OK, -2147483647 - 1},
    {"-1", "0", "-0.5", ZEMBRIK_OK, -3600500},
    {"600", "0", "0", ZEMBRIK_OUT_OF_RANGE, UNTOUCHED},
    {"", "", "", ZEMBRIK_OK, 0},
    {"abc", "2x", " 3", ZEMBRIK_OK, 123000},
    {"1.9", "1.9", "1.9", ZEMBRIK_OK, 3661900},
    {"1e1", "0", ".25", ZEMBRIK_OK, 36000250},
    {"INF", "0", "0", ZEMBRIK_OK, 0},
    {"+INF", "0", "0", ZEMBRIK_OUT_OF_RANGE, UNTOUCHED},
    {"0", "0", "-NAN", ZEMBRIK_OUT_OF_RANGE, UNTOUCHED},
    {"1e400", "0", "0", ZEMBRIK_OUT_OF_RANGE, UNTOUCHED},
};

// Memory whose last readable byte is the end of a page: the next page is never mapped for
// reading, so that a read past a text's end faults in every build.
struct PageEnd {
    // Must stay declared before pages, whose initialiser uses it: members are initialised in the
    // order of declaration.
    long pageSize = sysconf(_SC_PAGESIZE);
    char* pages = static_cast<char*>(mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));

    PageEnd()
    {
        // mmap reports failure with MAP_FAILED, not with a null pointer.
        REQUIRE(pages != MAP_FAILED);
        // Takes all access from the second page, so the first byte past the first page faults.
        REQUIRE(mprotect(pages + pageSize, pageSize, PROT_NONE) == 0);
    }
    ~PageEnd() { munmap(pages, 2 * pageSize); }

    // The bytes of text placed so that their last one ends the page.
    const char* Place(const std::string& text)
    {
        // The text must fit in one page. With a page of 4096 bytes, a text of 3 starts at offset
        // 4093; an empty text starts on the closed page itself, so reading even one byte of it
        // faults.
        char* start = pages + pageSize - text.size();
        std::memcpy(start, text.data(), text.size());
        return start;
    }
};

}   // namespace

TEST_CASE("the table of durations, through both functions")
{
    for (const Case& c : CASES) {
        std::string texts = std::string(c.hours) + " " + c.minutes + " " + c.seconds;
        // Has doctest print the texts when a check in this round fails.
        CAPTURE(texts);
        Answer answer = Total(c.hours, c.minutes, c.seconds);
        CHECK(answer.result == c.result);
        // For out-of-range rows this compares with UNTOUCHED, so it checks that a failing call
        // writes nothing.
        CHECK(answer.total == c.total);
        Answer answerN = TotalN(c.hours, c.minutes, c.seconds);
        CHECK(answerN.result == c.result);
        CHECK(answerN.total == c.total);
    }
}

TEST_CASE("a null pointer in any place gives ZEMBRIK_INVALID_ARGUMENT and leaves the total alone")
{
    // One variable serves all the calls, so the single check at the end covers each call that was
    // given its address.
    std::int32_t total = UNTOUCHED;
    const char* one = "1";
    CHECK(zembrik_total_milliseconds(nullptr, one, one, &total) == ZEMBRIK_INVALID_ARGUMENT);
    CHECK(zembrik_total_milliseconds(one, nullptr, one, &total) == ZEMBRIK_INVALID_ARGUMENT);
    CHECK(zembrik_total_milliseconds(one, one, nullptr, &total) == ZEMBRIK_INVALID_ARGUMENT);
    CHECK(zembrik_total_milliseconds(one, one, one, nullptr) == ZEMBRIK_INVALID_ARGUMENT);
    CHECK(zembrik_total_milliseconds_n(one, 1, one, 1, one, 1, nullptr) == ZEMBRIK_INVALID_ARGUMENT);
    // The three empty texts would be accepted by themselves; the missing place for the total is
    // what gets this call refused.
    CHECK(zembrik_total_milliseconds_n(nullptr, 0, nullptr, 0, nullptr, 0, nullptr) == ZEMBRIK_INVALID_ARGUMENT);
    CHECK(total == UNTOUCHED);
}

// Pointer and length are separate fields so that a row can pair a null pointer with any length,
// which a std::string cannot express.
struct LengthCase {
    const char* hours;
    std::size_t hoursLength;
    const char* minutes;
    std::size_t minutesLength;
    const char* seconds;
    std::size_t secondsLength;
    int result;
    std::int32_t total;
};

// A null pointer with no bytes is an empty text, as a default std::string_view, a zero-length
// SQLite blob and some empty Go strings arrive; with bytes it is refused.
const LengthCase NULL_TEXT_CASES[] = {
    {nullptr, 0, "0", 1, "0.7", 3, ZEMBRIK_OK, 699},
    {"1", 1, nullptr, 0, "0.7", 3, ZEMBRIK_OK, 3600700},
    {"1", 1, "1", 1, nullptr, 0, ZEMBRIK_OK, 3660000},
    {nullptr, 0, nullptr, 0, nullptr, 0, ZEMBRIK_OK, 0},
    {"", 0, "", 0, "", 0, ZEMBRIK_OK, 0},
    {nullptr, 1, "0", 1, "0", 1, ZEMBRIK_INVALID_ARGUMENT, UNTOUCHED},
    {"0", 1, nullptr, 5, "0", 1, ZEMBRIK_INVALID_ARGUMENT, UNTOUCHED},
    {"0", 1, "0", 1, nullptr, 255, ZEMBRIK_INVALID_ARGUMENT, UNTOUCHED},
    {nullptr, 0, nullptr, 0, nullptr, SIZE_MAX, ZEMBRIK_INVALID_ARGUMENT, UNTOUCHED},
};

TEST_CASE("_n takes a null pointer of length 0 as an empty text, and refuses one with a length")
{
    for (const LengthCase& c : NULL_TEXT_CASES) {
        CAPTURE(c.hoursLength);
        CAPTURE(c.minutesLength);
        CAPTURE(c.secondsLength);
        std::int32_t total = UNTOUCHED;
        CHECK(zembrik_total_milliseconds_n(c.hours, c.hoursLength, c.minutes, c.minutesLength, c.seconds,
                                           c.secondsLength, &total) == c.result);
        CHECK(total == c.total);
    }
}

TEST_CASE("a text is read as a box holds it: its first 254 bytes")
{
    std::string zeros253(253, '0');
    // The 7 is the text's 254th byte, kept; as its 255th it is cut off.
    CHECK(Total("0", "0", (zeros253 + "7").c_str()).total == 7000);
    CHECK(Total("0", "0", (zeros253 + "07").c_str()).total == 0);
    CHECK(TotalN("0", "0", zeros253 + "7").total == 7000);
    CHECK(TotalN("0", "0", zeros253 + "07").total == 0);
    // The hours keep their final 1, and the seconds are still 254 nines after the cut, far out of
    // range.
    CHECK(TotalN(zeros253 + "1", "0", std::string(300, '9')).result == ZEMBRIK_OUT_OF_RANGE);
    // Leading white space counts toward the 254 bytes: the 1 is the last byte that still fits.
    CHECK(TotalN(std::string(253, ' ') + "1", "0", "0").total == 3600000);
    CHECK(zembrik_text_to_number((zeros253 + "7").c_str()) == 7.0);
    CHECK(zembrik_text_to_number((zeros253 + "07").c_str()) == 0.0);
}

TEST_CASE("_n reads no further than each length, and a NUL byte ends a text")
{
    std::int32_t total = UNTOUCHED;
    // The lengths cut the texts to "1", "3" and "5.7", though more digits follow each in memory.
    CHECK(zembrik_total_milliseconds_n("12", 1, "34", 1, "5.75", 3, &total) == ZEMBRIK_OK);
    CHECK(total == 3600000 + 180000 + 5700);
    // The literals are split after \0 because "\05" would be a single octal escape. The texts read
    // as "1", empty and "0.7".
    CHECK(TotalN(std::string("1\0" "9", 3), std::string("\0" "5", 2), std::string("0.7\0" "1", 5)).total == 3600700);
    // The total still holds 3785700 from the first call, so the 0 checked next must have been
    // written by this one.
    CHECK(zembrik_total_milliseconds_n("9", 0, "9", 0, "9", 0, &total) == ZEMBRIK_OK);
    CHECK(total == 0);
    CHECK(zembrik_total_milliseconds(std::string("1\0" "9", 3).c_str(), "0", "0", &total) == ZEMBRIK_OK);
    CHECK(total == 3600000);
}

TEST_CASE("texts that end where the memory ends")
{
    PageEnd memory;
    // Every length up to past the box's limit, the text's last byte the page's last byte.
    for (std::size_t length = 0; length <= 300; ++length) {
        CAPTURE(length);
        std::string text = std::string(length, '0');
        // The only non-zero digit is the last byte, so missing it changes the total. Up to length
        // 254 each text reads as 3; from 255 on the cut drops the 3 and leaves zeros.
        if (length > 0)
            text.back() = '3';
        const char* placed = memory.Place(text);
        std::int32_t total = UNTOUCHED;
        REQUIRE(zembrik_total_milliseconds_n(placed, length, placed, length, placed, length, &total) == ZEMBRIK_OK);
        // 10983000 for the lengths from 1 to 254, and 0 for the empty and the cut texts.
        CHECK(total == (length == 0 || length > 254 ? 0 : 3 * 3600000 + 3 * 60000 + 3000));
    }
    // Without a NUL in reach, the NUL-terminated function stops at the box's 254 bytes.
    const char* unterminated = memory.Place(std::string(254, '1'));
    std::int32_t total = UNTOUCHED;
    CHECK(zembrik_total_milliseconds("0", "0", unterminated, &total) == ZEMBRIK_OUT_OF_RANGE);
    // 254 ones are about 1.1e253, while 253 of them would be about 1.1e252, so this shows that the
    // last byte was read too.
    CHECK(zembrik_text_to_number(unterminated) > 1e253);
}

TEST_CASE("zembrik_text_to_number gives the double that a box's text reads as")
{
    // The comparisons are exact on purpose: the text must give the very double that the compiler
    // makes of the same literal.
    CHECK(zembrik_text_to_number("0.7") == 0.7);
    CHECK(zembrik_text_to_number("23.647") == 23.647);
    CHECK(zembrik_text_to_number("-0.5") == -0.5);
    CHECK(zembrik_text_to_number("1e3") == 1000.0);
    CHECK(zembrik_text_to_number(".25") == 0.25);
    CHECK(zembrik_text_to_number("12abc") == 12.0);
    CHECK(zembrik_text_to_number("") == 0.0);
    CHECK(zembrik_text_to_number(nullptr) == 0.0);
    double zero = zembrik_text_to_number("x");
    CHECK(zero == 0.0);
    // -0.0 == 0.0 holds, so the check above cannot tell them apart; the sign bit can.
    CHECK_FALSE(std::signbit(zero));
}

#if ZEMBRIK_VERSION_NUMBER < 1002000
#error ZEMBRIK_VERSION_NUMBER must serve a preprocessor test
#endif

TEST_CASE("zembrik_version, ZEMBRIK_VERSION and ZEMBRIK_VERSION_NUMBER are the project's version")
{
    CHECK(std::string(zembrik_version()) == ZEMBRIK_EXPECTED_VERSION);
    CHECK(std::string(ZEMBRIK_VERSION) == ZEMBRIK_EXPECTED_VERSION);
    long major = 0, minor = 0, patch = 0;
    REQUIRE(std::sscanf(ZEMBRIK_EXPECTED_VERSION, "%ld.%ld.%ld", &major, &minor, &patch) == 3);
    // Three decimal places each for minor and patch: 1.2.0 becomes 1002000, the bound in the
    // preprocessor test above.
    CHECK(ZEMBRIK_VERSION_NUMBER == major * 1000000 + minor * 1000 + patch);
}

TEST_CASE("zembrik_status_text names each return code")
{
    CHECK(std::string(zembrik_status_text(ZEMBRIK_OK)) == "ok");
    CHECK(std::string(zembrik_status_text(ZEMBRIK_OUT_OF_RANGE)) == "out of range");
    CHECK(std::string(zembrik_status_text(ZEMBRIK_INVALID_ARGUMENT)) == "invalid argument");
    // A value that is no known code still gets a text, on either side of the defined ones.
    CHECK(std::string(zembrik_status_text(3)) == "unknown status");
    CHECK(std::string(zembrik_status_text(-1)) == "unknown status");
}
