// A batch answered line by line into buffers that the program drains: the one loop of every way
// in that answers batches (zembrik-cli, the WebAssembly module of the page and the package).
#pragma once

#include <cstddef>
#include <cstdint>

#include "batch/batch_options.h"
#include "batch/line_answers.h"
#include "batch/line_splitter.h"

// What a line gave.
enum class AnswerKind : std::uint8_t { Total, Blank, Header, OutOfRange, Invalid };

// An answer written: its kind and its length. Returned in registers, where a length stored through
// a reference and read back cost the loop of lines a load and a store a line.
struct LineAnswer {
    AnswerKind kind;
    std::size_t length;
};

// Writes the answer to a line at out (LINE_ANSWER_ROOM bytes), without a line end; a header row is
// the caller's to know.
LineAnswer AnswerLine(const LineFields& line, char* out);

// Where the answers and the messages go: what each buffer holds so far, and its size. Each
// message is a line ended by LF, without the program's name ("line 4: 2 fields, expected 3"); a
// line out of range is said only where the caller asks (sayOutOfRange), by its line alone
// ("line 5"), for a caller that lists where each failed row starts.
struct AnswerRoom {
    char* output;
    std::size_t outputLength;
    std::size_t outputSize;
    char* messages;
    std::size_t messagesLength;
    std::size_t messagesSize;
};

// Why AnswerLines returned: every line that the input so far completes is answered; the buffers
// must be drained before it goes on; or the header lacks a name of --fields, a wrong call, of
// which nothing has been written (WriteMissingName says it).
enum class BatchStep : std::uint8_t { NeedInput, Drain, MissingName };

constexpr std::size_t HEADER_HOLD = 4096;

struct BatchAnswers {
    LineSplitter splitter;
    BatchOptions options;
    const char* lineEnd;                    // after an answer on a line of its own
    std::size_t lineEndLength;
    std::uint64_t lines, invalid, outOfRange;
    bool sayOutOfRange;                     // set by the caller after StartAnswers
    bool headerAnswered;
    // --append: how far the current block's bytes are written; whether the block's end has been
    // written; a CR held back at the previous block's end, written once it is known to be a byte
    // of the row; and what is still to be written of the row answered last.
    const char* written;
    bool blockDone;
    bool heldCarriageReturn;
    bool owedCarriageReturn;
    const char* pendingFrom;
    const char* pendingTo;
    char tail[LINE_ANSWER_ROOM + 4];
    std::size_t tailLength;
    // The bytes of the first row from earlier blocks, held until it is answered, so that a header
    // that lacks a name has nothing written and a byte order mark alone gives nothing; a longer
    // first row is written as it comes.
    char held[HEADER_HOLD];
    std::size_t heldLength, heldWritten;
    bool heldReleased;                      // the first row outgrew the room: written as it comes
};

// A new batch, with the options read from the call and the line end written after each answer
// (the row's own with --append), "\n" or "\r\n"; afterLineEnd: the input goes on from a line end
// of a larger one.
void StartAnswers(BatchAnswers& answers, const BatchOptions& options, const char* lineEnd, bool afterLineEnd);

// The next block, which must stay in place until AnswerLines returns NeedInput.
void GiveAnswers(BatchAnswers& answers, const char* block, std::size_t length);

// The input has ended.
void EndAnswers(BatchAnswers& answers);

// Answers what the blocks so far complete, into room.
BatchStep AnswerLines(BatchAnswers& answers, AnswerRoom& room);

// Some line gave out-of-range or invalid.
bool AnyFailed(const BatchAnswers& answers);
