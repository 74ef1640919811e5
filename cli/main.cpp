// zembrik-cli: the millisecond totals of durations, given as three operands or as lines of
// standard input, decided to the last millisecond as the window decides them.
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/line_splitter.h"
#include "conversion/duration_conversion.h"
#include "zembrik_version.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

// Each system's own line end, as its other console tools write it.
#ifdef _WIN32
static const char LINE_END[] = "\r\n";
#else
static const char LINE_END[] = "\n";
#endif

static const char USAGE[] =
    "Usage: zembrik-cli HOURS MINUTES SECONDS\n"
    "  or:  zembrik-cli < FILE        one duration per line (CSV, TSV or spaces)\n";

static const char HELP[] =
    "Prints each duration as one whole number of milliseconds, to the last millisecond as the\n"
    "Zembrik window gives it: zembrik-cli 0 0 0.7 prints 699, zembrik-cli 1 0 0.7 prints 3600700.\n"
    "\n"
    "Without operands, reads standard input: a line with a comma is split at its commas (fields\n"
    "may be quoted as in CSV), else a line with a tab at its tabs, else at runs of spaces. A line\n"
    "of three fields prints its total, or out-of-range; a blank line prints a blank line; any\n"
    "other line prints invalid.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "      --         take every later argument as an operand\n"
    "\n"
    "Exit status: 0 every line gave a total or was blank, 1 some line gave out-of-range or\n"
    "invalid, 2 the call was wrong, 3 reading or writing failed.\n";

// Answers are gathered here and written in blocks.
static char Output[1 << 18];
static std::size_t OutputLength;

static char Input[1 << 18];
static LineSplitter Splitter;

// A message to standard error, put together piece by piece: printf and its kin would be the
// larger part of the Windows program.
struct Message {
    char text[512];
    std::size_t length = 0;
};

static Message& operator<<(Message& message, const char* text)
{
    while (*text != '\0' && message.length < sizeof message.text - 1)
        message.text[message.length++] = *text++;
    return message;
}

static Message& operator<<(Message& message, std::uint64_t number)
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0 && message.length < sizeof message.text - 1)
        message.text[message.length++] = digits[--count];
    return message;
}

// Standard error stays in text mode: on Windows its line ends become CR LF.
static void Say(Message& message)
{
    message.text[message.length] = '\0';
    std::fputs(message.text, stderr);
}

// A failed write ends the program at once: what could not be written is lost, and the status
// must say so.
[[noreturn]] static void WriteFailed(int error)
{
    Message message;
    Say(message << "zembrik-cli: write error: " << std::strerror(error) << "\n");
    std::exit(3);
}

static void Flush()
{
    const char* from = Output;
    while (OutputLength > 0) {
#ifdef _WIN32
        int written = _write(1, from, static_cast<unsigned>(OutputLength));
#else
        ssize_t written = write(1, from, OutputLength);
        if (written < 0 && errno == EINTR)
            continue;
#endif
        if (written < 0)
            WriteFailed(errno);
        if (written == 0)
            WriteFailed(EIO);
        from += written;
        OutputLength -= static_cast<std::size_t>(written);
    }
}

// Room for one line of at most length bytes at the end of the output.
static char* Reserve(std::size_t length)
{
    if (OutputLength + length > sizeof Output)
        Flush();
    return Output + OutputLength;
}

// Inline, so that each answer's copies are of a known length and need no call of memcpy.
static inline void EmitLine(const char* text, std::size_t length)
{
    char* out = Reserve(length + sizeof LINE_END - 1);
    std::memcpy(out, text, length);
    std::memcpy(out + length, LINE_END, sizeof LINE_END - 1);
    OutputLength += length + sizeof LINE_END - 1;
}

// A text of whole lines, each ended with the system's line end.
static void EmitText(const char* text)
{
    while (*text != '\0') {
        const char* end = std::strchr(text, '\n');
        EmitLine(text, static_cast<std::size_t>(end - text));
        text = end + 1;
    }
}

