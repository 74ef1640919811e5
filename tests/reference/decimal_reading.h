// What a text reads as before any rounding: a sign and M × 10^E, or one of the special forms.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

struct DecimalReading {
    enum class Kind { NoNumber, Number, Infinity, NaN };
    Kind kind = Kind::NoNumber;
    bool negative = false;   // false for NoNumber: a text without a number reads as +0
    // The first 19 significant digits as an integer, with trailing zeros moved into e, so that
    // every way of writing the same number gives the same m and e. A zero mantissa gives m = 0,
    // e = 0.
    std::uint64_t m = 0;
    std::int64_t e = 0;

    bool operator==(const DecimalReading&) const = default;
};

// The reading of ±digits × 10^exponent, where digits are every digit of a mantissa (leading zeros
// allowed): digits after the 19th significant one read as zeros.
inline DecimalReading ReadingOfDigits(bool negative, const std::string& digits, std::int64_t exponent)
{
    DecimalReading reading;
    reading.kind = DecimalReading::Kind::Number;
    reading.negative = negative;
    std::string::size_type first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return reading;
    std::string significant = digits.substr(first);
    if (significant.size() > 19) {
        exponent += static_cast<std::int64_t>(significant.size()) - 19;
        significant.resize(19);
    }
    while (significant.back() == '0') {
        significant.pop_back();
        ++exponent;
    }
    reading.m = std::stoull(significant);   // at most 19 digits: below 2^64
    reading.e = exponent;
    return reading;
}

// The double of a reading that needs no rounding: no number, an infinity, NaN or a zero mantissa.
// False for a number that the caller must round.
inline bool UnroundedValue(const DecimalReading& reading, double* value)
{
    const double sign = reading.negative ? -1.0 : 1.0;
    switch (reading.kind) {
    case DecimalReading::Kind::NoNumber:
        *value = 0.0;
        return true;
    case DecimalReading::Kind::Infinity:
        *value = sign * std::numeric_limits<double>::infinity();
        return true;
    case DecimalReading::Kind::NaN:
        *value = std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
        return true;
    case DecimalReading::Kind::Number:
        break;
    }
    if (reading.m != 0)
        return false;
    *value = sign * 0.0;
    return true;
}
