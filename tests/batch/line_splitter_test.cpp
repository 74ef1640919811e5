// The line splitter on its own: one table of inputs and the lines and fields each must give, in
// every mode (spaces, tabs, commas and quotes), and the same answers whatever the blocks the input
// comes in.
#include <doctest/doctest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "batch/line_answers.h"
#include "batch/line_splitter.h"

namespace {

// What a line must give. A blank line's fields are not looked at.
struct Expected {
    bool blank;
    std::uint64_t count;
    std::vector<std::string> texts;   // the first three fields' texts

    bool operator==(const Expected&) const = default;
};

const Expected BLANK = {true, 0, {}};

Expected Fields(std::uint64_t count, std::vector<std::string> texts)
{
    return {false, count, std::move(texts)};
}

Expected Three(std::string hours, std::string minutes, std::string seconds)
{
    return Fields(3, {std::move(hours), std::move(minutes), std::move(seconds)});
}

struct Case {
    std::string input;
    std::vector<Expected> lines;
    const char* why;
};

const std::string BOM = "\xEF\xBB\xBF";
const std::string KEPT_SEVENS(FIELD_TEXT_LIMIT, '7');

const Case CASES[] = {
    {"", {}, "empty input: no line"},
    {"1 0 0.7", {Three("1", "0", "0.7")}, "the last line needs no line end"},
    {"1 0 0.7\n0 0 0.7\r\n", {Three("1", "0", "0.7"), Three("0", "0", "0.7")}, "LF and CR LF"},
    {"\n \n\t \t\r\n", {BLANK, BLANK, BLANK}, "blank lines: empty, spaces and tabs, CR LF"},
    {"1 2\n\n3,4,5", {Fields(2, {"1", "2"}), BLANK, Three("3", "4", "5")}, "every line counts"},

    // Spaces.
    {"   1   0  0.7   \n", {Three("1", "0", "0.7")}, "runs of spaces, spaces at both ends"},
    {"1\v0\f0.7\n", {Fields(1, {"1\v0\f0.7"})}, "only 0x20 separates"},
    {"a b c d e\n", {Fields(5, {"a", "b", "c"})}, "five fields: the first three kept"},
    {"1 0 \r\n", {Fields(2, {"1", "0"})}, "the CR before the LF is dropped"},
    {"1 0 \r\r\n", {Three("1", "0", "\r")}, "only one CR is dropped"},
    {"1 0 \r", {Three("1", "0", "\r")}, "a CR at the end of input stays"},
    {"1 0 \r \n", {Three("1", "0", "\r")}, "a CR not before the LF stays"},
    {std::string(300, '7') + " 0 0", {Three(KEPT_SEVENS, "0", "0")}, "a field is cut to 254 bytes"},
    {std::string(254, '7') + " 0 0", {Three(KEPT_SEVENS, "0", "0")}, "254 bytes are kept whole"},
    {std::string(254, '7') + "8 0 0", {Three(KEPT_SEVENS, "0", "0")}, "the 255th byte is cut"},
    {std::string("1\0" "5 0 \0", 7) + "\n", {Three("1", "0", "")}, "a NUL ends a field's text"},
    {"\x1A\n\xFF\x80 \"1 x\"\n", {Fields(1, {"\x1A"}), Three("\xFF\x80", "\"1", "x\"")}, "any bytes; quotes are bytes"},

    // Tabs.
    {"1\t\t0.7\n", {Three("1", "", "0.7")}, "each tab separates: empty fields count"},
    {"\t1\t0\n", {Three("", "1", "0")}, "an empty first field"},
    {"1 5\t 0\t0.7\t\n", {Fields(4, {"1 5", " 0", "0.7"})}, "spaces belong to a field; a tab at the end"},
    {"\"1\t0\t0.7\n", {Three("\"1", "0", "0.7")}, "a quote is a byte"},
    {"\t\t\n", {BLANK}, "only tabs: blank"},
    {std::string(300, '7') + "\t\t", {Three(KEPT_SEVENS, "", "")}, "a field is cut to 254 bytes"},
    {std::string(254, '7') + "8\t\t", {Three(KEPT_SEVENS, "", "")}, "the 255th byte is cut"},

    // Commas and quotes.
    {"1,0,0.7\r\n", {Three("1", "0", "0.7")}, "commas"},
    {",,\n", {Three("", "", "")}, "three empty fields"},
    {"1\t2,0 , 0.7\n", {Three("1\t2", "0 ", " 0.7")}, "a comma outweighs a tab; spaces are kept"},
    {"hours,minutes,seconds\n", {Three("hours", "minutes", "seconds")}, "a header"},
    {"\"1,5\",0,\"\"\n", {Three("1,5", "0", "")}, "a quoted comma; an empty quoted field"},
    {"\"1\"\",5\",0,\"\"\"\"\n", {Three("1\",5", "0", "\"")}, "\"\" inside quotes is one quote"},
    {"\"1\"5,\"\"2,\"a\"b\"c\n", {Three("15", "2", "ab\"c")}, "a field goes on after its closing quote"},
    {"1\",0\",0\n", {Three("1\"", "0\"", "0")}, "a quote inside a field is a byte"},
    {" \"1\",0,0.7\n", {Three(" \"1\"", "0", "0.7")}, "a quote after a space is a byte"},
    {"0,0,\"1,5\r\n", {Three("0", "0", "1,5")}, "an unclosed quote runs to the line's end"},
    {"\"1,0,0.7\n2,3\n", {Fields(1, {"1,0,0.7"}), Fields(2, {"2", "3"})}, "an unclosed quote ends with its line"},
    {"a,b,c,d\n", {Fields(4, {"a", "b", "c"})}, "four fields"},
    {std::string("0,0,0.7\0,1", 10), {Fields(4, {"0", "0", "0.7"})}, "a NUL ends no field"},
    {"\"" + std::string(253, '7') + "78\",,", {Three(KEPT_SEVENS, "", "")}, "cut after unquoting"},
    {"\"" + std::string(600, '"') + "\",,", {Three(std::string(254, '"'), "", "")}, "cut after unquoting \"\""},
    {"\",\n", {Fields(1, {","})}, "one field that holds a comma"},
    {"\"1\",\"0\",\"0.7\"\r\n1,\"\",0.7\n", {Three("1", "0", "0.7"), Three("1", "", "0.7")},
     "fields quoted whole, and an empty one among plain fields"},
    {"\",\",0\n\"1,0\",0.7\n", {Fields(2, {",", "0"}), Fields(2, {"1,0", "0.7"})}, "two commas, one of them quoted"},
    {"\"1\"x,0,0\n1,0,\"\n1,0,\"0.7\n\"1\",\"\"\"0\",0\n",
     {Three("1x", "0", "0"), Three("1", "0", ""), Three("1", "0", "0.7"), Three("1", "\"0", "0")},
     "three fields with a quote that does not close one: a byte after it, a lone quote, an unclosed one, \"\""},

    // One field of H:M:S: the three texts between its two colons.
    {"1:00:00.7\n", {Three("1", "00", "00.7")}, "a spreadsheet's duration cell"},
    {"0:1:0.7\r\n", {Three("0", "1", "0.7")}, "CR LF"},
    {"  1:0:0.7  \n", {Three("1", "0", "0.7")}, "spaces around the one field"},
    {"::\n", {Three("", "", "")}, "empty parts"},
    {"1:0:0.7", {Three("1", "0", "0.7")}, "the last line, without a line end"},
    {"1:0:0:7\n1:0\n1:0:0.7 x\n", {Fields(1, {"1:0:0:7"}), Fields(1, {"1:0"}), Fields(2, {"1:0:0.7", "x"})},
     "three colons, one colon, or a second field: no H:M:S"},
    {"1:0 0 0.7\n", {Three("1:0", "0", "0.7")}, "a colon in a line of three fields is a byte"},
    {"\"1:0,0:0.7\"\n\"1:0:0.7\"\n\"1:0:\"\"0.7\n", {Three("1", "0,0", "0.7"), Three("1", "0", "0.7"), Three("1", "0", "\"0.7")},
     "a quoted field is unquoted as CSV, with a comma in it or without, closed or not"},
    {" \"1:0:0.7\"\n\"1:0\":0.7\n\"1:0:0.7\" 5\n",
     {Three("\"1", "0", "0.7\""), Three("1", "0", "0.7"), Fields(2, {"\"1:0:0.7\"", "5"})},
     "a quote after a space is a byte; bytes after the closing quote are the field's; two fields"},
    {"1\t0:0:0\n", {Fields(2, {"1", "0:0:0"})}, "a tab line has two fields at least"},
    {std::string(300, '7') + ":" + std::string(300, '8') + ":" + std::string(300, '9') + "\n",
     {Three(KEPT_SEVENS, std::string(254, '8'), std::string(254, '9'))}, "each part is cut to 254 bytes"},
    {std::string(254, '7') + ":0:0\n", {Three(KEPT_SEVENS, "0", "0")}, "254 bytes of a part are kept whole"},
    {std::string(254, '7') + "8:0:" + std::string(254, '9') + "8\n", {Three(KEPT_SEVENS, "0", std::string(254, '9'))},
     "the 255th byte of a part is cut"},
    {std::string(254, '7') + "8,0,\"" + std::string(254, '9') + "8\"\n", {Three(KEPT_SEVENS, "0", std::string(254, '9'))},
     "the 255th byte of a comma-separated field is cut, quoted or not"},
    {"1" + std::string(300, ':') + "\n", {Fields(1, {"1" + std::string(253, ':')})}, "many colons: one field"},
    {"\"" + std::string(300, '7') + "\":0:0.7,\n", {Fields(2, {KEPT_SEVENS, ""})}, "a comma makes two fields"},
    {std::string("1\0:0:0.7\n", 9), {Three("1", "0", "0.7")}, "a NUL ends a part's text"},

    // The byte order mark.
    {BOM + "1 0 0.7\n", {Three("1", "0", "0.7")}, "a byte order mark at the start is skipped"},
    {BOM, {}, "only a byte order mark: no line"},
    {BOM + "\n", {BLANK}, "a byte order mark, then an empty line"},
    {BOM + BOM + "1 0 0", {Three(BOM + "1", "0", "0")}, "only one byte order mark is skipped"},
    {"\n" + BOM + "x y z", {BLANK, Three(BOM + "x", "y", "z")}, "a byte order mark later is a byte"},
    {"\xEF\xBBx y z", {Three("\xEF\xBBx", "y", "z")}, "half a byte order mark is bytes"},
    {BOM + "1:0:0.7\n", {Three("1", "0", "0.7")}, "a byte order mark before H:M:S"},
};

struct Got {
    std::uint64_t number;
    Expected fields;
};

// Gives the input to the splitter in blocks that end at the offsets `cuts`, each block in a heap
// copy of its own size, freed once take has taken its lines: a read outside a block shows under
// ASan. Then ends the input and takes the last.
template <typename Take>
void GiveInBlocks(LineSplitter& splitter, const std::string& input, const std::vector<std::size_t>& cuts, Take take)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        std::size_t end = i < cuts.size() ? cuts[i] : input.size();
        std::unique_ptr<char[]> block(new char[end - start]);
        input.copy(block.get(), end - start, start);
        GiveInput(splitter, block.get(), end - start);
        take();
        start = end;
    }
    EndInput(splitter);
    take();
}

