// Standard input as a file on disk, read at any place from any thread, and the processors that
// may read it.
#pragma once

#include <cstddef>
#include <cstdint>

// Standard input as a regular file: where it stands, and its size when looked at.
struct InputFile {
    std::uint64_t offset;
    std::uint64_t size;
};

// True, with the file's facts, when standard input is a regular file.
bool StandardInputFile(InputFile& file);

// Reads up to length bytes of standard input at offset, without moving where it stands for the
// other readers: the count read, 0 at the file's end, -1 with error set (an errno value).
long ReadInputAt(char* to, std::size_t length, std::uint64_t offset, int& error);

// Leaves standard input standing at offset, where reading it to there would have left it.
void SetInputOffset(std::uint64_t offset);

// The processors that this process may run on.
unsigned AvailableProcessors();
