// The library's functions, over the conversion core.
#include "zembrik.h"

#include <cstring>

#include "conversion/duration_conversion.h"

using zembrik::TEXT_BUFFER_SIZE;
using zembrik::TextToNumber;
using zembrik::TotalMilliseconds;

namespace {

// What a box holds: the first TEXT_BUFFER_SIZE - 1 bytes of a text, up to a NUL among them.
struct BoxText {
    char text[TEXT_BUFFER_SIZE];

    BoxText(const char* bytes, std::size_t length)
    {
        if (length > TEXT_BUFFER_SIZE - 1)
            length = TEXT_BUFFER_SIZE - 1;
        // A NUL ends the text as the end of a box's text would; nothing at or past length is read.
        // No bytes may come as a null pointer, which memchr and memcpy must not be given.
        if (length != 0) {
            if (const void* end = std::memchr(bytes, '\0', length))
                length = static_cast<std::size_t>(static_cast<const char*>(end) - bytes);
            std::memcpy(text, bytes, length);
        }
        text[length] = '\0';
    }
};

// The length of a NUL-terminated text, counted no further than a box holds.
std::size_t BoxLength(const char* text)
{
    std::size_t length = 0;
    while (length < TEXT_BUFFER_SIZE - 1 && text[length] != '\0')
        ++length;
    return length;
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
