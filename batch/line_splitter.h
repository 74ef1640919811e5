// Splitting a batch of durations (the command line's standard input, a pasted text, a chosen
// file) into lines, and each line into the texts of its fields. Pure: bytes in, fields out,
// whatever the blocks the input arrives in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/duration_conversion.h"

// Where the splitter's bytes are classified in vectors, a table's rows of commas or tabs are cut
// from masks of them, most where they lie in the block, and a loop of rows takes the rows that
// they give from NextCutRow first. Elsewhere, as in the portable build that serves the
// WebAssembly page, whose size has a budget, NextRow cuts a spaced table's short rows itself.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(ZEMBRIK_PORTABLE_BYTES)
#define ZEMBRIK_SSE2_BYTES 1
constexpr bool SHORT_ROWS_APART = true;
#else
constexpr bool SHORT_ROWS_APART = false;
#endif

// Bytes of a field that are kept: what a box of the window holds.
constexpr std::size_t FIELD_TEXT_LIMIT = zembrik::BOX_TEXT_LIMIT;

// Which fields of a table's rows hold the duration: three (hours, minutes and seconds) or one in
// the H:M:S form, by number from 1. A field given by name has number 0 until the header row names
// it. count 0: as a line of its own gives them, its first three fields or its one H:M:S field.
struct FieldChoice {
    std::size_t count;                      // 0, 1 or 3
    std::uint64_t number[3];
    const char* name[3];                    // for a number 0
    std::size_t nameLength[3];
};

// A header row's fields, each written out as it ends, one after another and each ended by a NUL,
// as long as they fit in room.
struct FieldList {
    char* out;
    std::size_t room;
    std::size_t length;                     // bytes written
    std::uint64_t count;                    // fields written
};

// The fields of a line cut one way, followed byte by byte so that a line of any length needs no
// more room than the first three fields' texts.
struct FieldTracker {
    std::uint64_t count;                    // fields begun so far
    std::size_t length;                     // bytes kept of the current field
    std::size_t slot;                       // where the current field's text goes
    // In a table: the fields kept in slots 1 to 3, or, in a header row, every field in slot 1 in
    // turn, each matched against the names. Null for a line cut on its own.
    const FieldChoice* choice;
    bool headerRow;
    std::uint64_t colonField;               // the field whose colons are followed
    std::uint64_t named[3];                 // in a header row: the field that has each name
    FieldList* list;                        // in a header row: where its fields go, or null
    // Slots 1 to 3 hold the first three fields, NUL-terminated when done. Slot 0 takes the
    // spaces before a line's first field and slot 4 every field after the third, so that each
    // byte has a place to go without a test of which field it is in.
    char text[5][zembrik::TEXT_BUFFER_SIZE];
    // The first field once more, cut at its colons, each part as a box would hold it: a line of
    // that one field may be a spreadsheet's H:M:S. Slot 3 takes every part after the third.
    std::uint64_t colons;
    std::size_t partLength;
    char part[4][zembrik::TEXT_BUFFER_SIZE];
};

// Where a comma-separated field stands after its last byte.
enum class CommaState : std::uint8_t { FieldStart, Plain, Quoted, QuoteSeen };

struct CommaTracker {
    FieldTracker fields;
    CommaState state;
    char separator;                         // a comma; a tab in a table of tabs
};

struct SpaceTracker {
    FieldTracker fields;
    bool betweenFields;                     // the last byte was a space, or none has come
};

// The bytes that the short-line cutter looks at in one go: a line of up to 62 bytes and its line
// end is cut from one window.
constexpr std::size_t WINDOW_SIZE = 64;

// What one line holds.
struct LineFields {
    std::uint64_t number;                   // 1 for the input's first line
    bool blank;                             // empty, or only spaces and tabs
    // Its fields: 3 for a duration, 0 for a blank line. A line of one field that holds exactly
    // two colons counts as the three parts between them.
    std::uint64_t count;
    // The first three fields' texts, each ended by a NUL; or, in a row that NextCutRow cuts in
    // place, by the byte after the field in the block (a separator, a quote or a line end), which
    // the reading rule never takes, where no space or control byte before it could be skipped.
    const char* text[3];
};

// How the lines of an input are cut: each line on its own (the separator that it holds decides),
// or as one table, whose first row decides the separator of every row.
enum class TableSeparator : std::uint8_t { EachLine, FirstRow, Comma, Tab, Spaces };

// Why a table's row gives no duration, beside the count of its fields.
enum class RowFault : std::uint8_t { None, MissingField, Colons, UnclosedQuote };

