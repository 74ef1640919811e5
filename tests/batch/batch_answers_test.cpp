// The answering of a batch with its options: one table of calls and inputs with the exact
// answers and messages each must give, the same whatever the blocks the input comes in and
// however small the room the answers are drained from; and the calls that are wrong.
#include <doctest/doctest.h>

#include <memory>
#include <string>
#include <vector>

#include "batch/batch_answers.h"
#include "batch/batch_options.h"

namespace {

// One call with its input and the exact texts that the whole run must give. Both expected texts
// are compared with what all the drains gave, joined, so a case doesn't depend on where a drain
// fell. The reason in `why` is only shown when a check fails.
struct Case {
    std::vector<const char*> arguments;
    std::string input;
    std::string output;
    std::string messages;
    const char* why;
};

// Must stay above CASES, whose initialisers read it: within one source file such objects are built
// in the order of their definitions. It is joined with + because a hex escape takes in every hex
// digit that follows it in the same literal.
const std::string BOM = "\xEF\xBB\xBF";

const Case CASES[] = {
    {{}, "1 0 0.7\n1 2\n", "3600700\ninvalid\n", "line 2: 2 fields, expected 3\n", "lines, without options"},
    {{"--append"}, "1 0 0.7\r\n\r\n1 2\n0 0 0.7", "1 0 0.7 3600700\r\n\r\n1 2 invalid\n0 0 0.7 699",
     "line 3: 2 fields, expected 3\n", "spaced columns, CR LF kept, a blank row, no last line end"},
    {{"--append"}, "1 0 0.7\r\r\n", "1 0 0.7\r 3600700\r\n", "", "a CR before a CR LF is the row's"},
    {{"--append"}, "1 0 0.7\r", "1 0 0.7\r 3600700", "", "a CR at the input's end is the row's"},
    {{"--header", "--fields=h,m,s", "--append"}, BOM + "x,h,m,s\r\na,1,0,0.7\r\n\"b\r\nc\",0,1,0.7\r\nd,1\r\n",
     BOM + "x,h,m,s,milliseconds\r\na,1,0,0.7,3600700\r\n\"b\r\nc\",0,1,0.7,60699\r\nd,1,invalid\r\n",
     "line 5, field \"m\": missing (2 fields)\n", "a header, a quoted line end, a row short of a field"},
    {{"--fields=3,1,2"}, "0,0.7,1\n\"a,b\",0.7\n", "3600700\ninvalid\n", "line 2, field 3: missing (2 fields)\n",
     "fields by number, in any order"},
    {{"--fields=1,1,3"}, "1,2,3\n\"1\",2,3\n", "3663000\n3663000\n", "", "a field chosen twice, plain and quoted"},
    {{"--fields=3,2,3"}, "1 2 3\n", "10923000\n", "", "a field chosen twice in spaced columns"},
    {{"--header", "--fields=h,m,s", "--append"},
     "note,h,m,s\r\n\"" + std::string(70, 'x') + "\",1,0,0.7\r\n" + std::string(3000, 'y') + ",0,0,0.7\r\n\"a\n" +
         std::string(100, 'z') + "\",0,1,0\r\nn,1,2\r\n",
     "note,h,m,s,milliseconds\r\n\"" + std::string(70, 'x') + "\",1,0,0.7,3600700\r\n" + std::string(3000, 'y') +
         ",0,0,0.7,699\r\n\"a\n" + std::string(100, 'z') + "\",0,1,0,60000\r\nn,1,2,invalid\r\n",
     "line 6, field \"s\": missing (3 fields)\n", "rows wider than 64 bytes and than 1 KiB, a quoted line end"},
    {{"--fields=2", "--append"}, "a\t\"1:00\t:00.7\"\nb\t1:30\n", "a\t\"1:00\t:00.7\"\t3600700\nb\t1:30\tinvalid\n",
     "line 2, field 2: 1 colon, expected 2\n", "H:M:S in a table of tabs, a quoted tab"},
    {{"--fields=1,2,3"}, "1,0,\"0.7\n1,0,0\n", "invalid\n", "line 1, field 3: a quote that never closes\n",
     "a quote that never closes takes the rest"},
    {{"--header"}, "\"a\nb\",c\n1,0,0.7\n", "milliseconds\n3600700\n", "", "a header over two lines"},
    {{"--fields=1,2,3", "--append"}, "1 0 0.7 x\n  1   0   0.7  \n", "1 0 0.7 x 3600700\n  1   0   0.7   3600700\n", "",
     "spaced columns with a chosen field's neighbours"},
    {{"--append"}, "a b c\n1,0,0.7\n", "a b c 0\n1,0,0.7 invalid\n", "line 2: 1 field, expected 3\n",
     "one table, one separator: the first row's spaces"},
    {{"--append"}, BOM, "", "", "only a byte order mark"},
    {{"--header", "--append"}, BOM + "h,m,s," + std::string(5000, 'x') + "\n1,0,0.7\n",
     BOM + "h,m,s," + std::string(5000, 'x') + ",milliseconds\n1,0,0.7,3600700\n", "", "a header too long to hold back"},
    {{"--header", "--append"}, "", "", "", "nothing"},
};

// The texts of all drains, joined in order, and the step at which the last draining stopped.
struct Answered {
    std::string output;
    std::string messages;
    BatchStep last;
};

// Answers the input given in blocks that end at the offsets `cuts`, each block in a heap copy of
// its own size, drained from a room of outputSize bytes.
Answered Answer(const BatchOptions& options, const std::string& input, const std::vector<std::size_t>& cuts,
                std::size_t outputSize)
{
    auto answers = std::make_unique<BatchAnswers>();
    StartAnswers(*answers, options, "\n", false);
    std::vector<char> output(outputSize), messages(LINE_MESSAGE_ROOM + 1);
    AnswerRoom room = {output.data(), 0, outputSize, messages.data(), 0, messages.size()};
    Answered got = {"", "", BatchStep::NeedInput};
    // Calls AnswerLines until it returns something other than Drain. The texts are appended before
    // the step is looked at, so what the final call wrote counts too.
    auto take = [&] {
        for (;;) {
            got.last = AnswerLines(*answers, room);
            got.output.append(room.output, room.outputLength);
            got.messages.append(room.messages, room.messagesLength);
            // Both lengths go back to 0 so that the room is empty again; otherwise the next append
            // would take the same bytes twice.
            room.outputLength = 0;
            room.messagesLength = 0;
            if (got.last != BatchStep::Drain)
                return;
        }
    };
    std::size_t start = 0;
    // Runs once more than there are cuts, the last block ending at the input's end: a cut of 4 in
    // 14 bytes gives the blocks [0, 4) and [4, 14).
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        std::size_t end = i < cuts.size() ? cuts[i] : input.size();
        // An empty input, or a cut at the input's very end, leaves an empty block; it is not given
        // at all.
        if (end > start) {
            // The exact size lets a memory checker catch a read past the block's end. The copy is
            // freed at the end of each round, after its draining, so whatever a later block needs
            // of it must have been kept elsewhere.
            std::unique_ptr<char[]> block(new char[end - start]);
            input.copy(block.get(), end - start, start);
            GiveAnswers(*answers, block.get(), end - start);
            take();
            // A missing name ends the batch here, without EndAnswers.
            if (got.last == BatchStep::MissingName)
                return got;
        }
        start = end;
    }
    // Only now is it known that a last row without a line end is complete, so its answer comes
    // from the draining after this call.
    EndAnswers(*answers);
    take();
    return got;
}

