// Generated inputs and the report of disagreements, shared by the differential tests of the
// conversion core and its fuzz targets. Header-only and free of MPFR, so that the long double
// test can use it in every x86 build, the Windows cross build included.
#pragma once

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "reference/decimal_reading.h"

// SplitMix64: a fixed sequence for a seed, the same with every toolchain (the distributions of
// <random> are not), and cheap even in unoptimized builds.
struct InputRandom {
    std::uint64_t state;

    explicit InputRandom(std::uint64_t seed) : state(seed) {}
    std::uint64_t operator()()
    {
        std::uint64_t z = state += 0x9E3779B97F4A7C15;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }
};

inline std::uint64_t Below(InputRandom& random, std::uint64_t n)   // n far below 2^64: no bias to speak of
{
    return random() % n;
}

inline std::int64_t Between(InputRandom& random, std::int64_t low, std::int64_t high)
{
    return low + static_cast<std::int64_t>(Below(random, static_cast<std::uint64_t>(high - low) + 1));
}

inline bool OneIn(InputRandom& random, std::uint64_t n)
{
    return Below(random, n) == 0;
}

template <typename T, std::size_t N>
const T& Pick(InputRandom& random, const T (&table)[N])
{
    return table[Below(random, N)];
}

// How many inputs a differential test checks: `standard`, unless ZEMBRIK_DIFFERENTIAL_DIVISOR
// asks for fewer in a build that runs too slowly for them.
inline long InputCount(long standard)
{
    const char* divisor = std::getenv("ZEMBRIK_DIFFERENTIAL_DIVISOR");
    long d = divisor ? std::atol(divisor) : 1;
    return d > 1 ? standard / d : standard;
}

// True when the value truncated toward zero lies in the int32 range; false for NaN and infinities.
inline bool DoubleTruncatesIntoInt32(double value)
{
    return value > -2147483649.0 && value < 2147483648.0;
}

// ---------------------------------------------------------------------------------------------
// Texts with what they read as.

struct GeneratedText {
    std::string text;
    DecimalReading reading;
};

// `count` digits, the first not 0. Runs of nines and of zeros are favoured: they sit next to the
// carries of the cut and of the roundings.
inline std::string RandomDigits(InputRandom& random, int count)
{
    std::string digits(static_cast<std::size_t>(count), '0');
    auto style = Below(random, 8);   // 0: mostly nines, 1: mostly zeros, else any digits
    std::uint64_t bits = 0;
    for (int i = 0; i < count; ++i) {
        if (i % 9 == 0)
            bits = random();   // 9 digits and 9 choices of style from one draw
        auto digit = bits % 10;
        bits /= 10;
        bool styled = style < 2 && bits % 6 != 0;
        bits /= 6;
        digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + (styled ? (style == 0 ? 9 : 0) : digit));
    }
    if (digits[0] == '0')
        digits[0] = static_cast<char>('1' + Below(random, 9));
    return digits;
}

// A text that reads as ±digits × 10^exponent, written in one of its many forms: white space
// before it, a '+', leading zeros, the point anywhere, zeros after the digits, the exponent letter
// in either case, with or without sign and digits, and text after the number.
inline std::string WriteNumberText(InputRandom& random, bool negative, const std::string& digits,
                                   std::int64_t exponent)
{
    static const char WHITE_SPACE[] = {'\t', '\n', '\v', '\f', '\r', ' '};
    // None of these can continue a number (but see the sign below).
    static const char* const ENDINGS[] = {" ", "abc", ",5", "x10", "-2", "+1", "\t9", "/", "e", "E+",
                                          "\x82\x50"};   // １ (full-width)
    std::string text;
    if (OneIn(random, 8))
        for (auto n = 1 + Below(random, 3); n > 0; --n)
            text += Pick(random, WHITE_SPACE);
    if (negative)
        text += '-';
    else if (OneIn(random, 4))
        text += '+';
    std::string mantissa(OneIn(random, 4) ? 1 + Below(random, 3) : 0, '0');
    mantissa += digits;
    auto trailingZeros = OneIn(random, 6) ? 1 + Below(random, 3) : 0;
    mantissa.append(trailingZeros, '0');
    std::int64_t written = exponent - static_cast<std::int64_t>(trailingZeros);
    if (!OneIn(random, 4)) {
        auto point = Below(random, mantissa.size() + 1);
        written += static_cast<std::int64_t>(mantissa.size() - point);
        mantissa.insert(point, 1, '.');
    }
    text += mantissa;
    if (written != 0 || OneIn(random, 4)) {
        text += OneIn(random, 2) ? 'e' : 'E';
        if (written < 0)
            text += '-';
        else if (OneIn(random, 3))
            text += written == 0 && OneIn(random, 2) ? '-' : '+';
        if (OneIn(random, 8))
            text += "00";
        if (written != 0)
            text += std::to_string(written < 0 ? -written : written);
        else if (OneIn(random, 2))
            text += '0';
    }
    if (OneIn(random, 4)) {
        const char* ending = Pick(random, ENDINGS);
        // A sign right after the exponent letter would be the exponent's own.
        bool afterLetter = text.back() == 'e' || text.back() == 'E';
        if (!(afterLetter && (ending[0] == '+' || ending[0] == '-')))
            text += ending;
    }
    return text;
}

