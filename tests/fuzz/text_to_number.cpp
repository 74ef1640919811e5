// Fuzz target: TextToNumber on any bytes, against the MPFR reference, bit for bit.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "conversion/duration_conversion.h"
#include "reference/conversion_reference.h"
#include "reference/differential.h"

using namespace zembrik;

namespace {

// The sign and payload of a NaN are no part of the reading rule; every other value must match
// in all 64 bits, the sign of a zero included.
bool Agree(double got, double expected)
{
    if (std::isnan(expected))
        return std::isnan(got);
    return std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(expected);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A heap copy of exactly size + 1 bytes, so that AddressSanitizer stops any read past the
    // terminating NUL. An embedded NUL ends the text there, as it ends every C string.
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';

    double got = TextToNumber(text.get());
    double expected = ReferenceTextToNumber(text.get());
    if (!Agree(got, expected)) {
        std::fprintf(stderr,
                     "TextToNumber disagrees with the reference: {%s, /* got */ %s, /* expected */ %s},\n",
                     QuotedText(text.get()).c_str(), BitsText(got).c_str(), BitsText(expected).c_str());
        std::abort();
    }
    return 0;
}