// Splits the input given in blocks that end at the offsets `cuts`. `begin` starts the input: at a
// file's start, or after a line end of a larger one. The lines come from NextLine, or, where
// `most` is not 0, from NextLines up to `most` at a time, the texts of each call's lines read
// after it.
std::vector<Got> Split(const std::string& input, const std::vector<std::size_t>& cuts,
                       void (*begin)(LineSplitter&) = StartInput, std::size_t most = 0)
{
    LineSplitter splitter;
    begin(splitter);
    std::vector<Got> got;
    LineFields lines[16];
    auto add = [&](const LineFields& line) {
        Expected fields = {line.blank, line.blank ? 0 : line.count, {}};
        for (std::uint64_t i = 0; !line.blank && i < line.count && i < 3; ++i)
            fields.texts.push_back(line.text[i]);
        got.push_back({line.number, fields});
    };
    auto take = [&] {
        if (most == 0) {
            while (NextLine(splitter, lines[0]))
                add(lines[0]);
            return;
        }
        for (std::size_t count; (count = NextLines(splitter, lines, most)) != 0;) {
            REQUIRE(count <= most);
            for (std::size_t i = 0; i < count; ++i)
                add(lines[i]);
        }
    };
    GiveInBlocks(splitter, input, cuts, take);
    return got;
}

