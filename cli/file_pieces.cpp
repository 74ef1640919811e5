// A file answered in pieces.
//
// The file is cut into the blocks that one thread would read, from where standard input stands;
// a piece holds the lines whose first byte lies in its block, and its last line runs on past the
// block to its line end. Each piece is answered on its own thread into a slot of its own, and
// the main thread writes the slots in the file's order through the one output buffer. One
// thread writes its buffers, the answers and then the messages, before each read and where
// either is too full for the next line: the pieces note where each read began and where each
// message falls among their answers, so that the writes and the messages come in the same order
// and the same sizes as one thread's. A table's pieces hold its rows instead, cut at row ends,
// and mark where one thread looks at its room.
#include "cli/file_pieces.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "batch/batch_answers.h"
#include "batch/line_answers.h"
#include "batch/line_splitter.h"
#include "cli/streams.h"

namespace {

// The bytes read at a time past a piece's block, for its last line: nearly always a short one.
// A power of two that divides INPUT_BLOCK: from the end of a block, no such read spans two of
// one thread's blocks.
constexpr std::size_t TAIL_READ = 1 << 12;

// What a slot holds of its piece's answers before the writer must take them.
constexpr std::size_t ANSWERS_ROOM = 1 << 19;
constexpr std::size_t PIECE_MESSAGES = 1 << 12;

// A block read on no line yet answered: the writer writes what its buffer holds, as one thread
// does before each read. Block numbers count from where standard input stood; the file's end
// comes after every block.
struct BlockRead {
    std::size_t at;                         // in the slot's answers
    std::uint64_t block;
};
constexpr std::uint64_t FILE_END = UINT64_MAX;

// A line that earns a message, numbered within its piece, and where its answer begins.
struct LineMessage {
    std::size_t at;
    LineFields line;
};

// Why a piece ended before its last line: a read failed (an errno value), or the file shrank.
enum class ReadFault : std::uint8_t { None, Error, Shrank };

struct Slot {
    std::uint64_t piece;                    // the piece it holds, or waits for
    // What the writer may take, under the lock: the answers and messages up to these counts.
    std::size_t answersShown, messagesShown, readsShown;
    bool full;                              // the worker waits for the writer to take all
    bool done;
    // The piece's own, at its end: its lines, whether one gave no total, why it stopped.
    std::uint64_t lines;
    bool failed;
    ReadFault fault;
    int error;
    // Written by the worker alone beyond the counts shown.
    std::size_t answersLength, messageCount, readCount;
    char* answers;
    LineMessage* messages;
    // A table's piece: its messages as text (messageCount bytes) and the marks of its rows.
    char* messageTexts;
    OutputMark* marks;
    std::size_t markCount, marksShown;
    // A piece's reads that precede an answer: its block, then those past it; reads before the
    // same answer leave only the latest. Lines take two; a table's row with --append, whose
    // bytes come before its answer, may take a read of each block it spans.
    BlockRead reads[4];
};

// Two slots for each thread: while the writer takes one piece, every thread has the next to do.
constexpr std::size_t MOST_SLOTS = 2 * MOST_THREADS;

struct Worker {
    char* block;                            // a piece's block and the byte before it
    char tail[TAIL_READ];
    LineSplitter splitter;
};

// What a slot holds of a table's piece: its messages' text and their marks, and with --append a
// mark for each row.
constexpr std::size_t MESSAGE_TEXT_ROOM = 1 << 14;
constexpr std::size_t MARKS_ROOM = 1 << 15;

// The room of every slot and thread, in memory that is touched only as it is used: a file of
// typed lines fills a slot's answers to four fifths and none of its messages.
char SlotAnswers[MOST_SLOTS][ANSWERS_ROOM];
LineMessage SlotMessages[MOST_SLOTS][PIECE_MESSAGES];
char SlotMessageTexts[MOST_SLOTS][MESSAGE_TEXT_ROOM];
OutputMark SlotMarks[MOST_SLOTS][MARKS_ROOM];
char WorkerBlocks[MOST_THREADS][INPUT_BLOCK + 1];

InputFile File;
std::uint64_t PieceCount;
std::size_t SlotCount;
Slot Slots[MOST_SLOTS];
pthread_mutex_t Lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t WriterWakes = PTHREAD_COND_INITIALIZER, WorkersWake = PTHREAD_COND_INITIALIZER;
std::uint64_t NextPiece;
bool Stopping;

// With the lock held: waits until ready() holds.
template <typename Ready>
void WaitFor(pthread_cond_t& wakes, Ready ready)
{
    while (!ready())
        pthread_cond_wait(&wakes, &Lock);
}

Slot& SlotOf(std::uint64_t piece)
{
    return Slots[piece % SlotCount];
}

// What the worker has written goes to the writer; with full, the worker waits until the writer
// has taken it all and the slot is empty again.
void Show(Slot& slot, bool full)
{
    pthread_mutex_lock(&Lock);
    slot.answersShown = slot.answersLength;
    slot.messagesShown = slot.messageCount;
    slot.readsShown = slot.readCount;
    slot.marksShown = slot.markCount;
    slot.full = full;
    pthread_cond_signal(&WriterWakes);
    if (full) {
        WaitFor(WorkersWake, [&] { return !slot.full || Stopping; });
        slot.answersLength = 0;
        slot.messageCount = 0;
        slot.readCount = 0;
        slot.markCount = 0;
    }
    pthread_mutex_unlock(&Lock);
}

void NoteRead(Slot& slot, std::uint64_t block)
{
    if (slot.readCount > 0 && slot.reads[slot.readCount - 1].at == slot.answersLength)
        slot.reads[slot.readCount - 1].block = block;
    else
        slot.reads[slot.readCount++] = {slot.answersLength, block};
}

void Answer(Slot& slot, const LineFields& line)
{
    if (slot.answersLength + LINE_ANSWER_ROOM + LINE_END_LENGTH > ANSWERS_ROOM || slot.messageCount == PIECE_MESSAGES)
        Show(slot, true);
    char* out = slot.answers + slot.answersLength;
    auto [kind, length] = AnswerLine(line, out);
    std::memcpy(out + length, LINE_END, LINE_END_LENGTH);
    slot.failed |= kind >= AnswerKind::OutOfRange;
    if (kind == AnswerKind::Invalid)
        slot.messages[slot.messageCount++] = {slot.answersLength, line};
    slot.answersLength += length + LINE_END_LENGTH;
}

// Bytes of the file at offset, read from the block of that number, and the lines they end.
void Give(Worker& worker, Slot& slot, const char* from, const char* to, std::uint64_t block)
{
    NoteRead(slot, block);
    GiveInput(worker.splitter, from, static_cast<std::size_t>(to - from));
    LineFields line;
    while (NextLine(worker.splitter, line))
        Answer(slot, line);
}

// Reads length bytes at offset, fewer only where the file ends.
long ReadFully(char* to, std::size_t length, std::uint64_t offset, int& error)
{
    std::size_t got = 0;
    while (got < length) {
        long read = ReadInputAt(to + got, length - got, offset + got, error);
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    return static_cast<long>(got);
}

std::uint64_t BlockAt(std::uint64_t offset)
{
    return (offset - File.offset) / INPUT_BLOCK;
}

// A piece's reads, from the byte before its block (after the first piece) to its last line end
// or the file's end. Reads stop at the size the file had at the start; a read that ends before
// it finds a file that shrank, and the piece ends after its last line read whole.
ReadFault AnswerPiece(Worker& worker, Slot& slot, std::uint64_t piece, int& error)
{
    std::uint64_t from = File.offset + piece * INPUT_BLOCK;
    std::uint64_t to = std::min(from + INPUT_BLOCK, File.size);
    std::uint64_t readFrom = piece == 0 ? from : from - 1;
    auto wanted = static_cast<std::size_t>(to - readFrom);
    if (piece == 0)
        StartInput(worker.splitter);
    else
        StartInputAfterLineEnd(worker.splitter);
    long got = ReadFully(worker.block, wanted, readFrom, error);
    if (got < 0)
        return ReadFault::Error;
    const char* begin = worker.block;
    const char* end = begin + got;
    if (piece != 0) {
        // The line that the byte before the block is in belongs to the piece before.
        begin = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(got)));
        if (!begin)
            return static_cast<std::size_t>(got) < wanted ? ReadFault::Shrank : ReadFault::None;
        ++begin;
    }
    Give(worker, slot, begin, end, piece);
    if (static_cast<std::size_t>(got) < wanted)
        return ReadFault::Shrank;
    if (end != begin && end[-1] == '\n')
        return ReadFault::None;
    if (end == begin && piece != 0)
        return ReadFault::None;   // the line feed before the block was its last byte
    for (std::uint64_t at = to;;) {
        auto want = static_cast<std::size_t>(std::min<std::uint64_t>(TAIL_READ, File.size - at));
        if (want == 0) {
            // The file's end: its last line may lack its line end.
            NoteRead(slot, FILE_END);
            EndInput(worker.splitter);
            LineFields line;
            while (NextLine(worker.splitter, line))
                Answer(slot, line);
            return ReadFault::None;
        }
        got = ReadFully(worker.tail, want, at, error);
        if (got < 0)
            return ReadFault::Error;
        const char* lineFeed = static_cast<const char*>(std::memchr(worker.tail, '\n', static_cast<std::size_t>(got)));
        Give(worker, slot, worker.tail, lineFeed ? lineFeed + 1 : worker.tail + got, BlockAt(at));
        if (lineFeed)
            return ReadFault::None;
        if (static_cast<std::size_t>(got) < want)
            return ReadFault::Shrank;
        at += want;
    }
}


