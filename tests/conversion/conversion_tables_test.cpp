// The conversion core's behaviour as tables: texts with the exact double they read as, totals,
// and the bytes of the result line.
#include <doctest/doctest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "conversion/double_format.h"
#include "conversion/duration_conversion.h"
#include "conversion/extended_value.h"

using namespace zembrik;

namespace {

// One row of the reading test: the text goes to TextToNumber, and the double that comes back is
// compared with bits as a 64-bit pattern. The reason in why takes no part in the comparison; it is
// captured so that a failing row explains itself.
struct ReadingCase {
    const char* text;
    std::uint64_t bits;   // the double's bit pattern
    const char* why;
};

// Some rows need care when edited. "\xA0" "1" is split because a hex escape takes in all hex
// digits that follow it. In 1.00000000000000011102230246251565405 the first 19 digits leave
// 1.000000000000000111, below the halfway point 1 + 2^-53, so the row expects exactly 1, although
// the full text lies just above that point. The "rounded twice" rows expect a rounding to 64 bits
// and then to 53; rounding once, straight to 53 bits, can give a different last bit.
const ReadingCase READING_CASES[] = {
    {"  12", 0x4028000000000000, "leading spaces"},
    {"\t\n\v\f\r 12", 0x4028000000000000, "every white-space byte"},
    {"12abc", 0x4028000000000000, "text after the number"},
    {".5", 0x3FE0000000000000, "no digit before the point"},
    {"+.5", 0x3FE0000000000000, "sign, then the point"},
    {"1.", 0x3FF0000000000000, "no digit after the point"},
    {"1e", 0x3FF0000000000000, "exponent letter without digits"},
    {"1e-", 0x3FF0000000000000, "exponent letter and sign without digits"},
    {"0.1e1", 0x3FF0000000000000, "exponent moves the point"},
    {"1,5", 0x3FF0000000000000, "a comma ends the number"},
    {"0x10", 0x0000000000000000, "no hexadecimal form"},
    {"INF", 0x0000000000000000, "infinity needs an explicit sign"},
    {"inf", 0x0000000000000000, "lower case holds no number"},
    {"+inf", 0x0000000000000000, "lower case after a sign"},
    {"Inf", 0x0000000000000000, "mixed case"},
    {"+INF", 0x7FF0000000000000, "positive infinity"},
    {"-INF", 0xFFF0000000000000, "negative infinity"},
    {"+INFINITY", 0x7FF0000000000000, "reading stops after INF"},
    {"\x82\x50\x82\x51", 0x0000000000000000, "full-width digits hold no number"},
    {"1\x82\x51", 0x3FF0000000000000, "a two-byte character ends the number"},
    {"\xA0" "1", 0x0000000000000000, "a byte of 0x80 or above is no white space"},
    {"", 0x0000000000000000, "empty text"},
    {"abc", 0x0000000000000000, "letters"},
    {"-", 0x0000000000000000, "a lone minus sign gives +0"},
    {".", 0x0000000000000000, "a lone point"},
    {"e5", 0x0000000000000000, "exponent without mantissa"},
    {"-.", 0x0000000000000000, "sign and point, no digit"},
    {"-e5", 0x0000000000000000, "sign and exponent, no digit"},
    {"1..5", 0x3FF0000000000000, "a second point ends the number"},
    {"-0", 0x8000000000000000, "a zero keeps its sign"},
    {"-0e5000", 0x8000000000000000, "zero mantissa, huge exponent"},
    {"0e5000", 0x0000000000000000, "zero mantissa is never infinite"},
    {"-1e-400", 0x8000000000000000, "underflow keeps the sign"},
    {"1e400", 0x7FF0000000000000, "overflow"},
    {"-1e400", 0xFFF0000000000000, "negative overflow"},
    {"1e99999999999999999999", 0x7FF0000000000000, "exponent digits saturate"},
    {"1e-99999999999999999999", 0x0000000000000000, "negative exponent saturates"},
    {"0.7", 0x3FE6666666666666, "nearest double below 0.7"},
    {"0.29", 0x3FD28F5C28F5C28F, "nearest double below 0.29"},
    {"23.647", 0x4037A5A1CAC08312, "seconds of the largest total"},
    {"-0.5", 0xBFE0000000000000, "exact half"},
    {"5e-4", 0x3F40624DD2F1A9FC, "small exponent"},
    {"123456789012345678901234", 0x44BA249B1F10A06D, "digits after the 19th count for the point"},
    {"1.00000000000000011102230246251565405", 0x3FF0000000000000, "digits after the 19th read as 0"},
    {"00000000000000000000001234567890123456789", 0x43B12210F47DE981, "leading zeros are no significant digits"},
    {"0.0000000000000000000001234567890123456789", 0x3B62A800D163332F, "leading zeros after the point"},
    {"4580071092689408027e-20", 0x3FA77330D7210E00, "rounded twice: the 64-bit value is a 53-bit tie"},
    {"8127827061942687105e3", 0x447B89C4261C374C, "rounded twice, positive exponent"},
    {"3134418521140334646e179", 0x68F0C5C7A6A3A450, "rounded twice, power of ten beyond 64 bits"},
    {"2589445216473362932e-140", 0x26B11E206B0D549C, "rounded twice, large negative exponent"},
    {"8958657244089123369e-330", 0x000001A62E44158C, "rounded twice, subnormal"},
    {"1e23", 0x44B52D02C7E14AF6, "power beyond 10^22"},
    {"1e-27", 0x3A53CE9A36F23C10, "smallest exact power"},
    {"1e-28", 0x3A1FB0F6BE506019, "first inexact power"},
    {"1e28", 0x45C027E72F1F1281, "first power beyond 64 bits"},
    {"4.9406564584124654e-324", 0x0000000000000001, "smallest subnormal"},
    {"2.4703282292062328e-324", 0x0000000000000001, "just above half the smallest subnormal"},
    {"2.4703282292062327e-324", 0x0000000000000000, "just below half the smallest subnormal"},
    {"2.2250738585072011e-308", 0x000FFFFFFFFFFFFF, "largest subnormal"},
    {"2.2250738585072014e-308", 0x0010000000000000, "smallest normal"},
    {"1.7976931348623158e308", 0x7FEFFFFFFFFFFFFF, "largest double"},
    {"1.7976931348623159e308", 0x7FF0000000000000, "rounds past the largest double"},
    {"9007199254740993", 0x4340000000000000, "2^53 + 1: tie to even"},};

// Comparing patterns instead of doubles keeps the two zeros apart: 0.0 == -0.0 holds, but "-" must
// give pattern 0 and "-0" must give 0x8000000000000000.
std::uint64_t Bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

// One row of the totals test: the three texts are passed to TotalMilliseconds in this order, and
// its result must equal total.
struct TotalCase {
    const char* hours;
    const char* minutes;
    const char* seconds;
    // Empty means that no total in milliseconds can be given, because it lies outside int32 or a
    // part is infinite or NaN. That differs from 0, which empty boxes give.
    std::optional<std::int32_t> total;
    const char* why;
};

// Several rows depend on the sum being rounded to 64 significant bits before truncation. The
// double nearest 0.7 gives about 4.4e-14 ms less than 700. Near 60700 the 64-bit values are 2^-48
// (3.6e-15) apart, so the sum stays below and truncates to 60699. Near 3600700 they are 2^-42
// (2.3e-13) apart, the shortfall is under half a step, and the sum rounds up to 3600700. Adding in
// another precision would change such rows.
const TotalCase TOTAL_CASES[] = {
    {"0", "0", "0", 0, "nothing typed"},
    {"", "", "", 0, "empty boxes count as 0"},
    {"1", "1", "1", 3661000, "one of each"},
    {"1.9", "0", "0", 3600000, "hours drop their fraction"},
    {"-1.9", "0", "0", -3600000, "toward zero"},
    {"1,5", "0", "0", 3600000, "a comma ends the number"},
    {"0", "1e1", "0", 600000, "exponent in the minutes"},
    {"abc", "0x10", "12abc", 12000, "text after a number is ignored"},
    {"07", "5a", "0", 25500000, "two digits with a leading zero; one digit and text after it"},
    {"123", "1 ", "0", 442860000, "three digits; a digit and a space"},
    {"1.", "05", "0", 3900000, "a digit and a point; two digits"},
    {"0", "0", "0.001", 1, "one millisecond"},
    {"0", "0", "5e-4", 0, "half a millisecond truncates"},
    {"0", "0", "-0.5", -500, "negative seconds"},
    {"0", "0", "-0.0004", 0, "negative, but the line shows no minus sign"},
    {"0", "0", "0.7", 699, "0.7 is below its decimal value"},
    {"0", "1", "0.7", 60699, "the sum stays below 60700"},
    {"1", "0", "0.7", 3600700, "the sum rounds up to 3600700"},
    {"1", "0", "-1e-20", 3600000, "the sum rounds to a whole number before truncation"},
    {"0", "1", "-1e-18", 60000, "tiny seconds: the sum rounds to the whole number"},
    {"0", "1", "-2e-18", 59999, "tiny seconds beyond half the sum's last place stay below it"},
    {"0", "-1", "2e-18", -59999, "the same with the signs turned"},
    {"1", "0", "-2e-16", 3599999, "tiny seconds against a larger base"},
    {"0", "1", "-1.7763568394002505e-18", 59999,
     "just beyond half the sum's last place, by bits far below it: no tie"},
    {"0", "0", "1e-320", 0, "subnormal seconds"},
    {"596", "31", "23.647", 2147483647, "the largest total"},
    {"0", "0", "INF", 0, "infinity needs a sign"},
    {"0", "0", "0.29", 289, "below its decimal value"},
    {"0", "0", "1.001", 1000, "below its decimal value"},
    {"0", "0", "0.009", 8, "below its decimal value"},
    {"600", "0", "0", std::nullopt, "out of range, never a wrapped number"},
    {"597", "-60", "0", 2145600000, "the base is exact in 64 bits"},
    {"600", "0", "-200000", 1960000000, "a base beyond int32 with a total inside it"},
    {"0", "0", "+INF", std::nullopt, "infinite seconds"},
    {"0", "0", "-INF", std::nullopt, "negative infinite seconds"},
    {"0", "0", "+NAN", std::nullopt, "NaN seconds"},
    {"0", "0", "1e400", std::nullopt, "seconds overflow to infinity"},
    {"0", "0", "1e300", std::nullopt, "finite seconds far out of range"},
    {"-596", "-31", "-23.648", INT32_MIN, "the smallest total"},
    {"-596", "-31", "-23.649", std::nullopt, "one below the smallest"},
    {"596", "31", "23.648", std::nullopt, "one above the largest"},
    {"2147483648", "0", "0", std::nullopt, "hours beyond int32"},
    {"0", "-2147483649", "0", std::nullopt, "minutes beyond int32"},
    {"+NAN", "0", "0", std::nullopt, "NaN hours"},
    {"0", "+INF", "0", std::nullopt, "infinite minutes"},
    {"-2147483648.9", "0", "0", std::nullopt, "hours inside int32, total outside"},
    {"0", "0", "2147483.647", 2147483646, "truncation below the largest"},
    {"0", "0", "-2147483648", std::nullopt, "seconds, not milliseconds"},
    {"0", "0", "-2147483648.9", std::nullopt, "seconds far below"},
    {"0", "0", "1e-400", 0, "underflow to zero"},
    {"1", "0", "-1e-400", 3600000, "a negative zero adds nothing"},
    {"0", "0", "-0.0009999999999999999", 0, "just short of -1 ms"},
    {"04.77E2", "00.e-1", "00.0778213e-12", 1717200000, "seconds 64 binary places below the base"},};

}   // namespace

