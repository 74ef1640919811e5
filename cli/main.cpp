// zembrik-cli: the millisecond totals of durations, given as three operands or as lines of
// standard input, decided to the last millisecond as the window decides them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "batch/line_answers.h"
#include "batch/line_splitter.h"
#include "conversion/duration_conversion.h"
#include "zembrik_version.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

using zembrik::TEXT_BUFFER_SIZE;

// Each system's own line end, as its other console tools write it.
#ifdef _WIN32
static const char LINE_END[] = "\r\n";
#else
static const char LINE_END[] = "\n";
#endif

// The program's name, as every message and the usage give it.
#define PROGRAM_NAME "zembrik-cli"

static const char USAGE[] =
    "Usage: " PROGRAM_NAME " HOURS MINUTES SECONDS\n"
    "  or:  " PROGRAM_NAME " < FILE        one duration per line (CSV, TSV or spaces)\n";

static const char HELP[] =
    "Prints each duration as one whole number of milliseconds, to the last millisecond as the\n"
    "Zembrik window gives it: " PROGRAM_NAME " 0 0 0.7 prints 699, " PROGRAM_NAME " 1 0 0.7 prints 3600700.\n"
    "\n"
    "Without operands, reads standard input: a line with a comma is split at its commas (fields\n"
    "may be quoted as in CSV), else a line with a tab at its tabs, else at runs of spaces. A line\n"
    "of three fields prints its total, or out-of-range; so does a line of one field with exactly\n"
    "two colons, read as hours:minutes:seconds (1:00:00.7 prints 3600700); a blank line prints a\n"
    "blank line; any other line prints invalid.\n"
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

// A message to standard error: the program's name, the pieces and a line end, put together here
// because printf and its kin would be the larger part of the Windows program. Standard error
// stays in text mode: on Windows its line ends become CR LF.
static void Say(std::initializer_list<const char*> pieces)
{
    char text[512];
    std::size_t length = 0;
    auto add = [&](const char* piece) {
        while (*piece != '\0' && length < sizeof text - 2)
            text[length++] = *piece++;
    };
    add(PROGRAM_NAME ": ");
    for (const char* piece : pieces)
        add(piece);
    text[length++] = '\n';
    text[length] = '\0';
    std::fputs(text, stderr);
}

// A failed write ends the program at once: what could not be written is lost, and the status
// must say so.
[[noreturn]] static void WriteFailed(int error)
{
    Say({"write error: ", std::strerror(error)});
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

static void EmitLine(const char* text, std::size_t length)
{
    char* out = Reserve(length + sizeof LINE_END - 1);
    std::memcpy(out, text, length);
    std::memcpy(out + length, LINE_END, sizeof LINE_END - 1);
    OutputLength += length + sizeof LINE_END - 1;
}

// A text of lines, each ended with the system's line end; so is a last line that lacks its '\n'.
static void EmitText(const char* text)
{
    while (*text != '\0') {
        std::size_t length = std::strcspn(text, "\n");
        EmitLine(text, length);
        text += length + (text[length] == '\n');
    }
}

// What is said of a line that gave no total, if anything.
static void SayOfLine(const LineFields& line)
{
    char said[LINE_MESSAGE_ROOM + 1];
    std::size_t saidLength = WriteLineMessage(line, said);
    if (saidLength > 0) {
        said[saidLength] = '\0';
        Say({said});
    }
}

// The answer to three operands or to one line; 0 for a total or a blank line, 1 otherwise.
static int AnswerLine(const LineFields& line)
{
    bool failed = false;
    // Written in place, with the line end after it.
    char* out = Reserve(LINE_ANSWER_ROOM + sizeof LINE_END - 1);
    std::size_t length = WriteLineAnswer(line, out, failed);
    std::memcpy(out + length, LINE_END, sizeof LINE_END - 1);
    OutputLength += length + sizeof LINE_END - 1;
    if (failed)
        SayOfLine(line);
    return failed;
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
            Say({"read error: ", std::strerror(errno)});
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
                EmitText(PROGRAM_NAME " " ZEMBRIK_VERSION_TEXT);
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
            zembrik::AddToBox(texts[i], 0, operands[i], std::strlen(operands[i]));
        LineFields line = {0, false, 3, {texts[0], texts[1], texts[2]}};
        status = AnswerLine(line);
    } else {
        char count[20 + 1];
        count[WriteCount(static_cast<std::uint64_t>(operandCount), count)] = '\0';
        Say({count, operandCount == 1 ? " operand" : " operands", ", expected 3 or none"});
        std::fputs(USAGE, stderr);
        std::fputs("Try '" PROGRAM_NAME " --help' for more.\n", stderr);
        return 2;
    }
    Flush();
    return status;
}