// A table's piece. The main thread has answered the table's first row; each piece begins at the
// first row that begins in its block, which it finds by the quotes before it: a line end is a
// row's end where the quotes from the second row to it are even. A quote that begins no field
// (5" screen) is kept as a byte and breaks that count, so each piece's start is checked against
// where the rows of the piece before really ended, and a piece that began elsewhere is answered
// again from there before anything of it is written.
const BatchAnswers* Table;
std::uint64_t TableFrom;                    // where its second row begins
std::uint64_t FirstPiece;                   // the block that TableFrom is in
// The pieces count their quotes and line feeds in turn: whether those before the next piece's
// block are odd, and how many line feeds are.
std::uint64_t CountedPiece;
bool QuotesOdd;
std::uint64_t LineFeedsBefore;
// The pieces end in turn: where the last to end ends, and the lines before it.
std::uint64_t EndedPiece;
std::uint64_t EndAt;
std::uint64_t EndLines;
pthread_cond_t CountsWake = PTHREAD_COND_INITIALIZER, EndsWake = PTHREAD_COND_INITIALIZER;

struct TableWorker {
    char* block;
    char tail[TAIL_READ];
    BatchAnswers answers;
    AnswerRoom room;
};

// Where a piece's rows begin, and whether that is known to be right.
struct RowsStart {
    std::uint64_t at;
    std::uint64_t lines;                    // before it
    bool checked;
};