// The patterns are compared exactly, with no tolerance, so an error in the last place or in the
// sign of a zero fails the row.
TEST_CASE("texts read as the expected doubles, bit for bit")
{
    for (const ReadingCase& c : READING_CASES) {
        CAPTURE(std::string(c.text));
        CAPTURE(std::string(c.why));
        CHECK(Bits(TextToNumber(c.text)) == c.bits);
    }
}

// NaN is tested with isnan because it has many bit patterns and compares unequal to itself. The
// texts that hold no NaN must give exactly +0, so those are compared as bits.
TEST_CASE("NaN after an explicit sign only, in upper case")
{
    CHECK(std::isnan(TextToNumber("+NAN")));
    CHECK(std::isnan(TextToNumber("-NAN")));
    // Leading white space is skipped and reading stops after the three letters, as it does for
    // +INFINITY in the table.
    CHECK(std::isnan(TextToNumber(" -NANx")));
    CHECK(Bits(TextToNumber("NAN")) == 0);
    CHECK(Bits(TextToNumber("-nan")) == 0);
}

TEST_CASE("texts of any length are read by their value")
{
    // A zero run of any length before the first significant digit moves the point, not M.
    std::string tiny = "0." + std::string(4939, '0') + "1e4940";
    // The 1 stands at the 4940th place after the point, so the text means 10^-4940 × 10^4940 = 1.
    // The exponent must be combined with the position of the point before the range is judged, or
    // this would read as 0 or infinity.
    CHECK(Bits(TextToNumber(tiny.c_str())) == 0x3FF0000000000000);
    // Digits past the 19th only move the point: 1 followed by 400 zeros overflows.
    std::string huge = "1" + std::string(400, '0');
    CHECK(Bits(TextToNumber(huge.c_str())) == 0x7FF0000000000000);
    // The same 401 digits with e-400 come back to exactly 1, so a long run of digits must not be
    // taken for an overflow before the exponent is read.
    CHECK(Bits(TextToNumber((huge + "e-400").c_str())) == 0x3FF0000000000000);
    // A million-digit exponent saturates.
    std::string exponent = "-5e-" + std::string(1000000, '9');
    // The exponent has a million nines, far more than an integer type could hold. The value
    // underflows to zero and keeps the minus sign, hence the pattern with just the top bit set.
    CHECK(Bits(TextToNumber(exponent.c_str())) == 0x8000000000000000);
}

