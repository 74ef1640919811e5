// The answer to one line of a batch: its total, out-of-range, invalid or a blank line, and the
// message that an invalid line earns. Every program that answers batches writes these bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "batch/line_splitter.h"

// Room for any answer, without its line end: a total takes at most 11 bytes, as many as WriteTotal
// stores, and "out-of-range" 12.
constexpr std::size_t LINE_ANSWER_ROOM = 16;

// Room for any message of a line or a table's row: "line ", a count of 20 digits, ", field \"",
// a name of up to 254 bytes (a header's field, as a box would hold it), "\": missing (", another
// count and " fields)" take 328 bytes.
constexpr std::size_t LINE_MESSAGE_ROOM = 336;

// Writes the answer to a line at out (LINE_ANSWER_ROOM bytes), without a line end, and returns its
// length: the total in signed decimal, "out-of-range", "invalid", or nothing for a blank line.
// failed is set when the line gave out-of-range or invalid, and left alone otherwise.
std::size_t WriteLineAnswer(const LineFields& line, char* out, bool& failed);

// Writes what a program says of a line that gave invalid, after its name and ": ", at out
// (LINE_MESSAGE_ROOM bytes), without a line end ("line 4: 2 fields, expected 3"), and returns
// its length; 0 for a line that gave anything else.
std::size_t WriteLineMessage(const LineFields& line, char* out);

// Writes a total in signed decimal at out and returns its length; the 11 bytes from out may all
// be written.
std::size_t WriteTotal(std::int32_t total, char* out);

// Writes a count (a line number, a number of fields) in decimal at out, at most 20 bytes, and
// returns its length: for the messages, where a count's length needs no care for speed.
std::size_t WriteCount(std::uint64_t count, char* out);
