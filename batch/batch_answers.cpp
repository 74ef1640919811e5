// The answering of a batch, line by line or row by row.
#include "batch/batch_answers.h"

#include <algorithm>
#include <cstring>

#include "conversion/inlining.h"

namespace {

const char HEADER_ANSWER[] = "milliseconds";

char* WriteWords(const char* text, char* out)
{
    std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
}

char* WriteCountWords(std::uint64_t count, const char* one, const char* many, char* out)
{
    out += WriteCount(count, out);
    return WriteWords(count == 1 ? one : many, out);
}

// A field of the choice, as the call named it: "seconds" or 5.
char* WriteChosenField(const FieldChoice& fields, std::size_t i, char* out)
{
    out = WriteWords(", field ", out);
    if (!fields.name[i])
        return out + WriteCount(fields.number[i], out);
    *out++ = '"';
    std::memcpy(out, fields.name[i], fields.nameLength[i]);
    out += fields.nameLength[i];
    *out++ = '"';
    return out;
}

// What is said of a table's row that gave invalid, at out (LINE_MESSAGE_ROOM bytes); a row of the
// line's own fields is said as a line is.
ZEMBRIK_RARE std::size_t WriteRowMessage(const LineSplitter& splitter, const LineFields& line, char* out)
{
    if (splitter.fault == RowFault::None)
        return WriteLineMessage(line, out);
    char* end = WriteWords("line ", out);
    end += WriteCount(line.number, end);
    switch (splitter.fault) {
    case RowFault::MissingField:
        end = WriteChosenField(splitter.choice, splitter.faultChoice, end);
        end = WriteWords(": missing (", end);
        end = WriteCountWords(splitter.rowFields, " field)", " fields)", end);
        break;
    case RowFault::Colons:
        end = WriteChosenField(splitter.choice, 0, end);
        end = WriteWords(": ", end);
        end = WriteCountWords(splitter.rowColons, " colon, expected 2", " colons, expected 2", end);
        break;
    default:
        end = WriteWords(", field ", end);
        end += WriteCount(splitter.rowFields, end);
        end = WriteWords(": a quote that never closes", end);
        break;
    }
    return static_cast<std::size_t>(end - out);
}

char TableSeparatorByte(TableSeparator separator)
{
    return separator == TableSeparator::Comma ? ',' : separator == TableSeparator::Tab ? '\t' : ' ';
}

// Writes what is still to be written of a row, as far as room allows; true once all is written.
bool WritePending(BatchAnswers& answers, AnswerRoom& room)
{
    if ((answers.lines != 0 || answers.heldReleased) && answers.heldWritten != answers.heldLength) {
        std::size_t left = answers.heldLength - answers.heldWritten;
        std::size_t free = room.outputSize - room.outputLength;
        std::size_t length = left < free ? left : free;
        std::memcpy(room.output + room.outputLength, answers.held + answers.heldWritten, length);
        room.outputLength += length;
        answers.heldWritten += length;
        if (answers.heldWritten != answers.heldLength)
            return false;
        answers.heldWritten = 0;
        answers.heldLength = 0;
    }
    if (answers.owedCarriageReturn) {
        if (room.outputLength == room.outputSize)
            return false;
        room.output[room.outputLength++] = '\r';
        answers.owedCarriageReturn = false;
    }
    auto left = static_cast<std::size_t>(answers.pendingTo - answers.pendingFrom);
    std::size_t free = room.outputSize - room.outputLength;
    std::size_t length = left < free ? left : free;
    if (length != 0) {
        std::memcpy(room.output + room.outputLength, answers.pendingFrom, length);
        room.outputLength += length;
        answers.pendingFrom += length;
    }
    if (answers.pendingFrom != answers.pendingTo || room.outputSize - room.outputLength < answers.tailLength)
        return false;
    if (room.marks && answers.tailLength != 0)
        room.marks[room.markCount++] = {static_cast<std::uint32_t>(room.outputLength), RowMark::Tail,
                                        static_cast<std::uint8_t>(answers.tailLength)};
    std::memcpy(room.output + room.outputLength, answers.tail, answers.tailLength);
    room.outputLength += answers.tailLength;
    answers.tailLength = 0;
    return true;
}

// A row's bytes up to its line end that this block holds, and after them its answer and its line
// end, for --append.
void AppendRow(BatchAnswers& answers, AnswerKind kind, const char* answer, std::size_t length)
{
    const LineSplitter& splitter = answers.splitter;
    auto took = static_cast<std::size_t>(splitter.next - answers.written);
    // took < lineEnd: the row's line end is a CR LF whose CR was held back at the block's end.
    answers.owedCarriageReturn = answers.heldCarriageReturn && took >= splitter.lineEnd;
    answers.heldCarriageReturn = false;
    answers.pendingFrom = answers.written;
    answers.pendingTo = took >= splitter.lineEnd ? splitter.next - splitter.lineEnd : answers.written;
    answers.written = splitter.next;
    char* tail = answers.tail;
    if (kind != AnswerKind::Blank) {
        *tail++ = TableSeparatorByte(splitter.separator);
        std::memcpy(tail, answer, length);
        tail += length;
    }
    if (splitter.lineEnd == 2)
        *tail++ = '\r';
    if (splitter.lineEnd != 0)
        *tail++ = '\n';
    answers.tailLength = static_cast<std::size_t>(tail - answers.tail);
}

// The bytes of a block that ends before the first row does (a byte order mark, the header) are
// kept back while they fit.
void HoldFirstRow(BatchAnswers& answers)
{
    auto length = static_cast<std::size_t>(answers.pendingTo - answers.pendingFrom);
    if (answers.heldLength + 1 + length > HEADER_HOLD) {
        answers.heldReleased = true;   // written before this block's bytes
        return;
    }
    if (answers.owedCarriageReturn)
        answers.held[answers.heldLength++] = '\r';
    answers.owedCarriageReturn = false;
    if (length != 0)
        std::memcpy(answers.held + answers.heldLength, answers.pendingFrom, length);
    answers.heldLength += length;
    answers.pendingFrom = answers.pendingTo;
}

}   // namespace