void CheckLines(const Case& c, const std::vector<Got>& got)
{
    REQUIRE(got.size() == c.lines.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        CAPTURE(i);
        CHECK(got[i].number == i + 1);
        CHECK(got[i].fields.blank == c.lines[i].blank);
        CHECK(got[i].fields.count == c.lines[i].count);
        CHECK(got[i].fields.texts == c.lines[i].texts);
    }
}

}   // namespace

TEST_CASE("the splitter gives each line's fields")
{
    for (const Case& c : CASES) {
        INFO(c.why);
        CheckLines(c, Split(c.input, {}));
        // The same lines with more input after them in the block, as in a file of many lines,
        // here a blank line of 40 spaces.
        if (c.input.empty() || c.input.back() == '\n') {
            INFO("followed by more input");
            Case followed = c;
            followed.input += std::string(40, ' ');
            followed.lines.push_back(BLANK);
            CheckLines(followed, Split(followed.input, {}));
        }
    }
}

TEST_CASE("the splitter gives the same lines whatever the blocks")
{
    for (const Case& c : CASES) {
        INFO(c.why);
        const std::vector<Got> whole = Split(c.input, {});
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 0; i <= c.input.size(); ++i)
            everyByte.push_back(i);   // the first and the last block are empty
        {
            INFO("byte by byte");
            CheckLines(c, Split(c.input, everyByte));
        }
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
            INFO("two blocks, the first of " << cut << " bytes");
            const std::vector<Got> got = Split(c.input, {cut});
            REQUIRE(got.size() == whole.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                CHECK(got[i].number == whole[i].number);
                CHECK(got[i].fields == whole[i].fields);
            }
        }
    }
}

