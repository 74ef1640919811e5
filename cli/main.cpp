// zembrik-cli: the millisecond totals of durations, given as three operands or as lines of
// standard input, decided to the last millisecond as the window decides them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "batch/line_answers.h"
#include "batch/line_splitter.h"
#include "cli/file_pieces.h"
#include "cli/input_file.h"
#include "cli/streams.h"
#include "conversion/duration_conversion.h"
#include "zembrik_version.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

using zembrik::TEXT_BUFFER_SIZE;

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
    "      --jobs=N   answer a file on standard input on N threads (the default: one for each\n"
    "                 processor this process may run on)\n"
    "      --         take every later argument as an operand\n"
    "\n"
    "Exit status: 0 every line gave a total or was blank, 1 some line gave out-of-range or\n"
    "invalid, 2 the call was wrong, 3 reading or writing failed.\n";

static char Input[INPUT_BLOCK];
static LineSplitter Splitter;

static void EmitLine(const char* text, std::size_t length)
{
    char* out = Reserve(length + LINE_END_LENGTH);
    std::memcpy(out, text, length);
    std::memcpy(out + length, LINE_END, LINE_END_LENGTH);
    OutputLength += length + LINE_END_LENGTH;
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

// The answer to three operands or to one line; 0 for a total or a blank line, 1 otherwise.
static int AnswerLine(const LineFields& line)
{
    bool failed = false;
    // Written in place, with the line end after it.
    char* out = Reserve(ANSWER_ROOM);
    std::size_t length = WriteLineAnswer(line, out, failed);
    std::memcpy(out + length, LINE_END, LINE_END_LENGTH);
    OutputLength += length + LINE_END_LENGTH;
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

// Standard input to its end, block by block: one answer per line, in order. A large file is
// answered on threads threads (0: one for each processor), with the same output.
static int AnswerInput(unsigned threads)
{
    InputFile file;
    bool regular = StandardInputFile(file);
    if (regular && file.offset < file.size && file.size - file.offset >= PIECES_FROM) {
        if (threads == 0)
            threads = AvailableProcessors();
        int status = threads > 1 ? AnswerFileInPieces(file, threads) : -1;
        if (status >= 0)
            return status;
    }
    int status = 0;
    std::uint64_t read = 0;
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
        if (length == 0) {
            // A file cut short while it is read ends at its last whole line: the line in
            // progress may have lost its end.
            if (regular && file.offset + read < file.size) {
                Say({"read error: ", INPUT_SHRANK});
                return 3;
            }
            EndInput(Splitter);
        } else {
            read += static_cast<std::uint64_t>(length);
            GiveInput(Splitter, Input, static_cast<std::size_t>(length));
        }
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

[[noreturn]] static void WrongCall()
{
    std::fputs(USAGE, stderr);
    std::fputs("Try '" PROGRAM_NAME " --help' for more.\n", stderr);
    std::exit(2);
}

// The N of --jobs=N: a count of threads, 1 or more; 0 for anything else.
static unsigned ThreadCount(const char* text)
{
    unsigned count = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        count = count * 10 + static_cast<unsigned>(*text - '0');
        if (count > MOST_THREADS)
            count = MOST_THREADS;   // more would take no more of them
    }
    return *text == '\0' ? count : 0;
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
    unsigned threads = 0;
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
            static const char JOBS[] = "--jobs=";
            if (std::strncmp(argument, JOBS, sizeof JOBS - 1) == 0) {
                threads = ThreadCount(argument + sizeof JOBS - 1);
                if (threads == 0) {
                    Say({argument, ": expected a count of threads, 1 or more"});
                    WrongCall();
                }
                continue;
            }
        }
        if (operandCount < 3)
            operands[operandCount] = argument;
        ++operandCount;
    }

    int status;
    if (operandCount == 0) {
        status = AnswerInput(threads);
    } else if (operandCount == 3) {
        char texts[3][TEXT_BUFFER_SIZE];
        for (int i = 0; i < 3; ++i)
            CopyOperand(operands[i], texts[i]);
        LineFields line = {0, false, 3, {texts[0], texts[1], texts[2]}};
        status = AnswerLine(line);
    } else {
        char count[20 + 1];
        count[WriteCount(static_cast<std::uint64_t>(operandCount), count)] = '\0';
        Say({count, operandCount == 1 ? " operand" : " operands", ", expected 3 or none"});
        WrongCall();
    }
    Flush();
    return status;
}