LineAnswer AnswerLine(const LineFields& line, char* out)
{
    bool failed = false;
    std::size_t length = WriteLineAnswer(line, out, failed);
    if (!failed)
        return {line.blank ? AnswerKind::Blank : AnswerKind::Total, length};
    return {line.count == 3 ? AnswerKind::OutOfRange : AnswerKind::Invalid, length};
}

ZEMBRIK_RARE void StartAnswers(BatchAnswers& answers, const BatchOptions& options, const char* lineEnd, bool afterLineEnd)
{
    if (IsTable(options))
        StartTable(answers.splitter, options.fields, options.header);
    else if (afterLineEnd)
        StartInputAfterLineEnd(answers.splitter);
    else
        StartInput(answers.splitter);
    answers.options = options;
    answers.lineEnd = lineEnd;
    answers.lineEndLength = std::strlen(lineEnd);
    answers.lines = 0;
    answers.invalid = 0;
    answers.outOfRange = 0;
    answers.sayOutOfRange = false;
    answers.headerAnswered = !options.header;
    answers.written = nullptr;
    answers.blockDone = false;
    answers.heldCarriageReturn = false;
    answers.owedCarriageReturn = false;
    answers.pendingFrom = nullptr;
    answers.pendingTo = nullptr;
    answers.tailLength = 0;
    answers.heldLength = 0;
    answers.heldWritten = 0;
    answers.heldReleased = false;
}

ZEMBRIK_RARE void StartAnswersAfterRow(BatchAnswers& answers, const BatchAnswers& table, std::uint64_t lineNumber)
{
    StartAnswers(answers, table.options, table.lineEnd, true);
    StartTableAfterRow(answers.splitter, table.splitter, lineNumber);
    answers.lines = table.lines;
    answers.sayOutOfRange = table.sayOutOfRange;
    answers.headerAnswered = true;
}

void GiveAnswers(BatchAnswers& answers, const char* block, std::size_t length)
{
    GiveInput(answers.splitter, block, length);
    answers.written = block;
    answers.blockDone = false;
}

void EndAnswers(BatchAnswers& answers)
{
    EndInput(answers.splitter);
    answers.blockDone = false;
}

