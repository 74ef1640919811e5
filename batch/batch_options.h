// The command line of the programs that answer batches (zembrik-cli, the npm package's command):
// its options, read in one place, and its usage and help, written once with the program's name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "batch/line_splitter.h"

// How a batch is read: as lines on their own, or, with any of these, as one table.
struct BatchOptions {
    bool header;                            // --header: the first row names the fields
    bool append;                            // --append: each row as it came, its answer added
    FieldChoice fields;                     // --fields=LIST; count 0 without it
};

bool IsTable(const BatchOptions& options);

enum class CallKind : unsigned char { Operands, Input, Help, Version, Wrong };

// Room for what a wrong call says, after the program's name and ": ", without a line end.
constexpr std::size_t CALL_MESSAGE_ROOM = 384;

struct Call {
    CallKind kind;
    const char* operands[3];                // for Operands
    int operandIndex[3];                    // the operands' places among the arguments
    BatchOptions options;                   // for Input; names point into the arguments
    std::uint64_t jobs;                     // --jobs=N, 1 or more; 0 without it
    char message[CALL_MESSAGE_ROOM];        // for Wrong, NUL-terminated
};

// The options that only some programs read: --jobs=N, the threads of zembrik-cli.
enum class OwnOptions : unsigned char { None, Jobs };

// Reads the arguments after the program's name. The first of -h, --help and --version acts; --
// makes every later argument an operand; any other argument that begins with - and is no
// option is an operand, as a negative number is (so is --jobs=N for a program without it).
void ReadCall(int count, const char* const* arguments, Call& call, OwnOptions own = OwnOptions::None);

// The usage (its first line "Usage: NAME HOURS MINUTES SECONDS"), the help that follows it, and
// the line that ends what a wrong call says, each with the program's name and LF line ends.
// The help lists ownOptions, the lines of the options that only this program reads, after the
// options of every batch. Each writes at most TEXT_ROOM bytes with a name of up to 32 bytes
// (and, for the help, own options of up to 512), and returns its length.
constexpr std::size_t TEXT_ROOM = 4096;
std::size_t WriteUsage(const char* name, char* out);
std::size_t WriteHelp(const char* name, const char* ownOptions, char* out);
std::size_t WriteTryHelp(const char* name, char* out);

// What is said where a header row lacks a name of the choice (1 for its first), as a wrong call:
// at most CALL_MESSAGE_ROOM bytes, NUL-terminated; returns the length.
std::size_t WriteMissingName(const FieldChoice& fields, std::size_t which, char* out);
