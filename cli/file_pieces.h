// A file on standard input answered in pieces on several threads, written as one thread writes it.
#pragma once

#include "batch/batch_answers.h"
#include "cli/input_file.h"

// Below this many bytes a file is answered on one thread: starting the others would cost more.
constexpr std::uint64_t PIECES_FROM = 4 * std::uint64_t{1 << 18};

// At most this many threads answer one file, which bounds the memory the pieces take.
constexpr unsigned MOST_THREADS = 32;

// Answers standard input, the file, from where it stands to its end on threads threads (2 or
// more): the output, the messages, where they fall between each other, and the exit status are
// those of one thread reading it block by block. -1, with nothing read, where no thread could be
// started.
int AnswerFileInPieces(const InputFile& file, unsigned threads);

// The same for a table, answers started on its options: the main thread answers its first row,
// and the threads the rows after it. -1, with nothing read or written, where the first row does
// not end in the first block, or no thread could be started.
int AnswerTableInPieces(const InputFile& file, unsigned threads, BatchAnswers& answers);