// What the room holds goes to the writer, as Show does.
void ShowRoom(TableWorker& worker, Slot& slot, bool full)
{
    slot.answersLength = worker.room.outputLength;
    slot.messageCount = worker.room.messagesLength;
    slot.markCount = worker.room.markCount;
    if (!full)
        return;
    Show(slot, true);
    worker.room.outputLength = 0;
    worker.room.messagesLength = 0;
    worker.room.markCount = 0;
}

void Reset(TableWorker& worker, Slot& slot)
{
    slot.readCount = 0;
    worker.room.outputLength = 0;
    worker.room.messagesLength = 0;
    worker.room.markCount = 0;
}

void NoteTableRead(TableWorker& worker, Slot& slot, std::uint64_t block)
{
    if (slot.readCount == std::size(slot.reads) && slot.reads[slot.readCount - 1].at != worker.room.outputLength)
        ShowRoom(worker, slot, true);
    slot.answersLength = worker.room.outputLength;
    NoteRead(slot, block);
}

// Waits for the piece before to end: true where it ends at start; else start is set there.
bool Check(RowsStart& start, std::uint64_t piece)
{
    if (start.checked)
        return true;
    pthread_mutex_lock(&Lock);
    WaitFor(EndsWake, [&] { return EndedPiece == piece || Stopping; });
    // Once the writer has stopped, what the piece does is not written.
    bool right = Stopping || (EndAt == start.at && EndLines == start.lines);
    if (!Stopping)
        start = {EndAt, EndLines, true};
    pthread_mutex_unlock(&Lock);
    return right;
}

void End(std::uint64_t piece, std::uint64_t at, std::uint64_t lines)
{
    pthread_mutex_lock(&Lock);
    EndedPiece = piece + 1;
    EndAt = at;
    EndLines = lines;
    pthread_cond_broadcast(&EndsWake);
    pthread_mutex_unlock(&Lock);
}