TEST_CASE("the lines taken several at a time are the lines taken one by one")
{
    // Every case, and all of them one after another: lines that fill windows of the splitter and
    // run across them, in one block and in blocks of 7 bytes.
    std::vector<Case> cases(std::begin(CASES), std::end(CASES));
    Case all = {"", {}, "every case in turn"};
    for (const Case& c : CASES) {
        if (!c.input.empty() && c.input.back() == '\n' && c.input.compare(0, BOM.size(), BOM) != 0) {
            all.input += c.input;
            all.lines.insert(all.lines.end(), c.lines.begin(), c.lines.end());
        }
    }
    cases.push_back(all);
    for (const Case& c : cases) {
        INFO(c.why);
        std::vector<std::size_t> sevens;
        for (std::size_t i = 7; i < c.input.size(); i += 7)
            sevens.push_back(i);
        for (std::size_t most : {1, 2, 5, 16}) {
            INFO("up to " << most << " at a time");
            CheckLines(c, Split(c.input, {}, StartInput, most));
            CheckLines(c, Split(c.input, sevens, StartInput, most));
        }
    }
}

TEST_CASE("an input cut after any of its line ends gives, in two pieces, the lines of the whole")
{
    for (const Case& c : CASES) {
        INFO(c.why);
        const std::vector<Got> whole = Split(c.input, {});
        for (std::size_t lineEnd = c.input.find('\n'); lineEnd != std::string::npos; lineEnd = c.input.find('\n', lineEnd + 1)) {
            INFO("cut after the line feed at " << lineEnd);
            std::vector<Got> got = Split(c.input.substr(0, lineEnd + 1), {});
            const std::vector<Got> rest = Split(c.input.substr(lineEnd + 1), {}, StartInputAfterLineEnd);
            got.insert(got.end(), rest.begin(), rest.end());
            REQUIRE(got.size() == whole.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                CHECK(got[i].fields == whole[i].fields);
        }
    }
}

TEST_CASE("an input that goes on after a line end takes a byte order mark as bytes")
{
    const Case cases[] = {
        {BOM + "1 0 0.7\n", {Three(BOM + "1", "0", "0.7")}, "a whole byte order mark"},
        {"\xEF\xBB" "1 0 0.7", {Three("\xEF\xBB" "1", "0", "0.7")}, "two of its bytes"},
        {BOM + "1:0:0.7\n", {Three(BOM + "1", "0", "0.7")}, "before H:M:S: the hours' text begins with it"},
        {BOM, {Fields(1, {BOM})}, "alone"},
    };
    for (const Case& c : cases) {
        INFO(c.why);
        CheckLines(c, Split(c.input, {}, StartInputAfterLineEnd));
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 0; i <= c.input.size(); ++i)
            everyByte.push_back(i);
        CheckLines(c, Split(c.input, everyByte, StartInputAfterLineEnd));
    }
}