TEST_CASE("totals in milliseconds")
{
    for (const TotalCase& c : TOTAL_CASES) {
        CAPTURE(std::string(c.hours));
        CAPTURE(std::string(c.minutes));
        CAPTURE(std::string(c.seconds));
        CAPTURE(std::string(c.why));
        // This compares two optionals: an empty one equals an empty one and differs from any
        // number, so a total of 0 cannot pass for "out of range" or the reverse.
        CHECK(TotalMilliseconds(c.hours, c.minutes, c.seconds) == c.total);
    }
}

// Two ways of truncating are tested on the same values: TruncateToInt32IfInRange gives nothing
// when the whole part does not fit, while TruncateToInt32 gives the nearest end of the int32
// range, or 0 for NaN.
TEST_CASE("truncation toward zero and the int32 range")
{
    struct Case {
        double value;
        bool fits;
        // What TruncateToInt32 must give. For rows that do not fit it is the saturated value,
        // which TruncateToInt32IfInRange never has to return.
        std::int32_t truncated;
    };
    // The fraction is dropped before the range is judged: -2147483648.9 becomes -2147483648 and
    // fits, while -2147483649.0 does not. 9.3e18 lies beyond the int64 range too, so a detour
    // through a 64-bit integer would not hold it.
    const Case cases[] = {
        {1.9, true, 1},
        {-1.9, true, -1},
        {-0.0, true, 0},
        {0.999999999999999889, true, 0},
        {1e-310, true, 0},
        {2147483647.9, true, INT32_MAX},
        {-2147483648.9, true, INT32_MIN},
        {2147483648.0, false, INT32_MAX},
        {-2147483649.0, false, INT32_MIN},
        {9.3e18, false, INT32_MAX},
        {-INFINITY, false, INT32_MIN},
        {NAN, false, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.value);
        ExtendedValue x = ExtendedFromDouble(c.value);
        CHECK(TruncateToInt32IfInRange(x).has_value() == c.fits);
        // For a row that fits, this checks the value returned. For one that does not, value_or
        // supplies the expected number itself, and the line above does the checking.
        CHECK(TruncateToInt32IfInRange(x).value_or(c.truncated) == c.truncated);
        CHECK(TruncateToInt32(x) == c.truncated);
    }
}

