// zembrik-cli: the millisecond totals of durations, given as three operands or as lines of
// standard input, decided to the last millisecond as the window decides them.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "batch/batch_answers.h"
#include "batch/batch_options.h"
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

static BatchAnswers Answers;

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

// The answer to three operands: 0 for a total, 1 for out-of-range.
static int AnswerOperands(const char* const texts[3])
{
    LineFields line = {0, false, 3, {texts[0], texts[1], texts[2]}};
    // Written in place, with the line end after it.
    char* out = Reserve(LINE_ANSWER_ROOM + LINE_END_LENGTH);
    auto [kind, length] = AnswerLine(line, out);
    std::memcpy(out + length, LINE_END, LINE_END_LENGTH);
    OutputLength += length + LINE_END_LENGTH;
    return kind != AnswerKind::Total;
}

// The answers so far to standard output, and each message gathered to standard error.
static void Drain(AnswerRoom& room)
{
    OutputLength = room.outputLength;
    MessagesLength = room.messagesLength;
    Drain();
    room.outputLength = 0;
    room.messagesLength = 0;
}

// A wrong call: what is wrong, the usage and where to look, on standard error.
static int WrongCall(std::initializer_list<const char*> message)
{
    char text[TEXT_ROOM];
    Say(message);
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

// Standard input to its end, block by block: one answer per line, in order. A large file is
// answered on threads threads (0: one for each processor), with the same output.
static int AnswerInput(const BatchOptions& options, unsigned threads)
{
    InputFile file;
    bool regular = StandardInputFile(file);
    if (regular && file.offset < file.size && file.size - file.offset >= PIECES_FROM) {
        if (threads == 0)
            threads = AvailableProcessors();
        StartAnswers(Answers, options, LINE_END, false);
        int status = threads < 2            ? -1
                     : IsTable(options) ? AnswerTableInPieces(file, threads, Answers)
                                        : AnswerFileInPieces(file, threads);
        if (status >= 0)
            return status;
    }
    std::uint64_t read = 0;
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
        if (length == 0) {
            // A file cut short while it is read ends at its last whole line: the line in
            // progress may have lost its end.
            if (regular && file.offset + read < file.size) {
                Say({"read error: ", INPUT_SHRANK});
                return 3;
            }
            EndAnswers(Answers);
        } else {
            read += static_cast<std::uint64_t>(length);
            GiveAnswers(Answers, Input, static_cast<std::size_t>(length));
        }
        for (;;) {
            BatchStep step = AnswerLines(Answers, room);
            if (step == BatchStep::NeedInput)
                break;
            if (step == BatchStep::MissingName) {
                char said[CALL_MESSAGE_ROOM];
                WriteMissingName(Answers.splitter.choice, Answers.splitter.missingName, said);
                return WrongCall({said});
            }
            Drain(room);
        }
        if (length == 0) {
            Drain(room);
            return AnyFailed(Answers);
        }
    }
}

static const char JOBS_HELP[] =
    "      --jobs=N       answer a file on standard input on N threads (by default, as many\n"
    "                     as the processors it may run on); the output is one thread's\n";

int main(int argc, char** argv)
{
#ifdef _WIN32
    // In text mode the C runtime would end the input at a byte 0x1A and rewrite line ends.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#endif
    static Call call;
    ReadCall(argc - 1, argv + 1, call, OwnOptions::Jobs);
    switch (call.kind) {
    case CallKind::Help: {
        char text[TEXT_ROOM];
        WriteUsage(PROGRAM_NAME, text);
        EmitText(text);
        WriteHelp(PROGRAM_NAME, JOBS_HELP, text);
        EmitText(text);
        Flush();
        return 0;
    }
    case CallKind::Version:
        EmitText(PROGRAM_NAME " " ZEMBRIK_VERSION_TEXT);
        Flush();
        return 0;
    case CallKind::Wrong:
        return WrongCall({call.message});
    case CallKind::Input:
        // More threads than the pieces' room would take no more of them.
        return AnswerInput(call.options, static_cast<unsigned>(std::min<std::uint64_t>(call.jobs, MOST_THREADS)));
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