TEST_CASE("a table's first row gives its fields as a header's names are read")
{
    struct FirstRowCase {
        std::string input;
        std::vector<std::string> fields;
        const char* why;
    };
    const FirstRowCase cases[] = {
        {"", {}, "empty input: no row"},
        {"\n1,2,3\n", {}, "a blank first row: no field"},
        {BOM + "name,hours,minutes,seconds,note\r\nAnn,1,0,0.7,x\r\n", {"name", "hours", "minutes", "seconds", "note"},
         "a spreadsheet's CSV: a byte order mark, CR LF, only the first row"},
        {"\"a, b\",\"say \"\"hi\"\"\",\"two\nlines\",,\"\"\n", {"a, b", "say \"hi\"", "two\nlines", "", ""},
         "quoted fields unquoted, a line end among them, empty fields"},
        {"id\t\"h\tm\"\tduration\n", {"id", "h\tm", "duration"}, "a table of tabs, a quoted tab"},
        {"  name   hours  \"x\"  \nAnn 1 2\n", {"name", "hours", "\"x\""}, "spaced columns: runs of spaces at both ends, quotes kept"},
        {"one", {"one"}, "a row without a line end"},
        {"h,\"m", {"h", "m"}, "a quote that does not close within the bytes given"},
        {std::string(300, 'n') + ",s\n", {std::string(FIELD_TEXT_LIMIT, 'n'), "s"}, "a name cut as a box holds it"},
        {std::string("a\0b,c\n", 6), {"a", "c"}, "a name up to its NUL"},
    };
    for (const FirstRowCase& c : cases) {
        INFO(c.why);
        LineSplitter splitter;
        char out[1024];
        std::size_t length = FirstRowFields(splitter, c.input.data(), c.input.size(), out, sizeof out);
        std::vector<std::string> fields;
        for (std::size_t at = 0; at < length; at += fields.back().size() + 1)
            fields.emplace_back(out + at);
        CHECK(fields == c.fields);
    }
    // Fields that do not fit are left out from the first that does not, a shorter one after it too.
    LineSplitter splitter;
    char out[7];
    const std::string row = "ab,cdef,g\n";
    CHECK(FirstRowFields(splitter, row.data(), row.size(), out, sizeof out) == 3);
    CHECK(std::string(out) == "ab");
}

namespace {

// A table's row as the batch reads it: its fields, its answer, and what the splitter says of it,
// its count of fields only where a message names it.
struct Row {
    Got got;
    std::string answer;
    std::uint8_t lineEnd;
    std::uint64_t fields;
    RowFault fault;

    bool operator==(const Row& other) const
    {
        return got.number == other.got.number && got.fields == other.got.fields && answer == other.answer &&
               lineEnd == other.lineEnd && fault == other.fault && (fault == RowFault::None || fields == other.fields);
    }
};

// A row's text up to its NUL, or, cut in place, up to the byte after its field in the input; a
// text held whole is taken up to such a byte too, so that the two compare where the reading rule
// stops at either. The rows' answers tell whether the rule reads any text further.
std::string RowText(const char* text)
{
    return std::string(text, std::strcspn(text, ",\t\"\r\n"));
}

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    out << "line " << row.got.number << (row.got.fields.blank ? ", blank" : "") << ", count " << row.got.fields.count;
    for (const std::string& text : row.got.fields.texts)
        out << ", \"" << text << '"';
    return out << ", answer " << row.answer << ", line end " << int{row.lineEnd} << ", " << row.fields << " fields, fault " << int(row.fault);
}

// The table's rows, its input given in blocks of blockSize bytes (0: whole).
std::vector<Row> SplitTable(const std::string& input, const FieldChoice& choice, bool header, std::size_t blockSize)
{
    LineSplitter splitter;
    StartTable(splitter, choice, header);
    std::vector<Row> rows;
    LineFields line;
    auto take = [&] {
        while (NextCutRow(splitter, line) || NextRow(splitter, line)) {
            Expected fields = {line.blank, line.blank ? 0 : line.count, {}};
            for (std::uint64_t i = 0; !line.blank && i < line.count && i < 3; ++i)
                fields.texts.push_back(RowText(line.text[i]));
            char answer[LINE_ANSWER_ROOM];
            bool failed = false;
            const std::size_t length = WriteLineAnswer(line, answer, failed);
            rows.push_back({{line.number, fields}, std::string(answer, length), splitter.lineEnd, splitter.rowFields,
                            splitter.fault});
        }
    };
    std::vector<std::size_t> cuts;
    for (std::size_t i = blockSize; blockSize != 0 && i < input.size(); i += blockSize)
        cuts.push_back(i);
    GiveInBlocks(splitter, input, cuts, take);
    return rows;
}