namespace {

// What a line that gave out-of-range or invalid adds to the counts and the messages.
void CountFailure(BatchAnswers& answers, AnswerRoom& room, const LineFields& line, AnswerKind kind)
{
    char* out = room.messages + room.messagesLength;
    if (kind == AnswerKind::OutOfRange) {
        ++answers.outOfRange;
        if (!answers.sayOutOfRange)
            return;
        out = WriteWords("line ", out);
        out += WriteCount(line.number, out);
    } else if (kind == AnswerKind::Invalid) {
        ++answers.invalid;
        out += WriteRowMessage(answers.splitter, line, out);
    } else {
        return;
    }
    *out = '\n';
    room.messagesLength = static_cast<std::size_t>(out + 1 - room.messages);
}

// Lines taken a window at a time: a call of the splitter for each line, out of place as it has
// several callers, took 441 instructions a line under callgrind over the first 200,000 lines of
// the bench's file where this takes 429, and 1.05 x the time.
constexpr std::size_t LINES_AT_ONCE = 8;

// Lines on their own, as nearly every batch is: the loop keeps its place in the room and its count
// in locals, which a byte stored through the room's pointer could otherwise change, so that the
// compiler reloads neither after each answer.
BatchStep AnswerEachLine(BatchAnswers& answers, AnswerRoom& room)
{
    char* out = room.output + room.outputLength;
    char* const last = room.output + room.outputSize - (LINE_ANSWER_ROOM + 2);
    const char lineEnd[2] = {answers.lineEnd[0], answers.lineEnd[1]};
    const std::size_t lineEndLength = answers.lineEndLength;
    std::uint64_t lines = answers.lines;
    BatchStep step = BatchStep::Drain;
    while (out <= last && room.messagesSize - room.messagesLength >= LINE_MESSAGE_ROOM + 1) {
        // As many lines as surely find room, so that the room is drained after the same line as
        // when the lines came one by one, and so the messages between the same answers.
        LineFields taken[LINES_AT_ONCE];
        std::size_t most = static_cast<std::size_t>(last - out) / (LINE_ANSWER_ROOM + 2) + 1;
        most = std::min({most, (room.messagesSize - room.messagesLength) / (LINE_MESSAGE_ROOM + 1), LINES_AT_ONCE});
        std::size_t count = NextLines(answers.splitter, taken, most);
        if (count == 0) {
            step = BatchStep::NeedInput;
            break;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const LineFields& line = taken[i];
            ++lines;
            auto [kind, length] = AnswerLine(line, out);
            // Both bytes are stored whatever the line end's length: one store, and room for both.
            std::memcpy(out + length, lineEnd, 2);
            out += length + lineEndLength;
            if (kind >= AnswerKind::OutOfRange)
                CountFailure(answers, room, line, kind);
        }
    }
    room.outputLength = static_cast<std::size_t>(out - room.output);
    answers.lines = lines;
    return step;
}

// A table's rows cut from masks of their bytes, answered as they come, as nearly every row of a
// table after its first is: with --append written in place after their bytes, nothing being left
// to write of earlier rows nor held back. The loop keeps its place in the room and its count in
// locals, as the loop of lines does, and leaves every other row to the loop of rows, and a row
// that may not find room to it too.
void AnswerCutRows(BatchAnswers& answers, AnswerRoom& room, bool append)
{
    constexpr std::size_t ROW_ROOM = CUT_ROW_LIMIT + LINE_ANSWER_ROOM + 3;
    if (room.outputSize - room.outputLength < ROW_ROOM)
        return;
    LineSplitter& splitter = answers.splitter;
    char* out = room.output + room.outputLength;
    char* const last = room.output + room.outputSize - ROW_ROOM;
    const char separator = TableSeparatorByte(splitter.separator);
    const char lineEnd[2] = {answers.lineEnd[0], answers.lineEnd[1]};
    const std::size_t lineEndLength = answers.lineEndLength;
    const bool marked = room.marks != nullptr;
    std::uint64_t lines = answers.lines;
    while (out <= last && room.messagesSize - room.messagesLength >= LINE_MESSAGE_ROOM + 1 &&
           (!marked || room.markSize - room.markCount >= 2)) {
        const char* from = splitter.next;
        LineFields line;
        if (!NextCutRow(splitter, line))
            break;
        ++lines;
        char* const rowAt = out;
        char* tail = out;
        LineAnswer answer;
        if (append) {
            auto length = static_cast<std::size_t>(splitter.next - from) - splitter.lineEnd;
            // A row of the splitter's window of 64 bytes, as nearly every row is, is copied with
            // them: a copy of a fixed size costs less than a call that takes the length.
            if (length < WINDOW_SIZE && splitter.end - from >= static_cast<std::ptrdiff_t>(WINDOW_SIZE))
                std::memcpy(out, from, WINDOW_SIZE);
            else
                std::memcpy(out, from, length);
            tail = out + length;
            *tail = separator;
            answer = AnswerLine(line, tail + 1);
            out = tail + (answer.kind != AnswerKind::Blank ? 1 + answer.length : 0);
            static const char LINE_ENDS[] = "\n\r\n";   // none, LF, CR LF: from 0, 0 and 1
            std::memcpy(out, LINE_ENDS + (splitter.lineEnd == 2), 2);
            out += splitter.lineEnd;
        } else {
            answer = AnswerLine(line, out);
            // Both bytes are stored whatever the line end's length: one store, and room for both.
            std::memcpy(out + answer.length, lineEnd, 2);
            out += answer.length + lineEndLength;
        }
        if (answer.kind >= AnswerKind::OutOfRange) {
            std::size_t said = room.messagesLength;
            CountFailure(answers, room, line, answer.kind);
            if (marked && room.messagesLength != said)
                room.marks[room.markCount++] = {static_cast<std::uint32_t>(rowAt - room.output), RowMark::Message, 0};
        }
        if (append && marked)
            room.marks[room.markCount++] = {static_cast<std::uint32_t>(tail - room.output), RowMark::Tail,
                                            static_cast<std::uint8_t>(out - tail)};
    }
    room.outputLength = static_cast<std::size_t>(out - room.output);
    answers.lines = lines;
    if (append)
        answers.written = splitter.next;
}

}   // namespace