TEST_CASE("the result line's bytes")
{
    struct Case {
        std::optional<std::int32_t> total;
        const char* bytes;   // with its terminating NUL
        // Counts the NUL as well: "=0" is 2 bytes, the three characters after it take 2 bytes
        // each, and the NUL makes 9. It must be changed along with bytes, since the checks below
        // index the buffer with it.
        std::size_t size;
    };
    const Case cases[] = {
        {0, "=0\x83\x7E\x83\x8A\x95\x62", 9},                      // =0ミリ秒
        {3600000, "=3600000\x83\x7E\x83\x8A\x95\x62", 15},         // =3600000ミリ秒
        {-500, "=-500\x83\x7E\x83\x8A\x95\x62", 12},               // =-500ミリ秒
        {INT32_MAX, "=2147483647\x83\x7E\x83\x8A\x95\x62", 18},    // =2147483647ミリ秒
        {INT32_MIN, "=-2147483648\x83\x7E\x83\x8A\x95\x62", 19},   // =-2147483648ミリ秒
        {std::nullopt, "=\x94\xCD\x88\xCD\x8A\x4F", 8},            // =範囲外
    };
    for (const Case& c : cases) {
        // The empty total is shown as 0 in a failure message, the same as the row whose total
        // really is 0.
        CAPTURE(c.total.value_or(0));
        char buffer[TEXT_BUFFER_SIZE];
        // The buffer is filled with a byte that occurs in none of the expected lines, so a NUL
        // found later was written by FormatResultText, and a write beyond the line shows up.
        std::memset(buffer, 0x55, sizeof buffer);
        FormatResultText(c.total, buffer);
        // Because size includes the NUL, this compares the terminator along with the visible
        // bytes.
        CHECK(std::memcmp(buffer, c.bytes, c.size) == 0);
        CHECK(buffer[c.size - 1] == '\0');
        CHECK(buffer[c.size] == 0x55);   // nothing written past the line
    }
}