// A generated field: plain or quoted whole, nearly always, as spreadsheets write them, now and then
// long or holding line ends; now and then empty, with spaces, or with a quote that opens or
// closes nothing.
std::string GeneratedField(std::mt19937& random, char separator)
{
    auto pick = [&](const std::string& from, std::size_t most) {
        std::string text;
        for (std::size_t n = random() % (most + 1); n != 0; --n)
            text += from[random() % from.size()];
        return text;
    };
    switch (random() % 15) {
    case 0:
        return "";
    case 1:
        return pick(" 0123456789", 4);
    case 2:
        return pick("01.", 2) + "\"" + pick("x ", 2);                  // 5" screen
    case 3:
        return "\"" + pick("01", 2) + "\"" + pick("x\"", 2);          // after the closing quote
    case 4:
        return "\"" + pick("ab\"\",\t \r\n", 6);                   // may never close
    case 5:
    case 6:
        return "\"" + pick(std::string("0123456789 .:") + separator + (random() % 4 == 0 ? "\n\"\"" : ""), 12) + "\"";
    case 7:
        return "\"" + pick(std::string("0123456789 \r\n") + separator, 70) + "\"";   // a row over lines
    case 8:
        return pick("abcdefghij0123456789 .", 90);                                  // a wide row
    default:
        return pick("0123456789.", 6);
    }
}

}   // namespace

TEST_CASE("a table's rows are the same whatever the blocks, over generated tables")
{
    // Given whole, or in blocks of a few hundred bytes, each of which the masks of the block's
    // bytes begin afresh, most rows are cut from masks of their bytes; given a byte at a time,
    // every row is followed byte by byte.
    const char* const names[] = {"h", "m", "s"};
    const FieldChoice choices[] = {
        {0, {}, {}, {}},
        {3, {2, 3, 4}, {}, {}},
        {3, {3, 1, 2}, {}, {}},
        {3, {1, 1, 1}, {}, {}},
        {3, {5, 6, 7}, {}, {}},
        {3, {0, 0, 0}, {names[0], names[1], names[2]}, {1, 1, 1}},
    };
    std::mt19937 random(20270102);
    auto check = [](const std::string& input, const FieldChoice& choice, bool header) {
        CAPTURE(input);
        const std::vector<Row> byteByByte = SplitTable(input, choice, header, 1);
        for (std::size_t blockSize : {std::size_t{0}, 130 + input.size() % 150}) {
            CAPTURE(blockSize);
            const std::vector<Row> rows = SplitTable(input, choice, header, blockSize);
            REQUIRE(rows.size() == byteByByte.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                CAPTURE(i);
                CHECK(rows[i] == byteByByte[i]);
            }
        }
    };
    // Each kind of byte on each side of the 64th of a row and of the window's last: a separator
    // before an opening quote, a quote in a field's middle, a closing quote before a CR LF or a
    // separator, a quoted line end, a blank row.
    const std::string around[] = {",\"1,2\",3", "\"5,6\",1,2", ",\"1\"\r\n", ",\"1\",2", ",\"a\nb\",2\r\n", ",1,\"\r\n\"\n"};
    for (char separator : {',', '\t'}) {
        for (std::size_t before = 50; before < 80; ++before) {
            std::string input = std::string("h") + separator + "m" + separator + "s\n";
            for (std::string row : around) {
                for (char& c : row)
                    c = c == ',' ? separator : c;
                input += std::string(before, 'x') + row + "\n";
            }
            for (std::size_t i = 0; i < before; ++i)
                input += " \t"[i % 2];
            input += "\n";
            for (const FieldChoice& choice : choices)
                check(input, choice, choice.count == 3 && choice.number[0] == 0);
        }
    }
    for (int table = 0; table < 600; ++table) {
        const char separator = table % 3 == 2 ? '\t' : ',';
        const FieldChoice& choice = choices[table % 6];
        const bool header = table % 6 == 5 || random() % 4 == 0;
        std::string input = header ? std::string("x") + separator + "h" + separator + "m" + separator + "s\n" : "";
        for (int row = 0; row < 40; ++row) {
            if (random() % 16 == 0) {
                input += random() % 2 ? "" : std::string(" \t ", 1 + random() % 3);
            } else {
                for (std::size_t field = 0, count = 1 + random() % 7; field < count; ++field)
                    input += (field == 0 ? "" : std::string(1, separator)) + GeneratedField(random, separator);
            }
            input += random() % 3 == 0 ? "\r\n" : "\n";
        }
        if (random() % 2)
            input.pop_back();
        check(input, choice, header);
    }
}
