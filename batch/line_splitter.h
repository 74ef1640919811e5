// Splitting a batch of durations (the command line's standard input, a pasted text, a chosen
// file) into lines, and each line into the texts of its fields. Pure: bytes in, fields out,
// whatever the blocks the input arrives in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/duration_conversion.h"

// Bytes of a field that are kept: what a box of the window holds.
constexpr std::size_t FIELD_TEXT_LIMIT = TEXT_BUFFER_SIZE - 1;

// One way of cutting a line into fields, followed byte by byte so that a line of any length
// needs no more room than the first three fields' texts.
struct FieldTracker {
    std::uint64_t count;                    // fields begun so far
    std::size_t length;                     // bytes kept of the current field
    std::uint8_t state;                     // where in a field the last byte left it
    // Slots 1 to 3 hold the first three fields, NUL-terminated when done. Slot 0 takes the
    // spaces before a line's first field and slot 4 every field after the third, so that each
    // byte has a place to go without a branch.
    char text[5][TEXT_BUFFER_SIZE];
};

// The longest line that is cut in one piece, without a loop over its bytes.
constexpr std::size_t SHORT_LINE = 32;

// What one line holds.
struct LineFields {
    std::uint64_t number;                   // 1 for the input's first line
    bool blank;                             // empty, or only spaces and tabs
    std::uint64_t count;                    // its fields: 3 for a duration
    const char* text[3];                    // the first three fields' texts, NUL-terminated
};

// The state of an input split into lines: the line in progress, carried across blocks.
struct LineSplitter {
    const char* next;                       // the unread part of the block given last
    const char* end;
    std::uint64_t lineNumber;               // lines begun so far
    bool lineOpen;                          // a line has begun and not ended
    bool ended;                             // no more blocks come
    bool pendingCarriageReturn;             // the last byte given was a CR, held back
    bool sawComma, sawTab, blank;
    int byteOrderMarkSeen;                  // bytes of a UTF-8 byte order mark at the start, -1 once past it
    FieldTracker commas, tabs, spaces;
    char shortLine[SHORT_LINE + 1];         // a short line's copy, its fields ended in place
};

void StartInput(LineSplitter& splitter);

// The next block of the input; its bytes must stay in place until NextLine returns false.
void GiveInput(LineSplitter& splitter, const char* block, std::size_t length);

// The input has ended: the last line may lack its line end.
void EndInput(LineSplitter& splitter);

// The next complete line, if there is one in what has been given; false when the splitter needs
// another block (or, after EndInput, when every line has been given out). The texts stay valid
// until the next call.
bool NextLine(LineSplitter& splitter, LineFields& line);
