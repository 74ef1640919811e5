// A file answered in pieces.
//
// The file is cut into pieces' blocks, eight to each block that one thread would read, from where
// standard input stands; a piece holds the lines whose first byte lies in its block, and its last
// line runs on past the block to its line end. Each piece is answered on its own thread into a
// slot of its own, and the slots are written in the file's order through the one output buffer,
// each by the thread that finishes the piece next in turn, with those after it that are done. One
// thread writes its buffers, the answers and then the messages, before each read and where
// either is too full for the next line: the pieces note where each read began and where each
// message falls among their answers, so that the writes and the messages come in the same order
// and the same sizes as one thread's. A table's pieces hold its rows instead, cut at row ends,
// and mark where one thread looks at its room.
#include "cli/file_pieces.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "batch/batch_answers.h"
#include "batch/line_answers.h"
#include "batch/line_splitter.h"
#include "cli/streams.h"

namespace {

// The bytes of a piece's block: a part of one thread's block, so that the pieces in flight, two
// a thread, hold little memory, and large enough that the threads rarely wait for each other.
constexpr std::size_t PIECE_BLOCK = INPUT_BLOCK / 8;
static_assert(INPUT_BLOCK % PIECE_BLOCK == 0);

// The bytes read at a time past a piece's block, for its last line: nearly always a short one.
// A power of two that divides PIECE_BLOCK: from the end of a block, no such read spans two of
// one thread's blocks.
constexpr std::size_t TAIL_READ = 1 << 12;
static_assert(PIECE_BLOCK % TAIL_READ == 0);

// What a slot holds of its piece's answers before the writer must take them: a piece's block
// with an answer added to each of its rows takes twice its bytes where the rows are as short as
// typed durations; and the messages of a third of its lines where they are as short.
constexpr std::size_t ANSWERS_ROOM = 4 * PIECE_BLOCK;
constexpr std::size_t PIECE_MESSAGES = 1 << 10;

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

// Where a table's piece's rows begin, and whether that is known to be right.
struct RowsStart {
    std::uint64_t at;
    std::uint64_t lines;                    // before it
    bool checked;
};

// A table's quotes and line feeds: whether the quotes are odd, and how many line feeds there are.
struct ByteCounts {
    bool quotesOdd;
    std::uint64_t lineFeeds;
};

struct Slot {
    std::uint64_t piece;                    // the piece it holds, or waits for
    // Where the worker of its piece waits, for its room to be taken, for the counts before its
    // block or for where the rows before it end: each wake wakes the one thread that waits.
    pthread_cond_t wakes;
    // What the writer may take, under the lock: the answers and messages up to these counts.
    std::size_t answersShown, messagesShown, readsShown;
    bool full;                              // the worker waits for the writer to take all
    bool done;
    // The piece's own, at its end: its lines, whether one gave no total, why it stopped; a
    // table's piece, where its rows began and ended.
    std::uint64_t lines;
    bool failed;
    ReadFault fault;
    int error;
    RowsStart start;
    std::uint64_t endAt, endLines;
    // A table's piece's counts, under the lock: its block's own once counted, and those before
    // its block once every piece before has counted its own.
    bool counted;
    ByteCounts own, before;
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
constexpr std::size_t MARKS_ROOM = PIECE_BLOCK / 2;

// The room of every slot and thread, in memory that is touched only as it is used: a file of
// typed lines fills a slot's answers to four fifths and none of its messages.
char SlotAnswers[MOST_SLOTS][ANSWERS_ROOM];
LineMessage SlotMessages[MOST_SLOTS][PIECE_MESSAGES];
char SlotMessageTexts[MOST_SLOTS][MESSAGE_TEXT_ROOM];
OutputMark SlotMarks[MOST_SLOTS][MARKS_ROOM];
char WorkerBlocks[MOST_THREADS][PIECE_BLOCK + 1];

InputFile File;
std::uint64_t PieceCount;
std::size_t SlotCount;
Slot Slots[MOST_SLOTS];
pthread_mutex_t Lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t AllWritten = PTHREAD_COND_INITIALIZER, SlotFree = PTHREAD_COND_INITIALIZER;
std::uint64_t NextPiece;
bool Stopping;

// With the lock held: waits until ready() holds. The thread first gives up its processor a few
// times: the waits are mostly short, shorter than a sleeping thread takes to be woken (tens of
// microseconds on a virtual machine), which would hold up the pieces behind it.
template <typename Ready>
void WaitFor(pthread_cond_t& wakes, Ready ready)
{
    for (int i = 0; i < 50 && !ready(); ++i) {
        pthread_mutex_unlock(&Lock);
        sched_yield();
        pthread_mutex_lock(&Lock);
    }
    while (!ready())
        pthread_cond_wait(&wakes, &Lock);
}

Slot& SlotOf(std::uint64_t piece)
{
    return Slots[piece % SlotCount];
}

// With the lock held: what the worker has written goes to the writer.
void ShowWritten(Slot& slot)
{
    slot.answersShown = slot.answersLength;
    slot.messagesShown = slot.messageCount;
    slot.readsShown = slot.readCount;
    slot.marksShown = slot.markCount;
}

// What the slot held is all written, or thrown away: it holds nothing again.
void EmptySlot(Slot& slot)
{
    slot.answersLength = slot.messageCount = slot.readCount = slot.markCount = 0;
}

// With the lock held: where no other thread is writing, writes what the pieces next in turn show,
// for as long as they show more.
void WriteInTurn();

// The slot is full: the worker waits until all of it is written, by itself where its piece is
// next in turn, and it is empty again.
void Show(Slot& slot)
{
    pthread_mutex_lock(&Lock);
    ShowWritten(slot);
    slot.full = true;
    WriteInTurn();
    WaitFor(slot.wakes, [&] { return !slot.full || Stopping; });
    EmptySlot(slot);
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
        Show(slot);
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
    std::uint64_t from = File.offset + piece * PIECE_BLOCK;
    std::uint64_t to = std::min(from + PIECE_BLOCK, File.size);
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
    Give(worker, slot, begin, end, BlockAt(from));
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
// where the rows of the piece before really ended before anything of it is written: by the
// writer, which knows it, once the piece is done, so that no thread waits for the piece before;
// and a piece that began elsewhere is answered again from there. A piece whose room fills
// before its end waits for the piece before to be written, and answers again itself.
const BatchAnswers* Table;
std::uint64_t TableFrom;                    // where its second row begins
std::uint64_t FirstPiece;                   // the piece that TableFrom is in
// The pieces count their quotes and line feeds, each its own block's: the first piece whose
// counts before it are not yet known, and the counts before it.
std::uint64_t CountedPiece;
ByteCounts CountsBefore;
// The pieces written: where the rows of the last one written end, and the lines before it.
std::uint64_t EndedPiece;
std::uint64_t EndAt;
std::uint64_t EndLines;

struct Writing;
void WriteRoom(Writing& writing, const Slot& slot);

struct TableWorker {
    char* block;
    char tail[TAIL_READ];
    BatchAnswers answers;
    AnswerRoom room;
    Writing* writes = nullptr;              // the writing thread's, answering again: written as shown
};

// What the room holds goes to the writer, as Show does, once the piece's start is known right:
// false, with nothing shown, where it was wrong.
bool ShowRoom(TableWorker& worker, Slot& slot, RowsStart& start, std::uint64_t piece, bool full);

// The worker's room and the reads noted of it hold nothing: once they are shown, or to answer the
// piece again.
void Reset(TableWorker& worker, Slot& slot)
{
    slot.readCount = 0;
    worker.room.outputLength = 0;
    worker.room.messagesLength = 0;
    worker.room.markCount = 0;
}

// False where the room had to be shown and the piece's start was wrong.
bool NoteTableRead(TableWorker& worker, Slot& slot, RowsStart& start, std::uint64_t piece, std::uint64_t block)
{
    if (slot.readCount == std::size(slot.reads) && slot.reads[slot.readCount - 1].at != worker.room.outputLength &&
        !ShowRoom(worker, slot, start, piece, true))
        return false;
    slot.answersLength = worker.room.outputLength;
    NoteRead(slot, block);
    return true;
}

// Waits for the piece before to be written: true where its rows end at start; else start is
// set there.
bool Check(RowsStart& start, std::uint64_t piece)
{
    if (start.checked)
        return true;
    pthread_mutex_lock(&Lock);
    WaitFor(SlotOf(piece).wakes, [&] { return EndedPiece == piece || Stopping; });
    // Once the writing has stopped, what the piece does is not written.
    bool right = Stopping || (EndAt == start.at && EndLines == start.lines);
    if (!Stopping)
        start = {EndAt, EndLines, true};
    pthread_mutex_unlock(&Lock);
    return right;
}

bool ShowRoom(TableWorker& worker, Slot& slot, RowsStart& start, std::uint64_t piece, bool full)
{
    slot.answersLength = worker.room.outputLength;
    slot.messageCount = worker.room.messagesLength;
    slot.markCount = worker.room.markCount;
    if (!full)
        return true;
    if (!Check(start, piece))
        return false;
    if (worker.writes) {
        WriteRoom(*worker.writes, slot);
        EmptySlot(slot);
    } else {
        Show(slot);
    }
    Reset(worker, slot);
    return true;
}

// Answers what has been given; false where the room had to be shown and the piece's start was
// wrong.
bool AnswerGiven(TableWorker& worker, Slot& slot, RowsStart& start, std::uint64_t piece)
{
    // The first row was the table's header: no other can lack a name.
    while (AnswerLines(worker.answers, worker.room) != BatchStep::NeedInput) {
        if (!ShowRoom(worker, slot, start, piece, true))
            return false;
    }
    return true;
}

// The rows from start.at on, given bytes the block's, from its start's byte to end. None with
// the piece answered and its end in the slot; Error or Shrank with what it could answer; or,
// with again, nothing, where the room had to be shown and the start was wrong: start is now the
// right one.
ReadFault AnswerRows(TableWorker& worker, Slot& slot, std::uint64_t piece, RowsStart& start, const char* bytes,
                     std::uint64_t bytesAt, std::uint64_t end, bool shrank, int& error, bool& again)
{
    again = false;
    auto ended = [&](std::uint64_t at, std::uint64_t lines) {
        slot.endAt = at;
        slot.endLines = lines;
        return ReadFault::None;
    };
    if (start.at >= end) {
        // No row begins in the block: the last row of the piece before runs on past it.
        return shrank ? ReadFault::Shrank : ended(start.at, start.lines);
    }
    BatchAnswers& answers = worker.answers;
    StartAnswersAfterRow(answers, *Table, start.lines);
    NoteTableRead(worker, slot, start, piece, BlockAt(start.at));   // the room's first read: it shows nothing
    GiveAnswers(answers, bytes + (start.at - bytesAt), static_cast<std::size_t>(end - start.at));
    if (!AnswerGiven(worker, slot, start, piece)) {
        again = true;
        return ReadFault::None;
    }
    if (shrank)
        return ReadFault::Shrank;
    std::uint64_t to = std::min(File.offset + (piece + 1) * PIECE_BLOCK, File.size);
    if (!InLine(answers.splitter) && to != File.size)
        return ended(to, answers.splitter.lineNumber);
    // The last row runs on past the block: its bytes are given line by line until a line end
    // ends it, and no more.
    for (std::uint64_t at = to;;) {
        auto want = static_cast<std::size_t>(std::min<std::uint64_t>(TAIL_READ, File.size - at));
        if (want == 0) {
            again = !NoteTableRead(worker, slot, start, piece, FILE_END);
            if (!again) {
                EndAnswers(answers);
                again = !AnswerGiven(worker, slot, start, piece);
            }
            return ended(at, answers.splitter.lineNumber);
        }
        long got = ReadFully(worker.tail, want, at, error);
        if (got < 0)
            return ReadFault::Error;
        if ((at - File.offset) % INPUT_BLOCK == 0 && !NoteTableRead(worker, slot, start, piece, BlockAt(at))) {
            again = true;
            return ReadFault::None;
        }
        const char* tailEnd = worker.tail + got;
        for (const char* next = worker.tail; next != tailEnd;) {
            const char* lineFeed = static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(tailEnd - next)));
            const char* lineEnd = lineFeed ? lineFeed + 1 : tailEnd;
            GiveAnswers(answers, next, static_cast<std::size_t>(lineEnd - next));
            if (!AnswerGiven(worker, slot, start, piece)) {
                again = true;
                return ReadFault::None;
            }
            next = lineEnd;
            if (lineFeed && !InLine(answers.splitter))
                return ended(at + static_cast<std::uint64_t>(next - worker.tail), answers.splitter.lineNumber);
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

// A table's piece read: its block, from the byte before it, which tells whether a row begins at
// its first byte (from its second row in the table's first piece). The bytes read, -1 where the
// read failed.
long ReadTableBlock(TableWorker& worker, std::uint64_t piece, std::uint64_t& readFrom, std::size_t& wanted, int& error)
{
    std::uint64_t from = File.offset + piece * PIECE_BLOCK;
    std::uint64_t to = std::min(from + PIECE_BLOCK, File.size);
    readFrom = piece == FirstPiece ? TableFrom : from - 1;
    wanted = static_cast<std::size_t>(to - readFrom);
    return ReadFully(worker.block, wanted, readFrom, error);
}

// A table's piece's rows from start on, its block read, answered again from the right start
// where the room had to be shown and start was wrong.
ReadFault AnswerTableRows(TableWorker& worker, Slot& slot, std::uint64_t piece, RowsStart start,
                          std::uint64_t readFrom, long got, std::size_t wanted, int& error)
{
    worker.room = {slot.answers, 0, ANSWERS_ROOM, slot.messageTexts, 0, MESSAGE_TEXT_ROOM, slot.marks, 0, MARKS_ROOM};
    for (;;) {
        bool again;
        ReadFault fault = AnswerRows(worker, slot, piece, start, worker.block, readFrom,
                                     readFrom + static_cast<std::uint64_t>(got), static_cast<std::size_t>(got) < wanted,
                                     error, again);
        if (!again) {
            ShowRoom(worker, slot, start, piece, false);
            slot.failed = start.at < readFrom + static_cast<std::uint64_t>(got) && AnyFailed(worker.answers);
            slot.start = start;
            return fault;
        }
        Reset(worker, slot);
    }
}

// A table's piece: its block read and counted, its start found, and its rows answered.
ReadFault AnswerPiece(TableWorker& worker, Slot& slot, std::uint64_t piece, int& error)
{
    std::uint64_t readFrom;
    std::size_t wanted;
    long got = ReadTableBlock(worker, piece, readFrom, wanted, error);
    if (got < 0)
        return ReadFault::Error;
    const char* bytes = worker.block;
    const char* end = bytes + got;
    const char* counted = piece == FirstPiece ? bytes : bytes + std::min<long>(got, 1);
    ByteCounts own = {false, 0};
    CountBytes(counted, end, own.quotesOdd, own.lineFeeds);
    pthread_mutex_lock(&Lock);
    slot.own = own;
    slot.counted = true;
    // The counts are added up in order by whichever piece gives the one that was missing, so
    // that no piece waits for another to be woken.
    for (; CountedPiece != PieceCount; ++CountedPiece) {
        Slot& next = SlotOf(CountedPiece);
        if (next.piece != CountedPiece || !next.counted)
            break;
        next.before = CountsBefore;
        CountsBefore.quotesOdd ^= next.own.quotesOdd;
        CountsBefore.lineFeeds += next.own.lineFeeds;
        if (&next != &slot)
            pthread_cond_broadcast(&next.wakes);
    }
    WaitFor(slot.wakes, [&] { return CountedPiece > piece || Stopping; });
    bool quoted = slot.before.quotesOdd;
    std::uint64_t lines = slot.before.lineFeeds;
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
            start.at = std::max<std::uint64_t>(readFrom + wanted, start.at);
    }
    return AnswerTableRows(worker, slot, piece, start, readFrom, got, wanted, error);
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
        // A piece is taken once its slot is free, so that the pieces are begun in order.
        pthread_mutex_lock(&Lock);
        WaitFor(SlotFree, [] { return Stopping || NextPiece == PieceCount || SlotOf(NextPiece).piece == NextPiece; });
        std::uint64_t piece = NextPiece;
        bool stop = Stopping || piece == PieceCount;
        if (!stop && ++NextPiece == PieceCount)
            pthread_cond_broadcast(&SlotFree);
        pthread_mutex_unlock(&Lock);
        if (stop)
            return nullptr;
        Slot& slot = SlotOf(piece);
        int error = 0;
        ReadFault fault = AnswerPiece(worker, slot, piece, error);
        pthread_mutex_lock(&Lock);
        slot.lines = PieceLines(worker);
        slot.fault = fault;
        slot.error = error;
        slot.done = true;
        ShowWritten(slot);
        WriteInTurn();
        pthread_mutex_unlock(&Lock);
    }
}

// One thread answers a line where its output buffer holds up to this many bytes, and its
// messages up to the other count; else it first writes both.
constexpr std::size_t LAST_ANSWER_START = OUTPUT_ROOM - (LINE_ANSWER_ROOM + 2);
constexpr std::size_t LAST_MESSAGE_START = MESSAGES_ROOM - (LINE_MESSAGE_ROOM + 1);

// How far the writer has taken a slot's shown answers, reads, messages and marks, and how far the
// worker has shown them.
struct SlotPlace {
    std::size_t answers, reads, messages, marks;
};

// The writer's place in the output, carried from piece to piece. The thread that shows what the
// next piece to write holds writes it, and the pieces after it that are ready, while no other is
// writing: no thread waits for a writer to be woken.
struct Writing {
    bool busy;                              // a thread is writing, under the lock
    std::uint64_t piece;                    // the next to write
    SlotPlace taken;                        // of its slot
    std::uint64_t linesBefore;              // of the pieces written
    std::uint64_t lastBlock;                // the last block whose read has been written for
    int status;
};
Writing Written;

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

// The slot's answers from where they are taken to where they are shown, as one thread writes them.
void WriteTaken(Writing& writing, const Slot& slot, SlotPlace& taken, const SlotPlace& shown)
{
    if (Table && Table->options.append)
        WriteAppendedShown(writing, slot, taken, shown);
    else
        WriteShown(writing, slot, taken, shown);
}

void WriteRoom(Writing& writing, const Slot& slot)
{
    SlotPlace taken = {0, 0, 0, 0};
    WriteTaken(writing, slot, taken, {slot.answersLength, slot.readCount, slot.messageCount, slot.markCount});
}

// A table's piece whose rows were answered from a start that the piece before proved wrong, none
// of it written: answered again by the writer from where the rows before end, and written.
void AnswerAgain(Writing& writing, Slot& slot, std::uint64_t piece)
{
    TableWorker again;
    again.block = Input;
    again.writes = &writing;
    EmptySlot(slot);
    slot.failed = false;
    int error = 0;
    std::uint64_t readFrom;
    std::size_t wanted;
    long got = ReadTableBlock(again, piece, readFrom, wanted, error);
    slot.fault = got < 0 ? ReadFault::Error
                         : AnswerTableRows(again, slot, piece, {EndAt, EndLines, true}, readFrom, got, wanted, error);
    slot.error = error;
    WriteRoom(writing, slot);
}

void WriteInTurn()
{
    if (Written.busy)
        return;
    Written.busy = true;
    while (Written.piece != PieceCount && !Stopping) {
        std::uint64_t piece = Written.piece;
        Slot& slot = SlotOf(piece);
        SlotPlace& taken = Written.taken;
        if (slot.piece != piece || !(slot.answersShown > taken.answers || slot.readsShown > taken.reads ||
                                     slot.messagesShown > taken.messages || slot.marksShown > taken.marks ||
                                     slot.full || slot.done))
            break;
        SlotPlace shown = {slot.answersShown, slot.readsShown, slot.messagesShown, slot.marksShown};
        bool full = slot.full, done = slot.done, fault = false;
        pthread_mutex_unlock(&Lock);
        // A piece's start that no full room made it check is the writer's to check.
        if (Table && done && !slot.start.checked && (slot.start.at != EndAt || slot.start.lines != EndLines))
            AnswerAgain(Written, slot, piece);
        else
            WriteTaken(Written, slot, taken, shown);
        if (done) {
            Written.status |= slot.failed;
            Written.linesBefore += slot.lines;
            if (slot.fault != ReadFault::None) {
                // One thread writes what it has answered before the read that fails.
                Drain();
                Say({"read error: ", slot.fault == ReadFault::Shrank ? INPUT_SHRANK : std::strerror(slot.error)});
                Written.status = 3;
                fault = true;
            }
        }
        pthread_mutex_lock(&Lock);
        if (fault) {
            Stopping = true;
            pthread_cond_broadcast(&SlotFree);
            for (std::size_t i = 0; i < SlotCount; ++i)
                pthread_cond_broadcast(&Slots[i].wakes);
        } else if (done) {
            if (Table && piece + 1 != PieceCount) {
                // The piece after may wait for where this one's rows end.
                EndedPiece = piece + 1;
                EndAt = slot.endAt;
                EndLines = slot.endLines;
                pthread_cond_broadcast(&SlotOf(piece + 1).wakes);
            }
            slot.piece = piece + SlotCount;
            slot.answersShown = slot.messagesShown = slot.readsShown = slot.marksShown = 0;
            EmptySlot(slot);
            slot.done = false;
            slot.failed = false;
            slot.counted = false;
            pthread_cond_signal(&SlotFree);
            taken = {0, 0, 0, 0};
            ++Written.piece;
        } else if (full) {
            slot.answersShown = slot.messagesShown = slot.readsShown = slot.marksShown = 0;
            slot.full = false;
            pthread_cond_broadcast(&slot.wakes);
            taken = {0, 0, 0, 0};
        }
    }
    Written.busy = false;
    if (Written.piece == PieceCount || Stopping)
        pthread_cond_signal(&AllWritten);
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
        pthread_cond_init(&slot.wakes, nullptr);
    }
    Written = {false, first, {0, 0, 0, 0}, 0, 0, 0};
    // A thread that cannot be started leaves its share to the others. None begins before the
    // main thread has written what one thread would have.
    pthread_mutex_lock(&Lock);
    pthread_t workers[MOST_THREADS];
    unsigned started = 0;
    for (unsigned i = 0; i < threads; ++i)
        started += pthread_create(&workers[started], nullptr, Table ? Work<TableWorker> : Work<Worker>,
                                  WorkerBlocks[started]) == 0;
    if (started == 0) {
        pthread_mutex_unlock(&Lock);
        return -1;
    }
    // One thread looks at its room after a table's first row, answered by the main thread.
    if (Table && (OutputLength > LAST_ANSWER_START || MessagesLength > LAST_MESSAGE_START))
        Drain();
    WaitFor(AllWritten, [] { return !Written.busy && (Written.piece == PieceCount || Stopping); });
    bool faulted = Stopping;
    Stopping = true;
    pthread_cond_broadcast(&SlotFree);
    for (std::size_t i = 0; i < SlotCount; ++i)
        pthread_cond_broadcast(&Slots[i].wakes);
    pthread_mutex_unlock(&Lock);
    for (unsigned i = 0; i < started; ++i)
        pthread_join(workers[i], nullptr);
    SetInputOffset(File.size);
    if (!faulted)
        Drain();
    return Written.status;
}

}   // namespace

