// The core and the batch line rules as a WebAssembly module for the page and the npm package.
// The module imports nothing: every text travels through buffers in its own memory, which the
// JavaScript side fills and reads, and the functions below take and return plain numbers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "batch/line_answers.h"
#include "batch/line_splitter.h"
#include "conversion/duration_conversion.h"
#include "conversion/total_working.h"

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

namespace {

// The three texts, their first bytes in UTF-8 as the caller gives them: room for the UTF-8 of
// TEXT_BUFFER_SIZE UTF-16 units, more bytes than a box holds. Each call cuts them in place as the
// boxes hold them.
constexpr std::size_t TEXT_ROOM = 3 * TEXT_BUFFER_SIZE;
char Texts[3][TEXT_ROOM];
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
LineSplitter Splitter;
bool Failed;
std::uint64_t Lines;
std::uint64_t InvalidLines;
std::uint64_t OutOfRangeLines;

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

EXPORT("text_room") std::int32_t TextRoom()
{
    return TEXT_ROOM;
}

EXPORT("text_to_number") double TextToNumberOfFirstText(std::int32_t length)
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
EXPORT("result_line") std::int32_t ResultLineOfTexts(std::int32_t hoursLength, std::int32_t minutesLength,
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
// end; returns its length. The status comes from BatchFailed.
EXPORT("answer_texts") std::int32_t AnswerTexts(std::int32_t hoursLength, std::int32_t minutesLength,
                                               std::int32_t secondsLength)
{
    PutInBoxes(hoursLength, minutesLength, secondsLength);
    LineFields line = {0, false, 3, {Texts[0], Texts[1], Texts[2]}};
    bool failed = false;
    std::size_t length = WriteLineAnswer(line, Output, failed);
    Failed = failed;
    return static_cast<std::int32_t>(length);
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

EXPORT("working") std::int64_t* WorkingOfTexts(std::int32_t hoursLength, std::int32_t minutesLength,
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
EXPORT("texts_for") void TextsForTotal(std::int32_t total)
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

// A new batch's counts and buffers, once its splitter has been started.
void StartCounts()
{
    Failed = false;
    Lines = 0;
    InvalidLines = 0;
    OutOfRangeLines = 0;
    OutputLength = 0;
    MessagesLength = 0;
}

}  // namespace

EXPORT("batch_start") void BatchStart()
{
    StartInput(Splitter);
    StartCounts();
}

// A batch that goes on from a line end of a larger input, as each of a file's pieces after the
// first does when several Workers answer one file.
EXPORT("batch_start_after_line_end") void BatchStartAfterLineEnd()
{
    StartInputAfterLineEnd(Splitter);
    StartCounts();
}

// The next block, already copied to Input: its bytes stay there until AnswerUntilFull returns 0.
EXPORT("batch_give") void BatchGive(std::int32_t length)
{
    GiveInput(Splitter, Input, static_cast<std::size_t>(length));
}

EXPORT("batch_end") void BatchEnd()
{
    EndInput(Splitter);
}

// Answers the lines that the blocks given so far complete, each answer ended with LF and each
// message with LF: returns 0 when every such line is answered (the next block may come), 1 when
// the output or the messages must be drained first.
EXPORT("batch_answer_until_full") std::int32_t AnswerUntilFull()
{
    LineFields line;
    for (;;) {
        if (OutputLength + LINE_ANSWER_ROOM + 1 > OUTPUT_ROOM || MessagesLength + LINE_MESSAGE_ROOM + 1 > MESSAGE_ROOM)
            return 1;
        if (!NextLine(Splitter, line))
            return 0;
        bool failed = false;
        ++Lines;
        std::size_t length = WriteLineAnswer(line, Output + OutputLength, failed);
        Output[OutputLength + length] = '\n';
        OutputLength += length + 1;
        std::size_t said = WriteLineMessage(line, Messages + MessagesLength);
        if (said > 0) {
            Messages[MessagesLength + said] = '\n';
            MessagesLength += said + 1;
            ++InvalidLines;
        } else if (failed) {
            ++OutOfRangeLines;
        }
        Failed |= failed;
    }
}

EXPORT("batch_failed") std::int32_t BatchFailed()
{
    return Failed;
}

// Counts as doubles: a JavaScript number holds every count a file can reach, where an i64 would
// come out as a BigInt.
EXPORT("batch_lines") double BatchLines()
{
    return static_cast<double>(Lines);
}

EXPORT("batch_invalid") double BatchInvalidLines()
{
    return static_cast<double>(InvalidLines);
}

EXPORT("batch_out_of_range") double BatchOutOfRangeLines()
{
    return static_cast<double>(OutOfRangeLines);
}