// Answers what has been given; false where the piece's start turned out wrong before the room
// had to be shown.
bool AnswerGiven(TableWorker& worker, Slot& slot, RowsStart& start, std::uint64_t piece)
{
    // The first row was the table's header: no other can lack a name.
    while (AnswerLines(worker.answers, worker.room) != BatchStep::NeedInput) {
        if (!Check(start, piece))
            return false;
        ShowRoom(worker, slot, true);
    }
    return true;
}

// The rows from start.at on, given bytes the block's, from its start's byte to end. None with
// the piece answered and its end published; Error or Shrank with what it could answer; or,
// with again, nothing, where the start was wrong and start is now the right one.
ReadFault AnswerRows(TableWorker& worker, Slot& slot, std::uint64_t piece, RowsStart& start, const char* bytes,
                     std::uint64_t bytesAt, std::uint64_t end, bool shrank, int& error, bool& again)
{
    again = false;
    if (start.at >= end && !Check(start, piece)) {
        again = true;
        return ReadFault::None;
    }
    if (start.at >= end) {
        // No row begins in the block: the last row of the piece before runs on past it.
        if (shrank)
            return ReadFault::Shrank;
        End(piece, start.at, start.lines);
        return ReadFault::None;
    }
    BatchAnswers& answers = worker.answers;
    StartAnswersAfterRow(answers, *Table, start.lines);
    NoteTableRead(worker, slot, piece);
    GiveAnswers(answers, bytes + (start.at - bytesAt), static_cast<std::size_t>(end - start.at));
    if (!AnswerGiven(worker, slot, start, piece) || !Check(start, piece)) {
        again = true;
        return ReadFault::None;
    }
    if (shrank)
        return ReadFault::Shrank;
    std::uint64_t to = std::min(File.offset + (piece + 1) * INPUT_BLOCK, File.size);
    if (!InLine(answers.splitter) && to != File.size) {
        End(piece, to, answers.splitter.lineNumber);
        return ReadFault::None;
    }
    // The last row runs on past the block: its bytes are given line by line until a line end
    // ends it, and no more.
    for (std::uint64_t at = to;;) {
        auto want = static_cast<std::size_t>(std::min<std::uint64_t>(TAIL_READ, File.size - at));
        if (want == 0) {
            NoteTableRead(worker, slot, FILE_END);
            EndAnswers(answers);
            AnswerGiven(worker, slot, start, piece);
            End(piece, at, answers.splitter.lineNumber);
            return ReadFault::None;
        }
        long got = ReadFully(worker.tail, want, at, error);
        if (got < 0)
            return ReadFault::Error;
        if ((at - File.offset) % INPUT_BLOCK == 0)
            NoteTableRead(worker, slot, BlockAt(at));
        const char* tailEnd = worker.tail + got;
        for (const char* next = worker.tail; next != tailEnd;) {
            const char* lineFeed = static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(tailEnd - next)));
            const char* lineEnd = lineFeed ? lineFeed + 1 : tailEnd;
            GiveAnswers(answers, next, static_cast<std::size_t>(lineEnd - next));
            AnswerGiven(worker, slot, start, piece);
            next = lineEnd;
            if (lineFeed && !InLine(answers.splitter)) {
                End(piece, at + static_cast<std::uint64_t>(next - worker.tail), answers.splitter.lineNumber);
                return ReadFault::None;
            }
        }
        if (static_cast<std::size_t>(got) < want)
            return ReadFault::Shrank;
        at += want;
    }
}

// Whether the quotes from from to to are odd, and the line feeds among them: counted in runs of
// 255 bytes, whose counts fit a byte, in one pass that the compiler makes a loop of vectors (over
// the bench's five-column table, a tenth of a piece's time with two counts of 64 bits).
void CountBytes(const char* from, const char* to, bool& odd, std::uint64_t& lineFeeds)
{
    while (from != to) {
        auto run = static_cast<std::size_t>(std::min<std::ptrdiff_t>(to - from, 255));
        std::uint8_t quotes = 0, feeds = 0;
        for (std::size_t i = 0; i < run; ++i) {
            quotes = static_cast<std::uint8_t>(quotes + (from[i] == '"'));
            feeds = static_cast<std::uint8_t>(feeds + (from[i] == '\n'));
        }
        odd ^= (quotes & 1) != 0;
        lineFeeds += feeds;
        from += run;
    }
}

