// The reading rule: the number at the start of a text, as the double it reads as.
#pragma once

#include "conversion/duration_conversion.h"

// The double that TextToNumber gives for the text, held in the extended format, so that the
// total can go on from it without packing and unpacking the double's bits.
ExtendedValue ReadNumber(const char* text);
