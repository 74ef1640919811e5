// The core and the batch line rules as a WebAssembly module for the page and the npm package.
// The module imports nothing: every text travels through buffers in its own memory, which the
// JavaScript side fills and reads, and the functions below take and return plain numbers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "batch/batch_answers.h"
#include "batch/batch_options.h"
#include "batch/line_answers.h"
#include "batch/line_splitter.h"
#include "conversion/duration_conversion.h"
#include "conversion/total_working.h"

using zembrik::BOX_TEXT_LIMIT;
using zembrik::BoxTexts;
using zembrik::BoxTextsForTotal;
using zembrik::ExtendedValue;
using zembrik::FormatResultText;
using zembrik::TEXT_BUFFER_SIZE;
using zembrik::TextToNumber;
using zembrik::TotalMilliseconds;
using zembrik::TotalMillisecondsSteps;
using zembrik::TotalSteps;

#define EXPORT(name) extern "C" __attribute__((export_name(name)))
// What a person's click, the command's call or a batch's start asks for, and never a batch's
// lines: kept out of the module's common path and built for size (as ZEMBRIK_RARE).
#define RARE_EXPORT(name) EXPORT(name) __attribute__((cold, minsize))

namespace {

// The three texts, their first bytes in UTF-8 as the caller gives them: room for the UTF-8 of
// TEXT_BUFFER_SIZE UTF-16 units, more bytes than a box holds. Each call cuts them in place as the
// boxes hold them.
constexpr std::size_t TEXT_SLOT_SIZE = 3 * TEXT_BUFFER_SIZE;
char Texts[3][TEXT_SLOT_SIZE];
char ResultLine[TEXT_BUFFER_SIZE];

// A batch's input arrives in blocks of at most INPUT_ROOM bytes; its answers and messages are
// gathered in buffers that the caller drains whenever AnswerUntilFull says they are full. A block
// holds thousands of typed lines, so that each call into the module answers many, and the whole
// memory stays at a few 64 KiB pages, which the module never grows.
constexpr std::size_t INPUT_ROOM = 1 << 16;
constexpr std::size_t OUTPUT_ROOM = 1 << 17;
constexpr std::size_t MESSAGE_ROOM = 1 << 14;

char Input[INPUT_ROOM];
char Output[OUTPUT_ROOM];
char Messages[MESSAGE_ROOM];
std::size_t OutputLength;
std::size_t MessagesLength;
BatchAnswers Answers;
bool TextsFailed;
LineSplitter FirstRow;

// The arguments of a call, NUL-terminated one after another, as the caller puts them; the last
// call read, whose options a batch may take and whose field names point into Arguments.
constexpr std::size_t ARGUMENTS_ROOM = 1 << 14;
char Arguments[ARGUMENTS_ROOM];
Call LastCall;
const char* ArgumentTexts[ARGUMENTS_ROOM / 2];

// The last total that TotalInRange found: a function returns one number, and the caller asks for
// this one only where TotalInRange said there is a total.
std::int32_t TotalValue;

// Each of the three texts, of the length that the caller gives, cut where it stands as a box holds it.
void PutInBoxes(std::int32_t hoursLength, std::int32_t minutesLength, std::int32_t secondsLength)
{
    const std::int32_t lengths[3] = {hoursLength, minutesLength, secondsLength};
    for (int i = 0; i < 3; ++i)
        zembrik::AddToBox(Texts[i], 0, Texts[i], static_cast<std::size_t>(lengths[i]));
}

}  // namespace

EXPORT("texts") char* TextsAddress()
{
    return &Texts[0][0];
}

EXPORT("text_size") std::int32_t TextSize()
{
    return TEXT_BUFFER_SIZE;
}

EXPORT("text_slot_size") std::int32_t TextSlotSize()
{
    return TEXT_SLOT_SIZE;
}

// The most bytes of a text that a box reads.
EXPORT("box_text_limit") std::int32_t BoxTextLimit()
{
    return BOX_TEXT_LIMIT;
}