// A table's piece: its block read and counted, its start found, and its rows answered.
ReadFault AnswerPiece(TableWorker& worker, Slot& slot, std::uint64_t piece, int& error)
{
    worker.room = {slot.answers, 0, ANSWERS_ROOM, slot.messageTexts, 0, MESSAGE_TEXT_ROOM, slot.marks, 0, MARKS_ROOM};
    std::uint64_t from = File.offset + piece * INPUT_BLOCK;
    std::uint64_t to = std::min(from + INPUT_BLOCK, File.size);
    // The byte before the block tells whether a row begins at its first byte.
    std::uint64_t readFrom = piece == FirstPiece ? TableFrom : from - 1;
    auto wanted = static_cast<std::size_t>(to - readFrom);
    long got = ReadFully(worker.block, wanted, readFrom, error);
    if (got < 0)
        return ReadFault::Error;
    const char* bytes = worker.block;
    const char* end = bytes + got;
    const char* counted = piece == FirstPiece ? bytes : bytes + std::min<long>(got, 1);
    bool odd = false;
    std::uint64_t lineFeeds = 0;
    CountBytes(counted, end, odd, lineFeeds);
    pthread_mutex_lock(&Lock);
    WaitFor(CountsWake, [&] { return CountedPiece == piece || Stopping; });
    bool quoted = QuotesOdd;
    std::uint64_t lines = LineFeedsBefore;
    QuotesOdd ^= odd;
    LineFeedsBefore += lineFeeds;
    ++CountedPiece;
    pthread_cond_broadcast(&CountsWake);
    pthread_mutex_unlock(&Lock);
    RowsStart start = {TableFrom, lines, true};
    if (piece != FirstPiece) {
        // After the first line end from the byte before the block that no open quote holds; the
        // rows of a table of spaces end at every line end.
        bool quotes = Table->splitter.separator != TableSeparator::Spaces;
        quoted ^= quotes && got > 0 && bytes[0] == '"';
        const char* at = bytes;
        for (; at != end && (*at != '\n' || quoted); ++at)
            quoted ^= quotes && *at == '"';
        if (at != end)
            ++at;
        start = {readFrom + static_cast<std::uint64_t>(at - bytes),
                 lines + static_cast<std::uint64_t>(std::count(counted, std::max(at, counted), '\n')), false};
        if (at == end)
            start.at = std::max<std::uint64_t>(to, start.at);
    }
    for (;;) {
        bool again;
        ReadFault fault = AnswerRows(worker, slot, piece, start, bytes, readFrom, readFrom + static_cast<std::uint64_t>(got),
                                     static_cast<std::size_t>(got) < wanted, error, again);
        if (!again) {
            ShowRoom(worker, slot, false);
            slot.failed = start.at < readFrom + static_cast<std::uint64_t>(got) && AnyFailed(worker.answers);
            return fault;
        }
        Reset(worker, slot);
    }
}

// The lines a piece of lines holds; a table's pieces number their rows from the lines before them.
std::uint64_t PieceLines(const Worker& worker)
{
    return worker.splitter.lineNumber;
}

std::uint64_t PieceLines(const TableWorker&)
{
    return 0;
}

template <typename PieceWorker>
void* Work(void* block)
{
    PieceWorker worker;
    worker.block = static_cast<char*>(block);
    for (;;) {
        pthread_mutex_lock(&Lock);
        std::uint64_t piece = NextPiece;
        if (!Stopping && piece != PieceCount) {
            ++NextPiece;
            WaitFor(WorkersWake, [&] { return SlotOf(piece).piece == piece || Stopping; });
        }
        bool stop = Stopping || piece == PieceCount;
        pthread_mutex_unlock(&Lock);
        if (stop)
            return nullptr;
        Slot& slot = SlotOf(piece);
        int error = 0;
        ReadFault fault = AnswerPiece(worker, slot, piece, error);
        Show(slot, false);
        pthread_mutex_lock(&Lock);
        slot.lines = PieceLines(worker);
        slot.fault = fault;
        slot.error = error;
        slot.done = true;
        pthread_cond_signal(&WriterWakes);
        pthread_mutex_unlock(&Lock);
    }
}

