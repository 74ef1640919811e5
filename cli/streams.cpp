// The program's standard output and standard error.
#include "cli/streams.h"

#include "batch/line_answers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

char Input[INPUT_BLOCK];
char Output[OUTPUT_ROOM];
std::size_t OutputLength;
char Messages[MESSAGES_ROOM];
std::size_t MessagesLength;

// Put together here because printf and its kin would be the larger part of the Windows program.
// Standard error stays in text mode: on Windows its line ends become CR LF.
void Say(std::initializer_list<const char*> pieces)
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

// What could not be written is lost, and the status must say so.
void WriteFailed(int error)
{
    Say({"write error: ", std::strerror(error)});
    std::exit(3);
}

void Flush()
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

void Drain()
{
    Flush();
    for (const char* said = Messages; said != Messages + MessagesLength;) {
        auto length = static_cast<std::size_t>(
            static_cast<const char*>(std::memchr(said, '\n', static_cast<std::size_t>(Messages + MessagesLength - said))) - said);
        char text[LINE_MESSAGE_ROOM + 1];
        std::memcpy(text, said, length);
        text[length] = '\0';
        Say({text});
        said += length + 1;
    }
    MessagesLength = 0;
}

char* Reserve(std::size_t length)
{
    if (OutputLength + length > sizeof Output)
        Flush();
    return Output + OutputLength;
}