TEST_CASE("what a box holds: a text's first 254 bytes, a NUL after them")
{
    struct Case {
        std::size_t held;        // bytes the box holds already, all 'h'
        // A std::string rather than a char pointer, so that a text can contain a NUL and still
        // have its full length.
        std::string text;
        std::size_t holds;       // bytes it holds after the text
        const char* why;
    };
    // The cut depends on what the box already holds: 250 bytes plus "12345" would make 255, so
    // "1234" goes in and the count is 254. The literal "1\0" "5" is split because \05 would be
    // read as a single octal escape, and its length is given as 3 because the NUL would otherwise
    // end the string.
    const Case cases[] = {
        {0, "", 0, "an empty text"},
        {0, "0.7", 3, "a typed text, whole"},
        {0, std::string(254, '7'), 254, "254 bytes, whole"},
        {0, std::string(255, '8'), 254, "the 255th byte is cut"},
        {0, std::string(300, '7'), 254, "a long text"},
        {0, std::string("1\0" "5", 3), 3, "a NUL is a byte like others; it ends the text as read"},
        {250, "12345", 254, "added to a box that holds 250 bytes: 4 more"},
        {254, "1", 254, "a full box takes nothing"},
        {253, "", 253, "nothing added"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.why);
        // One byte longer than a real box, as a guard that must still hold its fill value after
        // the call.
        char box[TEXT_BUFFER_SIZE + 1];
        std::memset(box, 'h', c.held);
        // Everything after the held bytes is filled with a value other than NUL. The terminator
        // checked below must therefore come from AddToBox, even when the text is empty or the box
        // is full.
        std::memset(box + c.held, 0x55, sizeof box - c.held);
        // AddToBox takes the count already held and returns the new one, which a caller can pass
        // in again for the next text.
        CHECK(AddToBox(box, c.held, c.text.data(), c.text.size()) == c.holds);
        CHECK(std::string(box, c.held) == std::string(c.held, 'h'));
        // The added part must be a prefix of the text, starting right after the held bytes. Both
        // strings are built with explicit lengths, so a NUL inside the text is compared like other
        // bytes.
        CHECK(std::string(box + c.held, c.holds - c.held) == c.text.substr(0, c.holds - c.held));
        CHECK(box[c.holds] == '\0');
        CHECK(static_cast<unsigned char>(box[TEXT_BUFFER_SIZE]) == 0x55);   // nothing past the box
    }
}