// The writer's place in the output, carried from piece to piece.
struct Writing {
    std::uint64_t linesBefore;              // of the pieces written
    std::uint64_t lastBlock;                // the last block whose read has been written for
};

// One thread answers a line where its output buffer holds up to this many bytes, and its
// messages up to the other count; else it first writes both.
constexpr std::size_t LAST_ANSWER_START = OUTPUT_ROOM - (LINE_ANSWER_ROOM + 2);
constexpr std::size_t LAST_MESSAGE_START = MESSAGES_ROOM - (LINE_MESSAGE_ROOM + 1);

// How far the writer has taken a slot's shown answers, reads, messages and marks, and how far the
// worker has shown them.
struct SlotPlace {
    std::size_t answers, reads, messages, marks;
};

// One thread writes what it holds before each block it reads.
void TakeReads(Writing& writing, const Slot& slot, SlotPlace& taken, const SlotPlace& shown)
{
    for (; taken.reads < shown.reads && slot.reads[taken.reads].at == taken.answers; ++taken.reads) {
        if (slot.reads[taken.reads].block > writing.lastBlock) {
            Drain();
            writing.lastBlock = slot.reads[taken.reads].block;
        }
    }
}

// Where the next message falls among the slot's answers; SIZE_MAX for none shown.
std::size_t NextMessageAt(const Slot& slot, const SlotPlace& taken, const SlotPlace& shown)
{
    if (Table)
        return taken.marks < shown.marks ? slot.marks[taken.marks].at : SIZE_MAX;
    return taken.messages < shown.messages ? slot.messages[taken.messages].at : SIZE_MAX;
}

// The next message, said where one thread says it: a line's numbered on from the lines before
// its piece, a table's row's as its piece wrote it.
void TakeMessage(const Writing& writing, const Slot& slot, SlotPlace& taken, const SlotPlace& shown)
{
    if (Table) {
        const char* text = slot.messageTexts + taken.messages;
        auto length = static_cast<std::size_t>(static_cast<const char*>(std::memchr(text, '\n', shown.messages - taken.messages)) - text) + 1;
        std::memcpy(Messages + MessagesLength, text, length);
        MessagesLength += length;
        taken.messages += length;
        ++taken.marks;
        return;
    }
    LineFields line = slot.messages[taken.messages++].line;
    line.number += writing.linesBefore;
    MessagesLength += WriteLineMessage(line, Messages + MessagesLength);
    Messages[MessagesLength++] = '\n';
}

// The slot's answers from where they are taken to where they are shown, with the reads and
// messages among them: copied to the output buffer, which is written where one thread writes it.
// Each answer ends at its line end.
void WriteShown(Writing& writing, const Slot& slot, SlotPlace& taken, const SlotPlace& shown)
{
    const char* answers = slot.answers;
    for (;;) {
        TakeReads(writing, slot, taken, shown);
        std::size_t at = taken.answers;
        if (OutputLength > LAST_ANSWER_START || MessagesLength > LAST_MESSAGE_START)
            Drain();
        while (NextMessageAt(slot, taken, shown) == at)
            TakeMessage(writing, slot, taken, shown);
        if (at == shown.answers)
            return;
        std::size_t stop = std::min(shown.answers, NextMessageAt(slot, taken, shown));
        if (taken.reads < shown.reads)
            stop = std::min(stop, slot.reads[taken.reads].at);
        // The answer that would begin past the buffer's last start: after the first line end at
        // or past it.
        std::size_t last = at + (LAST_ANSWER_START - OutputLength);
        // Or the next line, where the messages are too many for another.
        if (MessagesLength > LAST_MESSAGE_START)
            last = at;
        if (last < stop) {
            const void* lineEnd = std::memchr(answers + last, '\n', stop - last);
            if (lineEnd)
                stop = static_cast<std::size_t>(static_cast<const char*>(lineEnd) - answers) + 1;
        }
        std::memcpy(Output + OutputLength, answers + at, stop - at);
        OutputLength += stop - at;
        taken.answers = stop;
    }
}

