// Exact binary values in MPFR, for the tests that hold the core's roundings against it.
#pragma once

#include <cstdint>

#include <mpfr.h>

// A 256-bit MPFR number: room for 128 bits and a sticky bit below them, and for the binary
// values that generated inputs are made next to.
struct BinaryValue {
    mpfr_t x;
    BinaryValue() { mpfr_init2(x, 256); }
    ~BinaryValue() { mpfr_clear(x); }
    BinaryValue(const BinaryValue&) = delete;
    BinaryValue& operator=(const BinaryValue&) = delete;
};

// x = t × 2^k, exactly. Built from halves, since MPFR takes unsigned long, which may be 32 bits.
inline void SetBinary(mpfr_ptr x, std::uint64_t t, long k)
{
    mpfr_set_ui(x, static_cast<unsigned long>(t >> 32), MPFR_RNDN);
    mpfr_mul_2ui(x, x, 32, MPFR_RNDN);
    mpfr_add_ui(x, x, static_cast<unsigned long>(t & 0xFFFFFFFF), MPFR_RNDN);
    mpfr_mul_2si(x, x, k, MPFR_RNDN);
}