// The state of an input split into lines: the line in progress, carried across blocks.
struct LineSplitter {
    const char* next;                       // the unread part of the block given last
    const char* end;
    std::uint64_t lineNumber;               // lines given out so far
    bool lineOpen;                          // a line has begun and not ended
    bool ended;                             // no more blocks come
    bool pendingCarriageReturn;             // the last byte given was a CR, held back
    bool sawComma, sawTab, blank;
    bool begun, quoteFirst;                 // the line has a byte; its first byte is a quote
    int byteOrderMarkSeen;                  // bytes of a UTF-8 byte order mark at the start, -1 once past it
    CommaTracker commas;
    FieldTracker tabs;
    SpaceTracker spaces;
    // A table: its separator, the fields chosen, and a second comma-style tracker for tabs, where
    // a quoted field may hold a tab or a line end as in a comma's.
    TableSeparator separator;
    bool header;                            // the table's first row names its fields
    bool shortLines;                        // a line may be cut from the window's masks
    bool shortRows;                         // so may a row of a table of commas or tabs
    // The fields that a row cut in place gives (the three chosen, else its first three), and the
    // last of them.
    std::uint64_t rowTaken[3], rowTakenLast;
    FieldChoice choice;
    CommaTracker quotedTabs;
    std::uint64_t rowLineFeeds;             // line feeds inside the row in progress's quotes
    // Of the row given out last: the bytes of its line end (0, LF 1, CR LF 2), its count of
    // fields and why it gave no duration; and, for a header row, the first name it lacks (1 to
    // 3, 0 for none).
    std::uint8_t lineEnd;
    std::uint64_t rowFields;
    std::uint64_t rowColons;
    RowFault fault;
    std::size_t faultChoice;                // the choice's field that a MissingField row lacks
    bool headerPending;                     // the row in progress is the table's header
    std::size_t missingName;
    // A copy of WINDOW_SIZE bytes of the block from windowStart (before the block's first window,
    // the block's start, with masks that show no line feed), spaces and line feeds turned to NULs
    // so that each field's text ends in place, its last byte a NUL that stands as the text of a
    // field that a line lacks; and masks of what its bytes were (bit i for byte i), those of its
    // commas and quotes once a CSV line has been cut from it.
    const char* windowStart;
    std::uint64_t lineFeeds, spaceBytes, otherSeparators, commaBytes, quoteBytes;
    bool commasKnown;
    char window[WINDOW_SIZE];
    // Masks of a table's block 64 bytes at a time, as NextCutRow looks at it in place: those of
    // the 64 bytes that lie rowChunkLeft bytes before the block's end (0 before any) and of the
    // 64 after them, each byte looked at once however the rows lie across them.
    std::size_t rowChunkLeft;
    std::uint64_t chunkLineFeeds[2], chunkSeparators[2], chunkQuotes[2];
    bool wideRows;                          // the last row cut ran past its first 64 bytes
};

void StartInput(LineSplitter& splitter);

// An input that is one table: the fields chosen (choice.count 0 for a line's own), and whether
// its first row is a header, which names fields for the choice and which is given out as a
// row like any other.
void StartTable(LineSplitter& splitter, const FieldChoice& choice, bool header);

// A table's input that goes on from a row end of the table whose first row table has given out,
// as a piece of a file cut at a row end is answered on its own: the same separator and fields,
// the header's names now their numbers, and its rows numbered on after lineNumber lines.
void StartTableAfterRow(LineSplitter& splitter, const LineSplitter& table, std::uint64_t lineNumber);

// An input that goes on from one of a larger input's line ends, as a piece of a file cut at a
// line end is answered on its own: its first bytes begin a line like any other, so no byte order
// mark is looked for, a spreadsheet writing one only at the very start of a file.
void StartInputAfterLineEnd(LineSplitter& splitter);

// The fields of a table's first row (after a byte order mark), each as a header row's are
// matched against the names of a choice: unquoted, cut as a box holds it, and up to a NUL that
// it holds. Written into out one after another, each ended by a NUL, as long as they fit in
// room; returns the bytes written. The row need not end within the bytes given; the splitter is
// room for the work.
std::size_t FirstRowFields(LineSplitter& splitter, const char* input, std::size_t length, char* out, std::size_t room);

// The next block of the input; its bytes must stay in place until NextLine returns false (or
// NextLines 0).
void GiveInput(LineSplitter& splitter, const char* block, std::size_t length);

// The input has ended: the last line may lack its line end.
void EndInput(LineSplitter& splitter);

// The next complete line, if there is one in what has been given; false when the splitter needs
// another block (or, after EndInput, when every line has been given out). The texts stay valid
// until the next call. For an input started by StartInput or StartInputAfterLineEnd.
bool NextLine(LineSplitter& splitter, LineFields& line);

// Up to most lines (1 or more) as NextLine gives them one by one, into lines; returns how many, 0
// where NextLine would return false. The lines after the first are those cut from the window of
// 64 bytes that the first leaves, so that the texts of all stay valid until the next call: a loop
// of lines takes a window's lines with one call.
std::size_t NextLines(LineSplitter& splitter, LineFields* lines, std::size_t most);

// The same for a table (StartTable): its next row, which a quoted field may carry over line ends;
// its number is that of its first line, and a row that gives no duration has count 0. Where
// SHORT_ROWS_APART, every row is followed byte by byte: a loop of rows asks NextCutRow first.
bool NextRow(LineSplitter& splitter, LineFields& line);

// The most bytes of a row, its line end with them, that NextCutRow gives.
constexpr std::size_t CUT_ROW_LIMIT = 1024;

// The table's next row where it can be cut from masks of its bytes, as nearly every row after the
// first of a table is (its bytes all in the block given last, and at most CUT_ROW_LIMIT), as
// NextRow would give it; false, with no row given out, for every other row, which NextRow gives.
// The texts stay valid until the next call.
bool NextCutRow(LineSplitter& splitter, LineFields& line);

// The line in progress holds bytes of the current block, or a byte order mark's first bytes: at a
// block's end, its bytes so far belong to a line still to be given out.
bool InLine(const LineSplitter& splitter);