ZEMBRIK_ONE_COPY BatchStep AnswerLines(BatchAnswers& answers, AnswerRoom& room)
{
    if (!IsTable(answers.options))
        return AnswerEachLine(answers, room);
    LineSplitter& splitter = answers.splitter;
    const bool append = answers.options.append;
    // Held apart from the room, which the answers' bytes, stored through a char pointer, could
    // otherwise change for the compiler, so that a batch without marks pays a test of a register.
    const bool marked = room.marks != nullptr;
    // Nothing is left to write of earlier rows, nor held back: so it stays after a row written in
    // place, as nearly every row is, without a look at what is pending.
    bool clear = false;
    for (;;) {
        if (append && !clear) {
            if (!WritePending(answers, room))
                return BatchStep::Drain;
            clear = answers.heldLength == 0 && !answers.heldCarriageReturn;
        }
        if (SHORT_ROWS_APART && answers.headerAnswered && (!append || (clear && answers.written == splitter.next)))
            AnswerCutRows(answers, room, append);
        if (room.outputSize - room.outputLength < LINE_ANSWER_ROOM + 2 ||
            room.messagesSize - room.messagesLength < LINE_MESSAGE_ROOM + 1 ||
            (marked && room.markSize - room.markCount < 2))
            return BatchStep::Drain;
        const std::size_t rowAt = room.outputLength;
        LineFields line;
        if (!NextRow(splitter, line)) {
            if (!append || answers.blockDone)
                return BatchStep::NeedInput;
            // The bytes of a row that goes on into the next block, less a CR that may turn out to
            // be half of its line end.
            answers.blockDone = true;
            answers.owedCarriageReturn = answers.heldCarriageReturn && InLine(splitter);
            answers.heldCarriageReturn = splitter.pendingCarriageReturn;
            answers.pendingFrom = answers.written;
            bool held = answers.lines == 0;
            answers.pendingTo = held || InLine(splitter) ? splitter.end - splitter.pendingCarriageReturn : answers.written;
            answers.written = splitter.end;
            if (held)
                HoldFirstRow(answers);
            clear = false;
            continue;
        }
        ++answers.lines;
        char answer[LINE_ANSWER_ROOM];
        std::size_t length;
        AnswerKind kind;
        if (!answers.headerAnswered) {
            answers.headerAnswered = true;
            if (splitter.missingName != 0)
                return BatchStep::MissingName;
            kind = AnswerKind::Header;
            length = sizeof HEADER_ANSWER - 1;
            std::memcpy(answer, HEADER_ANSWER, length);
        } else {
            LineAnswer written = AnswerLine(line, append ? answer : room.output + room.outputLength);
            kind = written.kind;
            length = written.length;
        }
        if (append) {
            AppendRow(answers, kind, answer, length);
            clear = false;
        } else {
            if (kind == AnswerKind::Header)
                std::memcpy(room.output + room.outputLength, answer, length);
            // Both bytes are stored whatever the line end's length: one store, and room for both.
            std::memcpy(room.output + room.outputLength + length, answers.lineEnd, 2);
            room.outputLength += length + answers.lineEndLength;
        }
        std::size_t said = room.messagesLength;
        if (kind >= AnswerKind::OutOfRange)
            CountFailure(answers, room, line, kind);
        if (marked && room.messagesLength != said)
            room.marks[room.markCount++] = {static_cast<std::uint32_t>(rowAt), RowMark::Message, 0};
    }
}

bool AnyFailed(const BatchAnswers& answers)
{
    return answers.invalid != 0 || answers.outOfRange != 0;
}