RARE_EXPORT("text_to_number") double TextToNumberOfFirstText(std::int32_t length)
{
    PutInBoxes(length, 0, 0);
    return TextToNumber(Texts[0]);
}

// Finds the total of the three texts for total_value; returns whether it is in range.
EXPORT("total_in_range") std::int32_t TotalInRange(std::int32_t hoursLength, std::int32_t minutesLength,
                                                   std::int32_t secondsLength)
{
    PutInBoxes(hoursLength, minutesLength, secondsLength);
    std::optional<std::int32_t> total = TotalMilliseconds(Texts[0], Texts[1], Texts[2]);
    TotalValue = total.value_or(0);
    return total.has_value();
}

EXPORT("total_value") std::int32_t LastTotal()
{
    return TotalValue;
}

// The window's result line for the three texts, in code page 932 bytes; returns its length.
RARE_EXPORT("result_line") std::int32_t ResultLineOfTexts(std::int32_t hoursLength, std::int32_t minutesLength,
                                                    std::int32_t secondsLength)
{
    PutInBoxes(hoursLength, minutesLength, secondsLength);
    FormatResultText(TotalMilliseconds(Texts[0], Texts[1], Texts[2]), ResultLine);
    return static_cast<std::int32_t>(std::strlen(ResultLine));
}

EXPORT("result_line_address") char* ResultLineAddress()
{
    return ResultLine;
}

// The answer that a batch line of the three texts would get, written to Output without a line
// end; returns its length. Whether it failed comes from TextsFailed.
RARE_EXPORT("answer_texts") std::int32_t AnswerTexts(std::int32_t hoursLength, std::int32_t minutesLength,
                                               std::int32_t secondsLength)
{
    PutInBoxes(hoursLength, minutesLength, secondsLength);
    LineFields line = {0, false, 3, {Texts[0], Texts[1], Texts[2]}};
    LineAnswer answer = AnswerLine(line, Output);
    std::size_t length = answer.length;
    TextsFailed = answer.kind != AnswerKind::Total;
    return static_cast<std::int32_t>(length);
}

EXPORT("texts_failed") std::int32_t AnswerTextsFailed()
{
    return TextsFailed;
}

EXPORT("arguments") char* ArgumentsAddress()
{
    return Arguments;
}

EXPORT("arguments_room") std::int32_t ArgumentsRoom()
{
    return ARGUMENTS_ROOM;
}

// Reads the count arguments in Arguments as the command line's, at most ARGUMENTS_ROOM / 2 of
// them; returns the kind of the call (CallKind: 0 operands, 1 standard input, 2 help, 3 version,
// 4 wrong).
RARE_EXPORT("call_read") std::int32_t CallRead(std::int32_t count)
{
    const char* at = Arguments;
    for (std::int32_t i = 0; i < count; ++i) {
        ArgumentTexts[i] = at;
        at += std::strlen(at) + 1;
    }
    ReadCall(count, ArgumentTexts, LastCall);
    return static_cast<std::int32_t>(LastCall.kind);
}

// The place among the arguments of an operand of the call read last.
EXPORT("call_operand") std::int32_t CallOperand(std::int32_t which)
{
    return LastCall.operandIndex[which];
}

// The table options of the call read last, for a batch in another instance of the module: whether
// it has --header and --append, its count of fields, and each field's number (0 for a name).
EXPORT("call_table") std::int32_t CallTable()
{
    const BatchOptions& options = LastCall.options;
    return options.header | options.append << 1 | static_cast<std::int32_t>(options.fields.count) << 2;
}

EXPORT("call_field_number") double CallFieldNumber(std::int32_t which)
{
    return static_cast<double>(LastCall.options.fields.number[which]);
}

// A field's name, written to Output; returns its length.
RARE_EXPORT("call_field_name") std::int32_t CallFieldName(std::int32_t which)
{
    const FieldChoice& fields = LastCall.options.fields;
    std::memcpy(Output, fields.name[which], fields.nameLength[which]);
    return static_cast<std::int32_t>(fields.nameLength[which]);
}