inline GeneratedText GenerateNumber(InputRandom& random, bool negative, const std::string& digits,
                                    std::int64_t exponent)
{
    return {WriteNumberText(random, negative, digits, exponent), ReadingOfDigits(negative, digits, exponent)};
}

// An infinity, a NaN, a zero, or a text that holds no number.
inline GeneratedText GenerateSpecial(InputRandom& random)
{
    static const char* const NO_NUMBER[] = {
        "", " ", "-", "+", ".", "-.", "+.", "e5", "-e5", "E", ".e1", "abc", "INF", "inf", "+inf",
        "-Inf", "NAN", "nan", "+nan", "+IN", "-NA", "+ INF", "--1", "+-1", "x1",
        "\x82\x50\x82\x51",   // １２ (full-width)
        "\x81\x7C" "1",       // －1 (full-width minus)
        "\xA0" "1"};
    static const char* const AFTER_WORD[] = {"", "", "INITY", "1", "abc", " "};
    GeneratedText generated;
    // One draw a statement, so that every compiler makes the same texts: the order in which a
    // call's arguments are evaluated is the compiler's.
    auto spaces = OneIn(random, 4) ? 1 + Below(random, 2) : 0;
    std::string space(spaces, OneIn(random, 2) ? ' ' : '\t');
    switch (Below(random, 3)) {
    case 0: {
        bool negative = OneIn(random, 2);
        bool infinity = OneIn(random, 2);
        generated.text = space + (negative ? "-" : "+") + (infinity ? "INF" : "NAN") + Pick(random, AFTER_WORD);
        generated.reading.kind = infinity ? DecimalReading::Kind::Infinity : DecimalReading::Kind::NaN;
        generated.reading.negative = negative;
        return generated;
    }
    case 1: {
        bool negative = OneIn(random, 2);
        std::string zeros(1 + Below(random, 3), '0');
        return GenerateNumber(random, negative, zeros, Between(random, -5000, 5000));
    }
    default:
        generated.text = space + Pick(random, NO_NUMBER);
        return generated;
    }
}

// ---------------------------------------------------------------------------------------------
// Texts for the three boxes.

struct GeneratedDuration {
    GeneratedText hours, minutes, seconds;
};

// ±(whole + a fraction of `fractionDigits` random digits).
inline GeneratedText FractionText(InputRandom& random, bool negative, std::uint64_t whole, int fractionDigits)
{
    std::string digits = std::to_string(whole);
    for (int i = 0; i < fractionDigits; ++i)
        digits += static_cast<char>('0' + Below(random, 10));
    return GenerateNumber(random, negative, digits, -fractionDigits);
}

inline GeneratedText WholeUnitsText(InputRandom& random, std::int64_t units)
{
    std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    int fractionDigits = OneIn(random, 4) ? static_cast<int>(1 + Below(random, 22)) : 0;
    return FractionText(random, units < 0 || (units == 0 && OneIn(random, 4)), magnitude, fractionDigits);
}

// Seconds for a number of milliseconds: exactly it, a hair beside it on either side, or digits
// that land anywhere. With wideExponents, some of those take exponents far beyond ±27.
inline GeneratedText SecondsText(InputRandom& random, std::int64_t milliseconds, bool wideExponents)
{
    bool negative = milliseconds < 0 || (milliseconds == 0 && OneIn(random, 2));
    std::string digits = std::to_string(milliseconds < 0 ? -milliseconds : milliseconds);
    switch (Below(random, 4)) {
    case 0:
    case 1:
        return GenerateNumber(random, negative, digits, -3);
    case 2: {
        auto hair = static_cast<int>(1 + Below(random, 20));
        std::string tail = OneIn(random, 2) ? std::string(hair, '9')
                                            : std::string(hair - 1, '0') + static_cast<char>('1' + Below(random, 9));
        return GenerateNumber(random, negative, digits + tail, -3 - hair);
    }
    default: {
        auto count = static_cast<int>(OneIn(random, 8) ? 20 + Below(random, 6) : 1 + Below(random, 19));
        std::int64_t exponent = wideExponents && OneIn(random, 4) ? Between(random, -420, 330) : Between(random, -25, 2);
        return GenerateNumber(random, negative, RandomDigits(random, count), exponent);
    }
    }
}

