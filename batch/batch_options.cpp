// The options of a batch, the usage and the help.
#include "batch/batch_options.h"

#include <cstdint>
#include <cstring>

#include "conversion/inlining.h"

#include "batch/line_answers.h"

namespace {

// A text put together piece by piece in a fixed room, cut where it would not fit, always ended
// by a NUL.
struct Writer {
    char* out;
    // Counts the closing NUL, so at most room - 1 bytes of text fit.
    std::size_t room;
    // Bytes of text so far, without the NUL. It stays at or below room - 1, which the subtraction
    // in Add relies on.
    std::size_t length;

    Writer& Add(const char* text, std::size_t textLength)
    {
        // The room left can't wrap below zero, since length never passes room - 1. With room 384
        // and length 380, a text of 10 bytes is cut to 3.
        if (textLength > room - 1 - length)
            textLength = room - 1 - length;
        std::memcpy(out + length, text, textLength);
        length += textLength;
        out[length] = '\0';
        return *this;
    }

    Writer& Add(const char* text)
    {
        return Add(text, std::strlen(text));
    }

    Writer& Count(std::uint64_t count)
    {
        // The largest 64-bit count, 18446744073709551615, has 20 digits. No NUL is needed, because
        // the length goes along with the digits.
        char digits[20];
        return Add(digits, WriteCount(count, digits));
    }
};

// The room must be at least 1: the NUL is stored at once, so a text to which nothing is added is
// still a valid empty string.
Writer Start(char* out, std::size_t room)
{
    out[0] = '\0';
    return {out, room, 0};
}

// The texts, with @ for the program's name.
const char USAGE[] =
    "Usage: @ HOURS MINUTES SECONDS\n"
    "  or:  @ < FILE        one duration per line (CSV, TSV or spaces)\n"
    "  or:  @ [--header] [--fields=LIST] [--append] < TABLE\n";

const char HELP[] =
    "Prints each duration as one whole number of milliseconds, to the last millisecond as the\n"
    "Zembrik window gives it: @ 0 0 0.7 prints 699, @ 1 0 0.7 prints 3600700.\n"
    "\n"
    "Without operands, reads standard input: a line with a comma is split at its commas (fields\n"
    "may be quoted as in CSV), else a line with a tab at its tabs, else at runs of spaces. A line\n"
    "of three fields prints its total, or out-of-range; so does a line of one field with exactly\n"
    "two colons, read as hours:minutes:seconds (1:00:00.7 prints 3600700); a blank line prints a\n"
    "blank line; any other line prints invalid.\n"
    "\n"
    "With --header, --fields or --append the input is one table: its first row decides the\n"
    "separator of every row (a comma, else a tab, else spaces), and a quoted field of a comma's or\n"
    "a tab's table may hold line ends.\n"
    "\n"
    "  -h, --help         print this help and exit\n"
    "      --version      print the version and exit\n"
    "      --header       the first row names the fields; its answer is milliseconds\n"
    "      --fields=LIST  where the duration is: three fields (hours, minutes, seconds) or one\n"
    "                     in the H:M:S form, by number from 1 or, with --header, by name;\n"
    "                     other fields are left alone\n"
    "      --append       print each row as it came, with its answer as one more field\n";

// After the options that a program adds of its own.
const char HELP_END[] =
    "      --             take every later argument as an operand\n"
    "\n"
    "A table whose header names its fields, and its answers added as one more field:\n"
    "  $ @ --header --fields=hours,minutes,seconds --append < times.csv\n"
    "  name,hours,minutes,seconds,note,milliseconds\n"
    "  Ann,1,0,0.7,\"first, fast\",3600700\n"
    "\n"
    "Exit status: 0 every line gave a total or was blank, 1 some line gave out-of-range or\n"
    "invalid, 2 the call was wrong, 3 reading or writing failed.\n";

const char TRY_HELP[] = "Try '@ --help' for more.\n";

// Every @ in the text becomes the name, with no way to escape one, so a text passed here can't
// show an @ of its own.
void AddNamed(Writer& writer, const char* text, const char* name)
{
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at == '@')
            writer.Add(name);
        else
            writer.Add(at, 1);
    }
}