// Writes the total in signed decimal at out and returns its length; the 11 bytes from out may all
// be written. All ten places two at a time, then the places from the first significant one: no
// branch on the total's length, which varies from line to line and would be mispredicted about
// once a line.
static std::size_t WriteTotal(std::int32_t total, char* out)
{
    static const char DIGIT_PAIRS[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::uint32_t magnitude = total < 0 ? 0 - static_cast<std::uint32_t>(total) : static_cast<std::uint32_t>(total);
    char places[20] = {};
    std::uint32_t high = magnitude / 1000000;   // the top four places: below 4295
    std::uint32_t low = magnitude % 1000000;
    std::memcpy(places, DIGIT_PAIRS + 2 * (high / 100), 2);
    std::memcpy(places + 2, DIGIT_PAIRS + 2 * (high % 100), 2);
    std::memcpy(places + 4, DIGIT_PAIRS + 2 * (low / 10000), 2);
    std::memcpy(places + 6, DIGIT_PAIRS + 2 * (low / 100 % 100), 2);
    std::memcpy(places + 8, DIGIT_PAIRS + 2 * (low % 100), 2);
    // The count of places from the bit length b: with 1233 / 4096 just above log10(2),
    // t = floor(b × 1233 / 4096) <= 9 is the count of places of 2^(b-1) less one, and a
    // magnitude with b bits has t or t + 1 places, t + 1 once it reaches 10^t (0 has one place).
    static constexpr std::uint32_t POWERS_OF_TEN[] = {1, 10, 100, 1000, 10000, 100000, 1000000,
                                                      10000000, 100000000, 1000000000};
    std::uint32_t nonZero = magnitude | 1;
    std::size_t estimate = static_cast<std::size_t>(std::bit_width(nonZero) * 1233 >> 12);
    std::size_t digits = estimate + (nonZero >= POWERS_OF_TEN[estimate]);
    std::size_t sign = total < 0;
    out[0] = '-';
    std::memcpy(out + sign, places + 10 - digits, 10);
    return sign + digits;
}

// The answer to one duration; 0 for a total, 1 when there is none.
static int AnswerTotal(const char* hours, const char* minutes, const char* seconds)
{
    static const char OUT_OF_RANGE[] = "out-of-range";
    std::optional<std::int32_t> total = TotalMilliseconds(hours, minutes, seconds);
    if (!total) {
        EmitLine(OUT_OF_RANGE, sizeof OUT_OF_RANGE - 1);
        return 1;
    }
    // Written in place: at most 11 characters and the line end.
    char* out = Reserve(16);
    std::size_t length = WriteTotal(*total, out);
    std::memcpy(out + length, LINE_END, sizeof LINE_END - 1);
    OutputLength += length + sizeof LINE_END - 1;
    return 0;
}

static int AnswerLine(const LineFields& line)
{
    static const char INVALID[] = "invalid";
    if (line.blank) {
        EmitLine("", 0);
        return 0;
    }
    if (line.count == 3)
        return AnswerTotal(line.text[0], line.text[1], line.text[2]);
    EmitLine(INVALID, sizeof INVALID - 1);
    Message message;
    Say(message << "zembrik-cli: line " << line.number << ": " << line.count << (line.count == 1 ? " field" : " fields")
                << ", expected 3\n");
    return 1;
}

static long ReadInput()
{
#ifdef _WIN32
    return _read(0, Input, sizeof Input);
#else
    ssize_t length;
    do
        length = read(0, Input, sizeof Input);
    while (length < 0 && errno == EINTR);
    return static_cast<long>(length);
#endif
}

// Standard input to its end, block by block: one answer per line, in order.
static int AnswerInput()
{
    int status = 0;
    StartInput(Splitter);
    for (;;) {
        // What has been answered goes out before the program waits for more: someone typing, or
        // a program that writes a line and reads its answer, gets each answer when its line has
        // been read. A file's blocks come at once, so this costs one write a block.
        Flush();
        long length = ReadInput();
        if (length < 0) {
            Message message;
            Say(message << "zembrik-cli: read error: " << std::strerror(errno) << "\n");
            return 3;
        }
        if (length == 0)
            EndInput(Splitter);
        else
            GiveInput(Splitter, Input, static_cast<std::size_t>(length));
        LineFields line;
        while (NextLine(Splitter, line))
            status |= AnswerLine(line);
        if (length == 0)
            return status;
    }
}

// One operand, as a box holds it: its first 254 bytes.
static void CopyOperand(const char* operand, char* text)
{
    std::size_t length = std::strlen(operand);
    if (length > FIELD_TEXT_LIMIT)
        length = FIELD_TEXT_LIMIT;
    std::memcpy(text, operand, length);
    text[length] = '\0';
}

int main(int argc, char** argv)
{
#ifdef _WIN32
    // In text mode the C runtime would end the input at a byte 0x1A and rewrite line ends.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#endif
    const char* operands[3] = {};
    int operandCount = 0;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!optionsEnded) {
            if (std::strcmp(argument, "--") == 0) {
                optionsEnded = true;
                continue;
            }
            if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
                EmitText(USAGE);
                EmitText(HELP);
                Flush();
                return 0;
            }
            if (std::strcmp(argument, "--version") == 0) {
                EmitText("zembrik-cli " ZEMBRIK_VERSION_TEXT "\n");
                Flush();
                return 0;
            }
        }
        if (operandCount < 3)
            operands[operandCount] = argument;
        ++operandCount;
    }

    int status;
    if (operandCount == 0) {
        status = AnswerInput();
    } else if (operandCount == 3) {
        char texts[3][TEXT_BUFFER_SIZE];
        for (int i = 0; i < 3; ++i)
            CopyOperand(operands[i], texts[i]);
        status = AnswerTotal(texts[0], texts[1], texts[2]);
    } else {
        Message message;
        Say(message << "zembrik-cli: " << static_cast<std::uint64_t>(operandCount)
                    << (operandCount == 1 ? " operand" : " operands") << ", expected 3 or none\n" << USAGE
                    << "Try 'zembrik-cli --help' for more.\n");
        return 2;
    }
    Flush();
    return status;
}
