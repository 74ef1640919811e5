// The working of a total and the box texts for a total: exact cases, and every total near zero,
// both ends and random totals, each checked through TotalMilliseconds.
#include <doctest/doctest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "conversion/duration_conversion.h"
#include "conversion/total_working.h"

using namespace zembrik;

namespace {

struct Binary {
    bool negative;
    std::uint64_t significand;   // normalized, as the extended format holds it
    std::int32_t exponent;
};

bool Holds(const ExtendedValue& x, Binary expected)
{
    return x.kind == ExtendedValue::Kind::Finite && x.negative == expected.negative &&
           x.significand == expected.significand && x.exponent == expected.exponent;
}

}   // namespace

TEST_CASE("the working of 0.7 s and of 1 h 0.7 s, step by step")
{
    // 0.7 is 0x3FE6666666666666: significand 0x16666666666666 × 2^-53, normalized by 11 bits.
    const Binary pointSeven = {false, 0xB333333333333000, -64};
    // × 1000 = 0x57D9999999999BE70 × 2^-53 = 699.99999999999995559..., 63 bits: exact.
    const Binary product = {false, 0xAEFFFFFFFFFFFCE0, -54};
    TotalSteps steps = TotalMillisecondsSteps("0", "0", "0.7");
    CHECK(Holds(steps.seconds.number, pointSeven));
    CHECK(steps.seconds.length == 3);
    CHECK(Holds(steps.product, product));
    REQUIRE(steps.sum.has_value());
    CHECK(Holds(*steps.sum, product));   // no base: the sum is the product
    CHECK(steps.total == 699);

    steps = TotalMillisecondsSteps("1", "0", "0.7");
    CHECK(steps.wholeHours == 1);
    CHECK(steps.wholeMinutes == 0);
    CHECK(Holds(steps.product, product));
    REQUIRE(steps.sum.has_value());
    // 3600699.99999999999995559... needs more than 64 bits; it rounds up to 3600700 = 0x36F13C.
    CHECK(Holds(*steps.sum, {false, 0xDBC4F00000000000, -42}));
    CHECK(steps.total == 3600700);

    steps = TotalMillisecondsSteps("0", "1", "0.7");
    REQUIRE(steps.sum.has_value());
    // 60699.99999999999995559... in 69 bits: rounded to 64 it stays below 60700 (0xED1C × 2^0).
    CHECK(Holds(*steps.sum, {false, 0xED1BFFFFFFFFFFF4, -48}));
    CHECK(steps.total == 60699);
}

TEST_CASE("what the reading took from each text")
{
    struct Case {
        const char* text;
        std::size_t length;
        const char* why;
    };
    const Case cases[] = {
        {"0.7", 3, "all of it"},
        {"0,7", 1, "a comma is not a point"},
        {"\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x97", 0, "full-width digits: no number"},
        {"  12abc", 4, "white space, then the digits"},
        {"1:00:00.7", 1, "the hours before the first colon"},
        {"0.7\xE7\xA7\x92", 3, "a unit after the number"},
        {"+INF", 4, "an infinity"},
        {"inf", 0, "lower case: no number"},
        {"1e", 2, "the exponent letter without digits"},
        {"1e-", 3, "and its sign"},
        {"-", 0, "a lone sign"},
        {"", 0, "the empty text"},
        {".5.5", 2, "one point"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.why);
        TotalSteps steps = TotalMillisecondsSteps(c.text, "0", c.text);
        CHECK(steps.hours.length == c.length);
        CHECK(steps.seconds.length == c.length);
    }
    // Hours beyond the range: no whole units, no sum, no total; the product is still there.
    TotalSteps steps = TotalMillisecondsSteps("1e10", "0", "0.5");
    CHECK_FALSE(steps.wholeHours.has_value());
    CHECK_FALSE(steps.sum.has_value());
    CHECK_FALSE(steps.total.has_value());
    CHECK(Holds(steps.product, {false, 0xFA00000000000000, -55}));   // 500
    steps = TotalMillisecondsSteps("0", "1.9", "-1e-20");
    CHECK(steps.wholeMinutes == 1);
    CHECK(steps.total == 60000);   // 60000 - 10^-17 rounds to 60000 in 64 bits
}