std::size_t WriteNamed(const char* text, const char* name, char* out)
{
    // The room is taken to be TEXT_ROOM whatever the caller's buffer is, so out must be at least
    // that large.
    Writer writer = Start(out, TEXT_ROOM);
    AddNamed(writer, text, name);
    return writer.length;
}

bool Is(const char* argument, const char* option)
{
    return std::strcmp(argument, option) == 0;
}

// Arrays rather than pointers, so that sizeof less 1 gives the length of the prefix to compare and
// to skip.
const char FIELDS_OPTION[] = "--fields=";
const char JOBS_OPTION[] = "--jobs=";

// Whether the bytes from from to to are digits alone, and the number they give: one too large
// for any use stays too large.
bool ReadNumber(const char* from, const char* to, std::uint64_t& number)
{
    // An empty range passes as digits and gives 0, so callers have to refuse emptiness or 0
    // themselves.
    number = 0;
    for (const char* at = from; at != to; ++at) {
        if (*at < '0' || *at > '9')
            return false;
        // At or below UINT64_MAX / 16, ten times the number plus 9 still fits in 64 bits. Once
        // past it the number stops growing instead of wrapping round to a small one, while later
        // bytes are still checked to be digits.
        number = number > UINT64_MAX / 16 ? number : number * 10 + static_cast<std::uint64_t>(*at - '0');
    }
    return true;
}

// A field of the list: a number from 1 (digits alone) or a name.
void ReadField(const char* from, const char* to, FieldChoice& fields, std::size_t i)
{
    std::uint64_t number;
    bool digits = ReadNumber(from, to, number);
    // The name pointer tells the two forms apart: "5" gives number 5 and a null name, "5a" gives
    // number 0 and a name of 2 bytes. The name points into the argument and has no NUL at its end,
    // hence its length.
    fields.number[i] = digits ? number : 0;
    fields.name[i] = digits ? nullptr : from;
    fields.nameLength[i] = digits ? 0 : static_cast<std::size_t>(to - from);
}

// The list of --fields=LIST; false, with the message written, where it is wrong.
bool ReadFields(const char* list, FieldChoice& fields, Writer& said)
{
    std::size_t count = 0;
    for (const char* from = list;; ++count) {
        const char* to = from;
        while (*to != '\0' && *to != ',')
            ++to;
        // Catches an empty list, "1,,3" and the end of "1,2," alike, since after a last comma the
        // loop runs once more on nothing.
        if (to == from) {
            said.Add("--fields: an empty field in \"").Add(list).Add("\"");
            return false;
        }
        // Fields past the third are counted but not stored, so "1,2,3,4" is refused with its true
        // count of 4.
        if (count < 3)
            ReadField(from, to, fields, count);
        if (count < 3 && !fields.name[count] && fields.number[count] == 0) {
            said.Add("--fields: field 0 in \"").Add(list).Add("\": numbers start at 1");
            return false;
        }
        if (*to == '\0') {
            // The break skips the loop's own increment, so the last field is counted here.
            ++count;
            break;
        }
        from = to + 1;
    }
    if (count != 3 && count != 1) {
        said.Count(count).Add(" fields in --fields, expected 3 or 1");
        return false;
    }
    // Set only once the whole list is accepted; a refused list leaves the count at the 0 its
    // caller started with.
    fields.count = count;
    return true;
}

}   // namespace

bool IsTable(const BatchOptions& options)
{
    return options.header || options.append || options.fields.count != 0;
}