// Most totals lie inside the int32 range, many next to its ends; some hours or minutes do not
// truncate into int32, and some texts are special. Every exponent stays within ±27 unless
// wideExponents.
inline GeneratedDuration GenerateDuration(InputRandom& random, bool wideExponents)
{
    // Hours and minutes next to the limits: of the truncation into int32, and of the products.
    static const std::int64_t LIMITS[] = {2147483647, 2147483648, -2147483648, -2147483649, 596, 597,
                                          -597, 600, 35791, 35792, -35792, 1000000000};
    std::int64_t hours = 0, minutes = 0, milliseconds = 0;
    auto strategy = Below(random, 10);
    if (strategy < 5 || strategy == 9) {
        hours = OneIn(random, 3) ? 0 : Between(random, -600, 600);
        minutes = OneIn(random, 3) ? 0 : OneIn(random, 2) ? Between(random, -60, 60) : Between(random, -40000, 40000);
        milliseconds = OneIn(random, 2) ? Between(random, -60000, 60000) : Between(random, -100000000, 100000000);
    } else if (strategy < 8) {
        std::int64_t total = 2147483648 - Between(random, -1000, 100000);
        if (OneIn(random, 2))
            total = -total;
        hours = total / 3600000;
        minutes = total % 3600000 / 60000;
        milliseconds = total % 60000;
        if (OneIn(random, 4)) {   // the same total with mixed signs: 597 h - 60 min
            hours += total < 0 ? -1 : 1;
            minutes -= total < 0 ? -60 : 60;
        }
    } else {
        (OneIn(random, 2) ? hours : minutes) = Pick(random, LIMITS);
        milliseconds = Between(random, -100000, 100000);
    }
    GeneratedDuration duration = {WholeUnitsText(random, hours), WholeUnitsText(random, minutes),
                                  SecondsText(random, milliseconds, wideExponents)};
    if (strategy == 9) {
        GeneratedText* texts[] = {&duration.hours, &duration.minutes, &duration.seconds};
        *Pick(random, texts) = GenerateSpecial(random);
    }
    return duration;
}

// ---------------------------------------------------------------------------------------------
// The report.

inline bool SameDouble(double a, double b)   // bit for bit; any two NaNs of one sign are the same
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    std::uint64_t aBits, bBits;
    std::memcpy(&aBits, &a, sizeof a);
    std::memcpy(&bBits, &b, sizeof b);
    return aBits == bBits;
}

// The text as a C string literal, bytes outside printable ASCII as \x escapes.
inline std::string QuotedText(const std::string& text)
{
    std::string quoted = "\"";
    bool afterEscape = false;
    for (unsigned char c : text) {
        bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (afterEscape && hexDigit)
            quoted += "\" \"";   // else the digit would join the escape
        afterEscape = false;
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7E) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            quoted += escape;
            afterEscape = true;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

inline std::string BitsText(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof value);
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, bits);
    return text;
}

inline std::string TotalText(std::optional<std::int32_t> total)
{
    return total ? std::to_string(*total) : "std::nullopt";
}

// The first disagreements, kept as rows that paste into a table of cases.
struct Disagreements {
    long count = 0;
    std::vector<std::string> rows;

    void AddReading(const std::string& text, double got, double expected)
    {
        Add("{" + QuotedText(text) + ", /* got */ " + BitsText(got) + ", /* expected */ " + BitsText(expected) + "},");
    }
    void AddTotal(const GeneratedDuration& d, std::optional<std::int32_t> got, std::optional<std::int32_t> expected)
    {
        Add("{" + QuotedText(d.hours.text) + ", " + QuotedText(d.minutes.text) + ", " + QuotedText(d.seconds.text) +
            ", /* got */ " + TotalText(got) + ", /* expected */ " + TotalText(expected) + "},");
    }
    void Add(const std::string& row)
    {
        if (count++ < 10)
            rows.push_back(row);
    }
    void Print(const char* what, long checked) const
    {
        std::printf("%s: %ld inputs, %ld disagreements\n", what, checked, count);
        for (const std::string& row : rows)
            std::printf("    %s\n", row.c_str());
        std::fflush(stdout);
    }
};