// What a wrong call says, written to Output; returns its length.
RARE_EXPORT("call_message") std::int32_t CallMessage()
{
    std::size_t length = std::strlen(LastCall.message);
    std::memcpy(Output, LastCall.message, length);
    return static_cast<std::int32_t>(length);
}

// Where the header lacked a name of --fields: what is said, written to Output.
RARE_EXPORT("missing_name_message") std::int32_t MissingNameMessage()
{
    return static_cast<std::int32_t>(WriteMissingName(Answers.splitter.choice, Answers.splitter.missingName, Output));
}

namespace {

// The working of the three texts, as 64-bit numbers: each value in three (its kind, 0 finite,
// 1 infinite, 2 NaN, plus 4 where it is negative; its significand; its exponent), the hours',
// the minutes' and the seconds' numbers, the product and the sum; then the bytes that each
// number took; then whether each of the whole hours, the whole minutes and the total is there,
// each followed by its value, and whether the sum is.
constexpr int WORKING_SLOTS = 25;
std::int64_t Working[WORKING_SLOTS];

void PutValue(std::int64_t* slot, const ExtendedValue& x)
{
    slot[0] = static_cast<std::int64_t>(x.kind) + (x.negative ? 4 : 0);
    slot[1] = static_cast<std::int64_t>(x.significand);
    slot[2] = x.exponent;
}

void PutOptional(std::int64_t* slot, std::optional<std::int32_t> value)
{
    slot[0] = value.has_value();
    slot[1] = value.value_or(0);
}

}  // namespace

RARE_EXPORT("working") std::int64_t* WorkingOfTexts(std::int32_t hoursLength, std::int32_t minutesLength,
                                               std::int32_t secondsLength)
{
    PutInBoxes(hoursLength, minutesLength, secondsLength);
    TotalSteps steps = TotalMillisecondsSteps(Texts[0], Texts[1], Texts[2]);
    PutValue(Working + 0, steps.hours.number);
    PutValue(Working + 3, steps.minutes.number);
    PutValue(Working + 6, steps.seconds.number);
    PutValue(Working + 9, steps.product);
    PutValue(Working + 12, steps.sum.value_or(ExtendedValue{}));
    Working[15] = static_cast<std::int64_t>(steps.hours.length);
    Working[16] = static_cast<std::int64_t>(steps.minutes.length);
    Working[17] = static_cast<std::int64_t>(steps.seconds.length);
    PutOptional(Working + 18, steps.wholeHours);
    PutOptional(Working + 20, steps.wholeMinutes);
    PutOptional(Working + 22, steps.total);
    Working[24] = steps.sum.has_value();
    return Working;
}

// The box texts for a total, into the three texts, and the clock's text into the result line.
RARE_EXPORT("texts_for") void TextsForTotal(std::int32_t total)
{
    BoxTexts texts = BoxTextsForTotal(total);
    std::memcpy(Texts[0], texts.hours, sizeof texts.hours);
    std::memcpy(Texts[1], texts.minutes, sizeof texts.minutes);
    std::memcpy(Texts[2], texts.seconds, sizeof texts.seconds);
    std::memcpy(ResultLine, texts.clock, sizeof texts.clock);
}

EXPORT("input") char* InputAddress()
{
    return Input;
}

EXPORT("input_room") std::int32_t InputRoom()
{
    return INPUT_ROOM;
}

EXPORT("output") char* OutputAddress()
{
    return Output;
}

EXPORT("messages") char* MessagesAddress()
{
    return Messages;
}

EXPORT("output_length") std::int32_t OutputFilled()
{
    return static_cast<std::int32_t>(OutputLength);
}

EXPORT("messages_length") std::int32_t MessagesFilled()
{
    return static_cast<std::int32_t>(MessagesLength);
}

// The caller has taken what the buffers held.
EXPORT("drain") void Drain()
{
    OutputLength = 0;
    MessagesLength = 0;
}

namespace {

// Whether each batch says its lines out of range among its messages, as the page asks.
bool SayOutOfRange;

void StartBatch()
{
    Answers.sayOutOfRange = SayOutOfRange;
    OutputLength = 0;
    MessagesLength = 0;
}

}  // namespace

