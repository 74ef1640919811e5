// The library's functions, over the conversion core.
#include "zembrik.h"

#include <cstring>

#include "conversion/duration_conversion.h"

using zembrik::BOX_TEXT_LIMIT;
using zembrik::TEXT_BUFFER_SIZE;
using zembrik::TextToNumber;
using zembrik::TotalMilliseconds;

namespace {

// What a box holds of a text; a NUL among its bytes ends it, as the end of a box's text would.
struct BoxText {
    char text[TEXT_BUFFER_SIZE];

    BoxText(const char* bytes, std::size_t length)
    {
        zembrik::AddToBox(text, 0, bytes, length);
    }
};

// The length of a NUL-terminated text, counted no further than a box holds.
std::size_t BoxLength(const char* text)
{
    return strnlen(text, BOX_TEXT_LIMIT);
}

int Total(const BoxText& hours, const BoxText& minutes, const BoxText& seconds, std::int32_t* total)
{
    std::optional<std::int32_t> result = TotalMilliseconds(hours.text, minutes.text, seconds.text);
    if (!result)
        return ZEMBRIK_OUT_OF_RANGE;
    *total = *result;
    return ZEMBRIK_OK;
}

}   // namespace

extern "C" {

int zembrik_total_milliseconds(const char* hours, const char* minutes, const char* seconds, std::int32_t* total)
{
    if (!hours || !minutes || !seconds || !total)
        return ZEMBRIK_INVALID_ARGUMENT;
    return Total(BoxText(hours, BoxLength(hours)), BoxText(minutes, BoxLength(minutes)),
                 BoxText(seconds, BoxLength(seconds)), total);
}

int zembrik_total_milliseconds_n(const char* hours, std::size_t hours_length, const char* minutes,
                                 std::size_t minutes_length, const char* seconds, std::size_t seconds_length,
                                 std::int32_t* total)
{
    // A null pointer with no bytes is an empty text: a default std::string_view, a zero-length
    // SQLite blob and some empty Go strings arrive so.
    if ((!hours && hours_length) || (!minutes && minutes_length) || (!seconds && seconds_length) || !total)
        return ZEMBRIK_INVALID_ARGUMENT;
    return Total(BoxText(hours, hours_length), BoxText(minutes, minutes_length), BoxText(seconds, seconds_length),
                 total);
}

double zembrik_text_to_number(const char* text)
{
    if (!text)
        return 0.0;
    return TextToNumber(BoxText(text, BoxLength(text)).text);
}

const char* zembrik_version(void)
{
    return ZEMBRIK_VERSION;
}

const char* zembrik_status_text(int status)
{
    switch (status) {
    case ZEMBRIK_OK:
        return "ok";
    case ZEMBRIK_OUT_OF_RANGE:
        return "out of range";
    case ZEMBRIK_INVALID_ARGUMENT:
        return "invalid argument";
    default:
        return "unknown status";
    }
}

}