namespace {

// The seconds text as a whole number of 10^-7 s, and its count of decimals; false where it is not
// a plain decimal of at most seven.
bool ParseSeconds(const char* text, bool* negative, std::uint64_t* scaled, int* decimals)
{
    *negative = *text == '-';
    text += *negative;
    std::uint64_t value = 0;
    int count = -1;
    for (; *text; ++text) {
        if (*text == '.' && count < 0) {
            count = 0;
            continue;
        }
        if (*text < '0' || *text > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(*text - '0');
        count += count >= 0;
    }
    *decimals = count < 0 ? 0 : count;
    if (*decimals > 7)
        return false;
    for (int i = *decimals; i < 7; ++i)
        value *= 10;
    *scaled = value;   // in units of 10^-7 s
    return true;
}

// Writes magnitude (units of 10^-7 s) with the given decimals, which drop only zeros.
std::string SecondsTextOf(bool negative, std::uint64_t magnitude, int decimals)
{
    std::uint64_t unit = 1;
    for (int i = decimals; i < 7; ++i)
        unit *= 10;
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000000);
    if (decimals > 0) {
        std::string fraction = std::to_string(magnitude % 10000000 / unit);
        while (static_cast<int>(fraction.size()) < decimals)
            fraction = "0" + fraction;
        text += "." + fraction;
    }
    return text;
}

// Checks the box texts of one total; returns the decimals of its seconds, or -1 where it fails.
int CheckTotal(std::int32_t total)
{
    BoxTexts texts = BoxTextsForTotal(total);
    if (TotalMilliseconds(texts.hours, texts.minutes, texts.seconds) != total)
        return -1;
    bool negative = false;
    std::uint64_t scaled = 0;
    int decimals = 0;
    if (!ParseSeconds(texts.seconds, &negative, &scaled, &decimals))
        return -1;
    std::int64_t magnitude = total < 0 ? -std::int64_t{total} : total;
    std::int64_t hours = magnitude / 3600000, minutes = magnitude / 60000 % 60, rest = magnitude % 60000;
    std::string sign = total < 0 ? "-" : "";
    if (texts.hours != (hours ? sign : "") + std::to_string(hours) ||
        texts.minutes != (minutes ? sign : "") + std::to_string(minutes))
        return -1;
    char clock[32];
    std::snprintf(clock, sizeof clock, "%s%lld:%02lld:%02lld.%03lld", sign.c_str(), static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(rest / 1000),
                  static_cast<long long>(rest % 1000));
    if (std::strcmp(texts.clock, clock) != 0)
        return -1;
    // The seconds lie in [rest, rest + 1) ms, away from zero for a negative total, with the sign of the total.
    std::uint64_t low = static_cast<std::uint64_t>(rest) * 10000;
    if ((negative != (total < 0 && scaled != 0)) || scaled < low || scaled >= low + 10000)
        return -1;
    // No text in that interval with fewer decimals, and none with as many that is smaller, gives the total.
    for (int fewer = 0; fewer <= decimals; ++fewer) {
        std::uint64_t step = 1;
        for (int i = fewer; i < 7; ++i)
            step *= 10;
        for (std::uint64_t candidate = (low + step - 1) / step * step; candidate < low + 10000; candidate += step) {
            if (fewer == decimals && candidate >= scaled)
                break;
            std::string text = SecondsTextOf(total < 0 && candidate != 0, candidate, fewer);
            if (TotalMilliseconds(texts.hours, texts.minutes, text.c_str()) == total)
                return -1;
        }
    }
    return decimals;
}

}   // namespace

TEST_CASE("box texts for a total: exact cases")
{
    struct Case {
        std::int32_t total;
        const char* hours;
        const char* minutes;
        const char* seconds;
        const char* clock;
    };
    const Case cases[] = {
        {0, "0", "0", "0", "0:00:00.000"},
        {699, "0", "0", "0.6991", "0:00:00.699"},        // 0.699 s gives 698, as 0.7 s gives 699
        {700, "0", "0", "0.7001", "0:00:00.700"},        // 0.701 would read as 701 ms to a person
        {3600700, "1", "0", "0.7", "1:00:00.700"},       // with an hour the sum rounds up
        {60700, "0", "1", "0.7001", "0:01:00.700"},      // with a minute it stays below
        {-3600500, "-1", "0", "-0.5", "-1:00:00.500"},
        {-700, "0", "0", "-0.7001", "-0:00:00.700"},
        {2147483647, "596", "31", "23.647", "596:31:23.647"},
        {-2147483647 - 1, "-596", "-31", "-23.648", "-596:31:23.648"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.total);
        BoxTexts texts = BoxTextsForTotal(c.total);
        CHECK(std::string(texts.hours) == c.hours);
        CHECK(std::string(texts.minutes) == c.minutes);
        CHECK(std::string(texts.seconds) == c.seconds);
        CHECK(std::string(texts.clock) == c.clock);
        CHECK(CheckTotal(c.total) >= 0);
    }
}

TEST_CASE("box texts for every total from -100,000 to 100,000, both ends and 100,000 random ones")
{
    long failures = 0, fourDecimals = 0, checked = 0;
    auto check = [&](std::int32_t total) {
        int decimals = CheckTotal(total);
        if (decimals < 0 && ++failures <= 10)
            std::printf("    %ld: %s %s %s\n", static_cast<long>(total), BoxTextsForTotal(total).hours,
                        BoxTextsForTotal(total).minutes, BoxTextsForTotal(total).seconds);
        fourDecimals += decimals == 4;
        ++checked;
    };
    for (std::int32_t total = -100000; total <= 100000; ++total)
        check(total);
    for (std::int32_t end : {INT32_MIN, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX})
        check(end);
    std::mt19937 random(0x7E47F02);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 100000; ++i)
        check(any(random));
    std::printf("box texts: %ld totals, %ld with seconds of four decimals, %ld failed\n", checked, fourDecimals, failures);
    CHECK(failures == 0);
}