// Gets the options through ReadCall, as a real call would, and stops the test case if they don't
// make a batch call. They are returned by value because the Call is freed on return.
BatchOptions Options(const std::vector<const char*>& arguments)
{
    auto call = std::make_unique<Call>();
    // The list starts at the first argument; no program name comes before it.
    ReadCall(static_cast<int>(arguments.size()), arguments.data(), *call);
    REQUIRE(call->kind == CallKind::Input);
    return call->options;
}

void CheckAnswered(const Case& c, const Answered& got)
{
    CHECK(got.output == c.output);
    CHECK(got.messages == c.messages);
    // A batch that has come to its end stops at NeedInput as well, so any other step here means
    // that it stopped early.
    CHECK(got.last == BatchStep::NeedInput);
}

}   // namespace

TEST_CASE("a batch's answers, whatever its blocks and its room")
{
    for (const Case& c : CASES) {
        INFO(c.why);
        BatchOptions options = Options(c.arguments);
        // The plain run: one block, and a room of 65536 bytes, larger than any output in the
        // table.
        CheckAnswered(c, Answer(options, c.input, {}, 1 << 16));
        std::vector<std::size_t> everyByte;
        // Cuts at 1 to size - 1 make every block one byte long; an input of one byte or none gets
        // no cuts.
        for (std::size_t i = 1; i < c.input.size(); ++i)
            everyByte.push_back(i);
        {
            // Many rows are longer than 20 bytes, some by thousands, so their answers have to
            // leave in pieces.
            INFO("byte by byte, into a room of 20 bytes");
            CheckAnswered(c, Answer(options, c.input, everyByte, 20));
        }
        // Trying each offset puts the cut inside the byte order mark, between a CR and its LF, and
        // within quoted fields. The work grows with the square of the input's length, which
        // matters when adding long cases.
        for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
            INFO("two blocks, the first of " << cut << " bytes");
            CheckAnswered(c, Answer(options, c.input, {cut}, 1 << 16));
        }
    }
}