ZEMBRIK_RARE void ReadCall(int count, const char* const* arguments, Call& call, OwnOptions own)
{
    call = {};
    Writer said = Start(call.message, sizeof call.message);
    // A wrong option doesn't end the loop: a later --help or --version still acts. The flag also
    // keeps the first message from being added to by later ones.
    bool wrong = false;
    bool optionsEnded = false;
    std::size_t operandCount = 0;
    for (int i = 0; i < count; ++i) {
        const char* argument = arguments[i];
        if (!optionsEnded) {
            if (Is(argument, "--")) {
                // Only the first -- is dropped; a second one is taken as an operand.
                optionsEnded = true;
                continue;
            }
            if (Is(argument, "-h") || Is(argument, "--help")) {
                call.kind = CallKind::Help;
                return;
            }
            if (Is(argument, "--version")) {
                call.kind = CallKind::Version;
                return;
            }
            if (Is(argument, "--header")) {
                call.options.header = true;
                continue;
            }
            if (Is(argument, "--append")) {
                call.options.append = true;
                continue;
            }
            if (Is(argument, "--fields")) {
                // The next argument isn't taken as the list; it is read on its own, as an option
                // or an operand.
                if (!wrong)
                    said.Add("--fields takes its list after '=': --fields=LIST");
                wrong = true;
                continue;
            }
            // For a program without this option the argument falls through and counts as an
            // operand.
            if (own == OwnOptions::Jobs && std::strncmp(argument, JOBS_OPTION, sizeof JOBS_OPTION - 1) == 0) {
                const char* count = argument + sizeof JOBS_OPTION - 1;
                std::uint64_t jobs;
                // "--jobs=" with nothing after it reads as 0, so the test for 0 refuses it too.
                if (!ReadNumber(count, count + std::strlen(count), jobs) || jobs == 0) {
                    if (!wrong)
                        said.Add(argument).Add(": expected a count of threads, 1 or more");
                    wrong = true;
                }
                call.jobs = jobs;
                continue;
            }
            if (std::strncmp(argument, FIELDS_OPTION, sizeof FIELDS_OPTION - 1) == 0) {
                // Starts from zero for each --fields, so the last list given replaces an earlier
                // one whole.
                FieldChoice fields = {};
                if (!wrong && !ReadFields(argument + sizeof FIELDS_OPTION - 1, fields, said))
                    wrong = true;
                call.options.fields = fields;
                continue;
            }
        }
        // Operands past the third are only counted, for the message below.
        if (operandCount < 3) {
            call.operands[operandCount] = argument;
            call.operandIndex[operandCount] = i;
        }
        ++operandCount;
    }
    // Holds for every way out from here on, unless the operands turn out to fit one of the two
    // valid forms.
    call.kind = CallKind::Wrong;
    if (wrong)
        return;
    const FieldChoice& fields = call.options.fields;
    // Checked after the loop because --header may follow --fields among the arguments.
    for (std::size_t i = 0; i < fields.count; ++i) {
        if (fields.name[i] && !call.options.header) {
            said.Add("--fields: a name (\"").Add(fields.name[i], fields.nameLength[i]).Add("\") needs --header");
            return;
        }
    }
    if (operandCount == 0) {
        call.kind = CallKind::Input;
    } else if (operandCount == 3 && !IsTable(call.options)) {
        call.kind = CallKind::Operands;
    } else if (operandCount == 3) {
        said.Add("--header, --fields and --append read a table from standard input, not operands");
    } else {
        said.Count(operandCount).Add(operandCount == 1 ? " operand" : " operands").Add(", expected 3 or none");
    }
}

ZEMBRIK_RARE std::size_t WriteUsage(const char* name, char* out)
{
    return WriteNamed(USAGE, name, out);
}

ZEMBRIK_RARE std::size_t WriteHelp(const char* name, const char* ownOptions, char* out)
{
    // One writer runs through all three texts, so they share the room and each continues where the
    // last one stopped. The own options have their @ replaced as well.
    Writer writer = Start(out, TEXT_ROOM);
    AddNamed(writer, HELP, name);
    AddNamed(writer, ownOptions, name);
    AddNamed(writer, HELP_END, name);
    return writer.length;
}

ZEMBRIK_RARE std::size_t WriteTryHelp(const char* name, char* out)
{
    return WriteNamed(TRY_HELP, name, out);
}

ZEMBRIK_RARE std::size_t WriteMissingName(const FieldChoice& fields, std::size_t which, char* out)
{
    Writer said = Start(out, CALL_MESSAGE_ROOM);
    // The choice at which must be a name, not a number: with hours,minutes,seconds and which 2,
    // this says no field "minutes" in the header.
    said.Add("no field \"").Add(fields.name[which - 1], fields.nameLength[which - 1]).Add("\" in the header");
    return said.length;
}
