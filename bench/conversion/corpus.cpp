// The benchmarks' inputs, and the total that the x87 unit computes from a plain reading.
#include "corpus.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace {

const char* const TYPED[] = {"0",     "1",     "2",      "12",   "30",   "59",   "100",  "596",
                             "3600",  "0.5",   "0.7",    "1.5",  "0.29", "1.001", "0.001", "23.647",
                             "45.25", "12.5",  "-0.5",   "-1",   "1e3",  "5e-4", "2.75", "10.125"};

const char* const LONG[] = {"1234567890123456789012",
                            "12345678901234567890123456789",
                            "0.1234567890123456789012e300",
                            "9.999999999999999999e-300",
                            "3134418521140334646e179",
                            "2589445216473362932e-140",
                            "8958657244089123369e-330",
                            "4.9406564584124654e-324",
                            "2.2250738585072014e-308",
                            "1.7976931348623157e308",
                            "123456789.0123456789012345",
                            "0.000000000000000000001234567890123456789",
                            "98765432109876543210e-25",
                            "6.02214076000000000000e23",
                            "1.00000000000000011102230246251565405",
                            "4580071092689408027e-20",
                            "8127827061942687105e3",
                            "7.2057594037927933e16",
                            "1e-320",
                            "1e300",
                            "2.718281828459045235360287",
                            "3.141592653589793238462643383"};

const DurationTexts DURATION_LIST[] = {
    {"0", "0", "0.7"},      {"0", "1", "0.7"},       {"1", "0", "0.7"},    {"596", "31", "23.647"},
    {"1", "30", "15.5"},    {"12", "34", "56.789"},  {"0", "0", "-0.5"},   {"-1.9", "0", "0"},
    {"2", "15", "0"},       {"0", "90", "30"},       {"0", "0", "0.001"},  {"10", "0", "1e-3"},
    {"0", "0", "59.999"},   {"3", "45", "12.25"},    {"0", "5", "0.29"},   {"24", "0", "0"}};

// A generator of its own (xorshift64*), so that the generated corpus is the same texts with every
// standard library.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next()
    {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1D;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

std::string Digits(Generator& g, int count)
{
    std::string digits;
    for (int i = 0; i < count; ++i)
        digits += static_cast<char>('0' + g.Below(10));
    return digits;
}

// Seconds or a box's number as typed: a whole part of one or two digits mostly, up to three
// decimals without trailing zeros, sometimes a sign, a leading point or an exponent.
std::string TypedText(Generator& g)
{
    int kind = g.Below(20);
    if (kind == 0)
        return std::to_string(1 + g.Below(9)) + "e" + (g.Below(2) ? "-" : "") + std::to_string(g.Below(5));
    if (kind == 1)
        return "." + std::to_string(1 + g.Below(99));
    std::string text = kind == 2 ? "-" : "";
    int whole = g.Below(4) == 0 ? g.Below(4000) : g.Below(60);
    text += std::to_string(whole);
    if (g.Below(3) != 0) {
        int decimals = 1 + g.Below(3);
        std::string fraction = Digits(g, decimals);
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        text += "." + (fraction.empty() ? std::string("0") : fraction);
    }
    return text;
}

// 19 to 40 digits with a point somewhere or none, and an exponent that reaches both ends of the
// double range, subnormals included.
std::string LongText(Generator& g)
{
    std::string digits = std::to_string(1 + g.Below(9)) + Digits(g, 18 + g.Below(22));
    int point = g.Below(static_cast<int>(digits.size()) + 1);
    if (point < static_cast<int>(digits.size()))
        digits.insert(static_cast<std::size_t>(point), ".");
    if (g.Below(4) != 0)
        digits += "e" + std::to_string(g.Below(680) - 345);
    return (g.Below(8) == 0 ? "-" : "") + digits;
}

struct GeneratedTexts {
    std::vector<std::string> typed, long_, hours, minutes, seconds;
    std::vector<const char*> typedPointers, longPointers;
    std::vector<DurationTexts> durations;
    GeneratedCorpus corpus;

    explicit GeneratedTexts(std::uint64_t seed)
    {
        Generator g(seed);
        constexpr int COUNT = 256;
        for (int i = 0; i < COUNT; ++i) {
            typed.push_back(TypedText(g));
            long_.push_back(LongText(g));
            hours.push_back(std::to_string(g.Below(8) == 0 ? g.Below(600) : g.Below(24)));
            minutes.push_back(std::to_string(g.Below(60)));
            seconds.push_back(TypedText(g));
        }
        for (int i = 0; i < COUNT; ++i) {
            typedPointers.push_back(typed[i].c_str());
            longPointers.push_back(long_[i].c_str());
            durations.push_back({hours[i].c_str(), minutes[i].c_str(), seconds[i].c_str()});
        }
        corpus = {typedPointers, longPointers, durations};
    }
};

bool LongDoubleTruncatesIntoInt32(long double value)   // false for NaN and infinities too
{
    return value > -2147483649.0L && value < 2147483648.0L;
}

// 10^0 to 10^27, each exact in long double's 64-bit significand (5^27 < 2^63).
constexpr auto POWERS_OF_TEN = [] {
    std::array<long double, 28> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i)
        powers[i] = powers[i - 1] * 10;
    return powers;
}();

// The number at the start of a text as the hardware reads it plainly: m from the first 19
// significant digits, times or divided by an exact power of ten, each step rounded by the x87
// unit, and then to double. Texts with |k| > 27, INF and NAN are beyond it.
double HardwareTextToNumber(const char* text)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    std::uint64_t m = 0;
    int digits = 0, power = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (digits < 19) {
            m = m * 10 + static_cast<unsigned>(*p - '0');
            digits += m != 0;
        } else {
            ++power;
        }
    }
    if (*p == '.')
        for (++p; *p >= '0' && *p <= '9'; ++p)
            if (digits < 19) {
                m = m * 10 + static_cast<unsigned>(*p - '0');
                digits += m != 0;
                --power;
            }
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool negativeExponent = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;
        int exponent = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            exponent = exponent * 10 + (*p - '0');
        power += negativeExponent ? -exponent : exponent;
    }
    long double value = static_cast<long double>(m);
    value = power >= 0 ? value * POWERS_OF_TEN[power] : value / POWERS_OF_TEN[-power];
    return static_cast<double>(negative ? -value : value);
}

}   // namespace

const std::span<const char* const> TYPED_TEXTS = TYPED;
const std::span<const char* const> LONG_TEXTS = LONG;
const std::span<const DurationTexts> DURATIONS = DURATION_LIST;

const GeneratedCorpus& Generated()
{
    static const GeneratedTexts texts(0x5A3B17C2E9D40F61);
    return texts.corpus;
}

const GeneratedCorpus& HeldOut()
{
    static const GeneratedTexts texts(0xC0FFEE2026122501);
    return texts.corpus;
}

std::optional<std::int32_t> HardwareTotalMilliseconds(const char* hoursText, const char* minutesText,
                                                      const char* secondsText)
{
    long double hours = HardwareTextToNumber(hoursText);
    long double minutes = HardwareTextToNumber(minutesText);
    if (!LongDoubleTruncatesIntoInt32(hours) || !LongDoubleTruncatesIntoInt32(minutes))
        return std::nullopt;
    std::int64_t base = static_cast<std::int64_t>(hours) * 3600000 + static_cast<std::int64_t>(minutes) * 60000;
    long double sum = static_cast<long double>(base) + static_cast<long double>(HardwareTextToNumber(secondsText)) * 1000;
    if (!LongDoubleTruncatesIntoInt32(sum))
        return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(sum));
}
