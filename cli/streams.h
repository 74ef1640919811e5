// The program's standard output and standard error: answers gathered in one buffer and written
// in blocks, messages said at once.
#pragma once

#include <cstddef>
#include <initializer_list>


// The program's name, as every message and the usage give it.
#define PROGRAM_NAME "zembrik-cli"

// Each system's own line end, as its other console tools write it.
#ifdef _WIN32
inline constexpr char LINE_END[] = "\r\n";
#else
inline constexpr char LINE_END[] = "\n";
#endif
constexpr std::size_t LINE_END_LENGTH = sizeof LINE_END - 1;

// The bytes that one read of standard input asks for, and where they are read.
constexpr std::size_t INPUT_BLOCK = 1 << 18;
extern char Input[INPUT_BLOCK];

// Answers are gathered here and written in blocks.
constexpr std::size_t OUTPUT_ROOM = 1 << 18;
extern char Output[OUTPUT_ROOM];
extern std::size_t OutputLength;

// The messages of lines, each ended by LF, gathered here until the output is written.
constexpr std::size_t MESSAGES_ROOM = 1 << 14;
extern char Messages[MESSAGES_ROOM];
extern std::size_t MessagesLength;

// What is said of a regular file that ends before the size it had when the program began.
inline constexpr char INPUT_SHRANK[] = "the file shrank while it was read";

// A message to standard error: the program's name, the pieces and a line end.
void Say(std::initializer_list<const char*> pieces);

// A failed write ends the program at once, with a message and exit 3.
[[noreturn]] void WriteFailed(int error);

// Writes what the output holds.
void Flush();

// Writes what the output holds, then says each message gathered.
void Drain();

// Room for one line of at most length bytes at the end of the output.
char* Reserve(std::size_t length);
