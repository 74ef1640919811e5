// A file answered in pieces.
//
// The file is cut into the blocks that one thread would read, from where standard input stands;
// a piece holds the lines whose first byte lies in its block, and its last line runs on past the
// block to its line end. Each piece is answered on its own thread into a slot of its own, and
// the main thread writes the slots in the file's order through the one output buffer. One
// thread writes its buffers, the answers and then the messages, before each read and where
// either is too full for the next line: the pieces note where each read began and where each
// message falls among their answers, so that the writes and the messages come in the same order
// and the same sizes as one thread's.
#include "cli/file_pieces.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>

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
constexpr std::size_t ANSWERS_ROOM = 1 << 18;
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
    // A piece's reads that precede an answer: its block, then those past it, all before its
    // last line's answer; reads before the same answer leave only the latest.
    BlockRead reads[2];
};

// Two slots for each thread: while the writer takes one piece, every thread has the next to do.
constexpr std::size_t MOST_SLOTS = 2 * MOST_THREADS;

struct Worker {
    char* block;                            // a piece's block and the byte before it
    char tail[TAIL_READ];
    LineSplitter splitter;
};

// The room of every slot and thread, in memory that is touched only as it is used: a file of
// typed lines fills a slot's answers to four fifths and none of its messages.
char SlotAnswers[MOST_SLOTS][ANSWERS_ROOM];
LineMessage SlotMessages[MOST_SLOTS][PIECE_MESSAGES];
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
    slot.full = full;
    pthread_cond_signal(&WriterWakes);
    if (full) {
        WaitFor(WorkersWake, [&] { return !slot.full || Stopping; });
        slot.answersLength = 0;
        slot.messageCount = 0;
        slot.readCount = 0;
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

void* Work(void* block)
{
    Worker worker;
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
        slot.lines = worker.splitter.lineNumber;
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

// The slot's answers from at to shown, with the reads and messages among them: copied to the
// output buffer, which is written where one thread writes it.
void WriteShown(Writing& writing, const Slot& slot, std::size_t& at, std::size_t& read, std::size_t& message,
                std::size_t shown, std::size_t readsShown, std::size_t messagesShown)
{
    const char* answers = slot.answers;
    for (;;) {
        for (; read < readsShown && slot.reads[read].at == at; ++read) {
            if (slot.reads[read].block > writing.lastBlock) {
                Drain();
                writing.lastBlock = slot.reads[read].block;
            }
        }
        if (OutputLength > LAST_ANSWER_START || MessagesLength > LAST_MESSAGE_START)
            Drain();
        for (; message < messagesShown && slot.messages[message].at == at; ++message) {
            LineFields line = slot.messages[message].line;
            line.number += writing.linesBefore;
            MessagesLength += WriteLineMessage(line, Messages + MessagesLength);
            Messages[MessagesLength++] = '\n';
        }
        if (at == shown)
            return;
        std::size_t stop = shown;
        if (read < readsShown)
            stop = std::min(stop, slot.reads[read].at);
        if (message < messagesShown)
            stop = std::min(stop, slot.messages[message].at);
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
        at = stop;
    }
}

// Writes the pieces in order; the status of one thread.
int WritePieces()
{
    Writing writing = {0, 0};
    int status = 0;
    for (std::uint64_t piece = 0; piece < PieceCount; ++piece) {
        Slot& slot = SlotOf(piece);
        std::size_t at = 0, read = 0, message = 0;
        for (;;) {
            std::size_t shown, readsShown, messagesShown;
            pthread_mutex_lock(&Lock);
            WaitFor(WriterWakes, [&] {
                return slot.piece == piece && (slot.answersShown > at || slot.readsShown > read ||
                                               slot.messagesShown > message || slot.full || slot.done);
            });
            shown = slot.answersShown;
            readsShown = slot.readsShown;
            messagesShown = slot.messagesShown;
            bool full = slot.full, done = slot.done;
            pthread_mutex_unlock(&Lock);
            WriteShown(writing, slot, at, read, message, shown, readsShown, messagesShown);
            if (done)
                break;
            if (full) {
                pthread_mutex_lock(&Lock);
                slot.answersShown = slot.messagesShown = slot.readsShown = 0;
                slot.full = false;
                pthread_cond_broadcast(&WorkersWake);
                pthread_mutex_unlock(&Lock);
                at = read = message = 0;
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
        slot.answersShown = slot.messagesShown = slot.readsShown = 0;
        slot.answersLength = slot.messageCount = slot.readCount = 0;
        slot.done = false;
        slot.failed = false;
        pthread_cond_broadcast(&WorkersWake);
        pthread_mutex_unlock(&Lock);
    }
    Drain();
    return status;
}

}   // namespace

int AnswerFileInPieces(const InputFile& file, unsigned threads)
{
    File = file;
    PieceCount = (file.size - file.offset + INPUT_BLOCK - 1) / INPUT_BLOCK;
    threads = static_cast<unsigned>(std::min<std::uint64_t>({threads, MOST_THREADS, PieceCount}));
    SlotCount = 2 * std::size_t{threads};
    for (std::size_t i = 0; i < SlotCount; ++i) {
        Slots[i].piece = i;
        Slots[i].answers = SlotAnswers[i];
        Slots[i].messages = SlotMessages[i];
    }
    // A thread that cannot be started leaves its share to the others.
    pthread_t workers[MOST_THREADS];
    unsigned started = 0;
    for (unsigned i = 0; i < threads; ++i)
        started += pthread_create(&workers[started], nullptr, Work, WorkerBlocks[started]) == 0;
    if (started == 0)
        return -1;
    int status = WritePieces();
    pthread_mutex_lock(&Lock);
    Stopping = true;
    pthread_cond_broadcast(&WorkersWake);
    pthread_mutex_unlock(&Lock);
    for (unsigned i = 0; i < started; ++i)
        pthread_join(workers[i], nullptr);
    SetInputOffset(file.size);
    return status;
}