// A table's with --append: one thread writes a row's own bytes as far as they fit, what follows
// them only whole, and looks at its room after each row.
void WriteAppendedShown(Writing& writing, const Slot& slot, SlotPlace& taken, const SlotPlace& shown)
{
    for (;;) {
        TakeReads(writing, slot, taken, shown);
        const OutputMark* mark = taken.marks < shown.marks ? &slot.marks[taken.marks] : nullptr;
        for (; mark && mark->at == taken.answers && mark->kind == RowMark::Message;
             mark = taken.marks < shown.marks ? &slot.marks[taken.marks] : nullptr)
            TakeMessage(writing, slot, taken, shown);
        // Rows that end before the buffer's last start are copied whole: neither what follows a
        // row's bytes nor the look after it drains.
        std::size_t whole = taken.answers;
        if (OutputLength <= LAST_ANSWER_START && MessagesLength <= LAST_MESSAGE_START) {
            std::size_t before = taken.answers + (LAST_ANSWER_START - OutputLength);
            if (taken.reads < shown.reads)
                before = std::min<std::size_t>(before, slot.reads[taken.reads].at);
            for (; mark && mark->kind == RowMark::Tail && mark->at + std::size_t{mark->length} <= before;
                 mark = ++taken.marks < shown.marks ? &slot.marks[taken.marks] : nullptr)
                whole = mark->at + std::size_t{mark->length};
        }
        if (whole != taken.answers) {
            std::memcpy(Output + OutputLength, slot.answers + taken.answers, whole - taken.answers);
            OutputLength += whole - taken.answers;
            taken.answers = whole;
            continue;
        }
        if (mark && mark->at == taken.answers) {
            if (OUTPUT_ROOM - OutputLength < mark->length)
                Drain();
            std::memcpy(Output + OutputLength, slot.answers + taken.answers, mark->length);
            OutputLength += mark->length;
            taken.answers += mark->length;
            ++taken.marks;
            if (OutputLength > LAST_ANSWER_START || MessagesLength > LAST_MESSAGE_START)
                Drain();
            continue;
        }
        if (taken.answers == shown.answers)
            return;
        if (OutputLength == OUTPUT_ROOM)
            Drain();
        std::size_t stop = std::min(shown.answers, taken.answers + (OUTPUT_ROOM - OutputLength));
        if (taken.reads < shown.reads)
            stop = std::min<std::size_t>(stop, slot.reads[taken.reads].at);
        if (mark)
            stop = std::min<std::size_t>(stop, mark->at);
        std::memcpy(Output + OutputLength, slot.answers + taken.answers, stop - taken.answers);
        OutputLength += stop - taken.answers;
        taken.answers = stop;
    }
}

// Writes the pieces in order; the status of one thread.
int WritePieces(std::uint64_t first)
{
    Writing writing = {0, 0};
    int status = 0;
    for (std::uint64_t piece = first; piece < PieceCount; ++piece) {
        Slot& slot = SlotOf(piece);
        SlotPlace taken = {0, 0, 0, 0};
        for (;;) {
            SlotPlace shown;
            pthread_mutex_lock(&Lock);
            WaitFor(WriterWakes, [&] {
                return slot.piece == piece && (slot.answersShown > taken.answers || slot.readsShown > taken.reads ||
                                               slot.messagesShown > taken.messages || slot.marksShown > taken.marks ||
                                               slot.full || slot.done);
            });
            shown = {slot.answersShown, slot.readsShown, slot.messagesShown, slot.marksShown};
            bool full = slot.full, done = slot.done;
            pthread_mutex_unlock(&Lock);
            if (Table && Table->options.append)
                WriteAppendedShown(writing, slot, taken, shown);
            else
                WriteShown(writing, slot, taken, shown);
            if (done)
                break;
            if (full) {
                pthread_mutex_lock(&Lock);
                slot.answersShown = slot.messagesShown = slot.readsShown = slot.marksShown = 0;
                slot.full = false;
                pthread_cond_broadcast(&WorkersWake);
                pthread_mutex_unlock(&Lock);
                taken = {0, 0, 0, 0};
            }
        }
        status |= slot.failed;
        writing.linesBefore += slot.lines;
        if (slot.fault != ReadFault::None) {
            // One thread writes what it has answered before the read that fails.
            Drain();
            Say({"read error: ", slot.fault == ReadFault::Shrank ? INPUT_SHRANK : std::strerror(slot.error)});
            return 3;
        }
        pthread_mutex_lock(&Lock);
        slot.piece = piece + SlotCount;
        slot.answersShown = slot.messagesShown = slot.readsShown = slot.marksShown = 0;
        slot.answersLength = slot.messageCount = slot.readCount = slot.markCount = 0;
        slot.done = false;
        slot.failed = false;
        pthread_cond_broadcast(&WorkersWake);
        pthread_mutex_unlock(&Lock);
    }
    Drain();
    return status;
}