// From now on each batch's messages name its lines out of range too ("line 5").
RARE_EXPORT("batch_say_out_of_range") void BatchSayOutOfRange()
{
    SayOutOfRange = true;
}

// The fields of a table's first row, from the bytes already copied to Input, written to Output
// one after another, each ended by a NUL; returns the bytes written.
RARE_EXPORT("first_row_fields") std::int32_t FirstRowFieldsOfInput(std::int32_t length)
{
    return static_cast<std::int32_t>(FirstRowFields(FirstRow, Input, static_cast<std::size_t>(length), Output, OUTPUT_ROOM));
}

// A new batch; withCall: with the options of the call read last (a table), else as lines.
RARE_EXPORT("batch_start") void BatchStart(std::int32_t withCall)
{
    StartAnswers(Answers, withCall ? LastCall.options : BatchOptions{}, "\n", false);
    StartBatch();
}

// A batch that goes on from a line end of a larger input, as each of a file's pieces after the
// first does when several Workers answer one file.
RARE_EXPORT("batch_start_after_line_end") void BatchStartAfterLineEnd()
{
    StartAnswers(Answers, BatchOptions{}, "\n", true);
    StartBatch();
}

namespace {

// The table whose first row a batch has answered, for the batch that goes on after that row.
BatchAnswers Table;

}  // namespace

// A table's batch that goes on from a row end of a larger input, after lineNumber lines, as each
// of a file's pieces after the first does when several Workers answer one table: the batch so
// far has answered its first row, whose separator and fields (a header's names now numbers) it
// keeps, and whose answers the caller has let go.
RARE_EXPORT("batch_start_after_row") void BatchStartAfterRow(double lineNumber)
{
    Table = Answers;
    StartAnswersAfterRow(Answers, Table, static_cast<std::uint64_t>(lineNumber));
    StartBatch();
}

// Whether a table's quotes may hold line ends: its first row found a comma or a tab.
RARE_EXPORT("batch_rows_quoted") std::int32_t BatchRowsQuoted()
{
    return Answers.splitter.separator != TableSeparator::Spaces;
}

// Where the bytes given so far end, once answered: the lines before it where no row goes on
// past it, else -1.
RARE_EXPORT("batch_row_end") double BatchRowEnd()
{
    return InLine(Answers.splitter) ? -1 : static_cast<double>(Answers.splitter.lineNumber);
}

// The next block, already copied to Input: its bytes stay there until AnswerUntilFull returns 0.
EXPORT("batch_give") void BatchGive(std::int32_t length)
{
    GiveAnswers(Answers, Input, static_cast<std::size_t>(length));
}

EXPORT("batch_end") void BatchEnd()
{
    EndAnswers(Answers);
}

// Answers the lines that the blocks given so far complete, each answer ended with LF (or, with
// --append, each row with its answer and its own line end) and each message with LF: returns 0
// when every such line is answered (the next block may come), 1 when the output or the messages
// must be drained first, 2 when the header lacks a name of the fields chosen (a wrong call).
EXPORT("batch_answer_until_full") std::int32_t AnswerUntilFull()
{
    AnswerRoom room = {Output, OutputLength, OUTPUT_ROOM, Messages, MessagesLength, MESSAGE_ROOM};
    BatchStep step = AnswerLines(Answers, room);
    OutputLength = room.outputLength;
    MessagesLength = room.messagesLength;
    return step == BatchStep::NeedInput ? 0 : step == BatchStep::Drain ? 1 : 2;
}

EXPORT("batch_failed") std::int32_t BatchFailed()
{
    return AnyFailed(Answers);
}

// Counts as doubles: a JavaScript number holds every count a file can reach, where an i64 would
// come out as a BigInt.
EXPORT("batch_lines") double BatchLines()
{
    return static_cast<double>(Answers.lines);
}

EXPORT("batch_invalid") double BatchInvalidLines()
{
    return static_cast<double>(Answers.invalid);
}

EXPORT("batch_out_of_range") double BatchOutOfRangeLines()
{
    return static_cast<double>(Answers.outOfRange);
}
