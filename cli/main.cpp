// zembrik-cli: the millisecond totals of durations, given as three operands or as lines of
// standard input, decided to the last millisecond as the window decides them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "batch/batch_answers.h"
#include "batch/batch_options.h"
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

// Answers are gathered here and written in blocks.
static char Output[1 << 18];
static std::size_t OutputLength;

static char Input[1 << 18];
static char Messages[1 << 14];
static BatchAnswers Answers;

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

// The answer to three operands: 0 for a total, 1 for out-of-range.
static int AnswerOperands(const char* const texts[3])
{
    LineFields line = {0, false, 3, {texts[0], texts[1], texts[2]}};
    // Written in place, with the line end after it.
    char* out = Reserve(LINE_ANSWER_ROOM + sizeof LINE_END - 1);
    auto [kind, length] = AnswerLine(line, out);
    std::memcpy(out + length, LINE_END, sizeof LINE_END - 1);
    OutputLength += length + sizeof LINE_END - 1;
    return kind != AnswerKind::Total;
}

// The answers so far to standard output, and each message gathered to standard error.
static void Drain(AnswerRoom& room)
{
    OutputLength = room.outputLength;
    Flush();
    room.outputLength = 0;
    for (const char* said = room.messages; said != room.messages + room.messagesLength;) {
        auto length = static_cast<std::size_t>(static_cast<const char*>(std::memchr(said, '\n', static_cast<std::size_t>(room.messages + room.messagesLength - said))) - said);
        char text[LINE_MESSAGE_ROOM + 1];
        std::memcpy(text, said, length);
        text[length] = '\0';
        Say({text});
        said += length + 1;
    }
    room.messagesLength = 0;
}

// A wrong call: what is wrong, the usage and where to look, on standard error.
static int WrongCall(const char* message)
{
    char text[TEXT_ROOM];
    Say({message});
    std::fwrite(text, 1, WriteUsage(PROGRAM_NAME, text), stderr);
    std::fwrite(text, 1, WriteTryHelp(PROGRAM_NAME, text), stderr);
    return 2;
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
static int AnswerInput(const BatchOptions& options)
{
    StartAnswers(Answers, options, LINE_END, false);
    AnswerRoom room = {Output, 0, sizeof Output, Messages, 0, sizeof Messages};
    for (;;) {
        // What has been answered goes out before the program waits for more: someone typing, or
        // a program that writes a line and reads its answer, gets each answer when its line has
        // been read. A file's blocks come at once, so this costs one write a block.
        Drain(room);
        long length = ReadInput();
        if (length < 0) {
            Say({"read error: ", std::strerror(errno)});
            return 3;
        }
        if (length == 0)
            EndAnswers(Answers);
        else
            GiveAnswers(Answers, Input, static_cast<std::size_t>(length));
        for (;;) {
            BatchStep step = AnswerLines(Answers, room);
            if (step == BatchStep::NeedInput)
                break;
            if (step == BatchStep::MissingName) {
                char said[CALL_MESSAGE_ROOM];
                WriteMissingName(Answers.splitter.choice, Answers.splitter.missingName, said);
                return WrongCall(said);
            }
            Drain(room);
        }
        if (length == 0) {
            Drain(room);
            return AnyFailed(Answers);
        }
    }
}

int main(int argc, char** argv)
{
#ifdef _WIN32
    // In text mode the C runtime would end the input at a byte 0x1A and rewrite line ends.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#endif
    static Call call;
    ReadCall(argc - 1, argv + 1, call);
    switch (call.kind) {
    case CallKind::Help: {
        char text[TEXT_ROOM];
        WriteUsage(PROGRAM_NAME, text);
        EmitText(text);
        WriteHelp(PROGRAM_NAME, text);
        EmitText(text);
        Flush();
        return 0;
    }
    case CallKind::Version:
        EmitText(PROGRAM_NAME " " ZEMBRIK_VERSION_TEXT);
        Flush();
        return 0;
    case CallKind::Wrong:
        return WrongCall(call.message);
    case CallKind::Input:
        return AnswerInput(call.options);
    case CallKind::Operands:
        break;
    }
    char texts[3][TEXT_BUFFER_SIZE];
    for (int i = 0; i < 3; ++i)
        zembrik::AddToBox(texts[i], 0, call.operands[i], std::strlen(call.operands[i]));
    const char* const operands[3] = {texts[0], texts[1], texts[2]};
    int status = AnswerOperands(operands);
    Flush();
    return status;
}