// Answers the file from the first piece on threads threads; -1 where none could be started.
int AnswerPieces(std::uint64_t first, unsigned threads)
{
    NextPiece = first;
    threads = static_cast<unsigned>(std::min<std::uint64_t>({threads, MOST_THREADS, PieceCount - first}));
    SlotCount = 2 * std::size_t{threads};
    for (std::size_t i = 0; i < SlotCount; ++i) {
        Slot& slot = SlotOf(first + i);
        slot.piece = first + i;
        slot.answers = SlotAnswers[i];
        slot.messages = SlotMessages[i];
        slot.messageTexts = SlotMessageTexts[i];
        slot.marks = SlotMarks[i];
    }
    // A thread that cannot be started leaves its share to the others.
    pthread_t workers[MOST_THREADS];
    unsigned started = 0;
    for (unsigned i = 0; i < threads; ++i)
        started += pthread_create(&workers[started], nullptr, Table ? Work<TableWorker> : Work<Worker>,
                                  WorkerBlocks[started]) == 0;
    if (started == 0)
        return -1;
    // One thread looks at its room after a table's first row, answered by the main thread.
    if (Table && (OutputLength > LAST_ANSWER_START || MessagesLength > LAST_MESSAGE_START))
        Drain();
    int status = WritePieces(first);
    pthread_mutex_lock(&Lock);
    Stopping = true;
    pthread_cond_broadcast(&WorkersWake);
    pthread_cond_broadcast(&CountsWake);
    pthread_cond_broadcast(&EndsWake);
    pthread_mutex_unlock(&Lock);
    for (unsigned i = 0; i < started; ++i)
        pthread_join(workers[i], nullptr);
    SetInputOffset(File.size);
    return status;
}

}   // namespace

int AnswerFileInPieces(const InputFile& file, unsigned threads)
{
    File = file;
    PieceCount = (file.size - file.offset + INPUT_BLOCK - 1) / INPUT_BLOCK;
    return AnswerPieces(0, threads);
}

int AnswerTableInPieces(const InputFile& file, unsigned threads, BatchAnswers& answers)
{
    // The first row as one thread answers it, from the first block, given up to each line end in
    // turn until one ends the row. A first row longer than the block, or that the room cannot
    // take, or a header that lacks a name, is left to one thread, with nothing written.
    // A read at an offset moves where standard input stands on Windows: put back for one thread.
    auto leave = [&] {
        SetInputOffset(file.offset);
        return -1;
    };
    char* block = WorkerBlocks[0];
    auto length = static_cast<std::size_t>(std::min<std::uint64_t>(INPUT_BLOCK, file.size - file.offset));
    int error = 0;
    if (ReadFully(block, length, file.offset, error) != static_cast<long>(length))
        return leave();
    AnswerRoom room = {Output, 0, OUTPUT_ROOM, Messages, 0, MESSAGES_ROOM};
    const char* next = block;
    while (answers.lines == 0) {
        const char* lineFeed = static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(block + length - next)));
        if (!lineFeed)
            return leave();
        GiveAnswers(answers, next, static_cast<std::size_t>(lineFeed + 1 - next));
        if (AnswerLines(answers, room) != BatchStep::NeedInput)
            return leave();
        next = lineFeed + 1;
    }
    File = file;
    PieceCount = (file.size - file.offset + INPUT_BLOCK - 1) / INPUT_BLOCK;
    Table = &answers;
    TableFrom = file.offset + static_cast<std::uint64_t>(next - block);
    FirstPiece = (TableFrom - file.offset) / INPUT_BLOCK;
    CountedPiece = EndedPiece = FirstPiece;
    LineFeedsBefore = answers.splitter.lineNumber;
    OutputLength = room.outputLength;
    MessagesLength = room.messagesLength;
    int status = AnswerPieces(FirstPiece, threads);
    if (status < 0) {
        OutputLength = 0;
        MessagesLength = 0;
        return leave();
    }
    return status | AnyFailed(answers);
}