TEST_CASE("a header that lacks a name stops the batch before anything is written")
{
    const std::string input = "h,m,s\n1,0,0.7\n";
    // The header has "m" where the list asks for "min"; the other two names are there.
    BatchOptions options = Options({"--header", "--fields=h,min,s", "--append"});
    // Cuts below 6 split the header line itself; the last one gives the whole input as one block.
    for (std::size_t cut = 1; cut <= input.size(); ++cut) {
        INFO("the first block of " << cut << " bytes");
        Answered got = Answer(options, input, {cut}, 1 << 16);
        CHECK(got.last == BatchStep::MissingName);
        // With --append the header would be written out with a column added, so it must be held
        // back until its names are checked.
        CHECK(got.output.empty());
    }
    char said[CALL_MESSAGE_ROOM];
    FieldChoice fields = options.fields;
    WriteMissingName(fields, 2, said);
    CHECK(std::string(said) == "no field \"min\" in the header");
}

TEST_CASE("the calls")
{
    struct CallCase {
        std::vector<const char*> arguments;
        CallKind kind;
        const char* message;
    };
    // Among these, --help wins over a faulty --fields before it, and after "--" even --header is
    // an operand, which makes three with 0 and 0.7.
    const CallCase cases[] = {
        {{"1", "0", "0.7"}, CallKind::Operands, ""},
        {{}, CallKind::Input, ""},
        {{"--fields=1,2,3", "--header", "--append"}, CallKind::Input, ""},
        {{"--fields=0,1,2", "--help"}, CallKind::Help, ""},
        {{"--", "--header", "0", "0.7"}, CallKind::Operands, ""},
        {{"--fields=1,2"}, CallKind::Wrong, "2 fields in --fields, expected 3 or 1"},
        {{"--fields=1,2,3,4"}, CallKind::Wrong, "4 fields in --fields, expected 3 or 1"},
        {{"--fields=1,0,3"}, CallKind::Wrong, "--fields: field 0 in \"1,0,3\": numbers start at 1"},
        {{"--fields="}, CallKind::Wrong, "--fields: an empty field in \"\""},
        {{"--fields=1,2,"}, CallKind::Wrong, "--fields: an empty field in \"1,2,\""},
        {{"--fields=a,2,3"}, CallKind::Wrong, "--fields: a name (\"a\") needs --header"},
        {{"--fields"}, CallKind::Wrong, "--fields takes its list after '=': --fields=LIST"},
        {{"--header", "1", "0", "0"}, CallKind::Wrong,
         "--header, --fields and --append read a table from standard input, not operands"},
        {{"1", "0"}, CallKind::Wrong, "2 operands, expected 3 or none"},
    };
    for (const CallCase& c : cases) {
        auto call = std::make_unique<Call>();
        ReadCall(static_cast<int>(c.arguments.size()), c.arguments.data(), *call);
        INFO(c.message);
        CHECK(call->kind == c.kind);
        // For the other kinds the message is not compared.
        if (c.kind == CallKind::Wrong)
            CHECK(std::string(call->message) == c.message);
    }
    // --jobs=N, for the program that reads it; for any other an operand.
    struct JobsCase {
        std::vector<const char*> arguments;
        CallKind kind;
        // 0 where no count was given, as when --jobs=3 comes after "--" and is an operand.
        std::uint64_t jobs;
        const char* message;
    };
    // With two faults in one call the first is reported: --jobs=2x before --fields=1,2 gives the
    // message about jobs, while --fields=1,2 before --jobs=-1 gives the one about fields.
    const JobsCase jobsCases[] = {
        {{"--jobs=3", "--header"}, CallKind::Input, 3, ""},
        {{"--jobs=3", "1", "0", "0.7"}, CallKind::Operands, 3, ""},
        {{"--", "--jobs=3", "0", "0.7"}, CallKind::Operands, 0, ""},
        {{"--jobs=0"}, CallKind::Wrong, 0, "--jobs=0: expected a count of threads, 1 or more"},
        {{"--jobs="}, CallKind::Wrong, 0, "--jobs=: expected a count of threads, 1 or more"},
        {{"--jobs=2x", "--fields=1,2"}, CallKind::Wrong, 0, "--jobs=2x: expected a count of threads, 1 or more"},
        {{"--fields=1,2", "--jobs=-1"}, CallKind::Wrong, 0, "2 fields in --fields, expected 3 or 1"},
    };
    for (const JobsCase& c : jobsCases) {
        auto call = std::make_unique<Call>();
        ReadCall(static_cast<int>(c.arguments.size()), c.arguments.data(), *call, OwnOptions::Jobs);
        INFO(std::string(c.arguments[0]));
        CHECK(call->kind == c.kind);
        // Compared for every kind here, so a good call must leave the message empty.
        CHECK(std::string(call->message) == c.message);
        if (c.kind != CallKind::Wrong)
            CHECK(call->jobs == c.jobs);
    }
    // One Call takes the three readings below in turn, so each must replace what the one before
    // left in the members checked.
    auto call = std::make_unique<Call>();
    const char* const others[] = {"--jobs=3"};
    ReadCall(1, others, *call);
    CHECK(call->kind == CallKind::Wrong);
    CHECK(std::string(call->message) == "1 operand, expected 3 or none");
    // More than 64 bits hold: the call is still accepted, and the count must not come out small.
    // The exact value is left open.
    const char* const huge[] = {"--jobs=99999999999999999999999"};
    ReadCall(1, huge, *call, OwnOptions::Jobs);
    CHECK(call->kind == CallKind::Input);
    CHECK(call->jobs > 1000);
    // Names and numbers may be mixed in one list, quotes stay part of a name, and a closing "--"
    // with no operands after it still means a batch from the input.
    const char* const arguments[] = {"--header", "--fields=hours,2,\"s\"", "--"};
    ReadCall(3, arguments, *call);
    REQUIRE(call->kind == CallKind::Input);
    const FieldChoice& fields = call->options.fields;
    CHECK(fields.count == 3);
    // The name is taken with its length, so the check doesn't rely on a NUL after it.
    CHECK(std::string(fields.name[0], fields.nameLength[0]) == "hours");
    CHECK(fields.number[1] == 2);
    CHECK(std::string(fields.name[2], fields.nameLength[2]) == "\"s\"");
}