int AnswerFileInPieces(const InputFile& file, unsigned threads)
{
    File = file;
    PieceCount = (file.size - file.offset + PIECE_BLOCK - 1) / PIECE_BLOCK;
    return AnswerPieces(0, threads);
}

int AnswerTableInPieces(const InputFile& file, unsigned threads, BatchAnswers& answers)
{
    // The first row as one thread answers it, from the first block, given up to each line end in
    // turn until one ends the row: looked for in the first piece's block, which a thread reads
    // again, and where it runs on, in the whole block. A first row longer than the block, or that
    // the room cannot take, or a header that lacks a name, is left to one thread, with nothing
    // written. A read at an offset moves where standard input stands on Windows: put back for one
    // thread.
    auto leave = [&] {
        SetInputOffset(file.offset);
        return -1;
    };
    const BatchOptions options = answers.options;
    AnswerRoom room = {Output, 0, OUTPUT_ROOM, Messages, 0, MESSAGES_ROOM};
    // The bytes after the first row, where it ends in the first length bytes read into block.
    auto firstRow = [&](char* block, std::size_t length) -> const char* {
        int error = 0;
        if (ReadFully(block, length, file.offset, error) != static_cast<long>(length))
            return nullptr;
        StartAnswers(answers, options, answers.lineEnd, false);
        room.outputLength = room.messagesLength = 0;
        const char* next = block;
        while (answers.lines == 0) {
            const char* lineFeed = static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(block + length - next)));
            if (!lineFeed)
                return nullptr;
            GiveAnswers(answers, next, static_cast<std::size_t>(lineFeed + 1 - next));
            if (AnswerLines(answers, room) != BatchStep::NeedInput)
                return nullptr;
            next = lineFeed + 1;
        }
        return next;
    };
    auto firstBytes = [&](std::size_t room) {
        return static_cast<std::size_t>(std::min<std::uint64_t>(room, file.size - file.offset));
    };
    char* block = WorkerBlocks[0];
    const char* next = firstRow(block, firstBytes(PIECE_BLOCK));
    if (!next && firstBytes(INPUT_BLOCK) > firstBytes(PIECE_BLOCK)) {
        block = Input;
        next = firstRow(block, firstBytes(INPUT_BLOCK));
    }
    if (!next)
        return leave();
    File = file;
    PieceCount = (file.size - file.offset + PIECE_BLOCK - 1) / PIECE_BLOCK;
    Table = &answers;
    TableFrom = file.offset + static_cast<std::uint64_t>(next - block);
    FirstPiece = (TableFrom - file.offset) / PIECE_BLOCK;
    CountedPiece = EndedPiece = FirstPiece;
    CountsBefore = {false, answers.splitter.lineNumber};
    EndLines = answers.splitter.lineNumber;
    EndAt = TableFrom;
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
