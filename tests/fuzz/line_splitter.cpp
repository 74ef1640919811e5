// Fuzz target: the line splitter of every batch form on any bytes. Exactly one answer per input
// line, numbered from 1, each text within what a box holds; the answers of a plain splitter that
// holds each line whole and cuts it by the rules as they read, with none of the splitter's
// masks, trackers or blocks; and the same answers whatever the blocks the input comes in: the
// whole input at once, and cut at a few places that its own bytes choose.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/line_splitter.h"

namespace {

constexpr std::size_t MOST_AT_ONCE = 24;

struct Answer {
    std::uint64_t number;
    bool blank;
    std::uint64_t count;
    std::string texts[3];

    bool operator==(const Answer&) const = default;
};

[[noreturn]] void Fail(const char* what, std::size_t cuts)
{
    std::fprintf(stderr, "line splitter: %s (input in %zu blocks)\n", what, cuts + 1);
    std::abort();
}

// The answers for the input given in blocks that end at `cuts`, each block a heap copy of its own
// size, freed once the splitter has taken it: a read outside a block stops AddressSanitizer. The
// lines come from NextLine, or, where `most` is not 0, from NextLines up to `most` at a time, the
// texts of each call's lines read after it.
std::vector<Answer> Split(const std::uint8_t* data, std::size_t size, const std::vector<std::size_t>& cuts,
                          std::size_t most = 0)
{
    LineSplitter splitter;
    StartInput(splitter);
    std::vector<Answer> answers;
    LineFields lines[MOST_AT_ONCE];
    auto add = [&](const LineFields& line) {
        Answer answer = {line.number, line.blank, line.count, {}};
        // The answers tell a duration from a blank line by the count alone.
        if (line.blank && line.count != 0)
            Fail("a blank line with fields", cuts.size());
        for (std::uint64_t i = 0; !line.blank && i < line.count && i < 3; ++i) {
            if (std::strlen(line.text[i]) > FIELD_TEXT_LIMIT)
                Fail("a text longer than a box holds", cuts.size());
            answer.texts[i] = line.text[i];
        }
        if (answer.number != answers.size() + 1)
            Fail("a line out of order", cuts.size());
        answers.push_back(answer);
    };
    auto take = [&] {
        if (most == 0) {
            while (NextLine(splitter, lines[0]))
                add(lines[0]);
            return;
        }
        for (std::size_t count; (count = NextLines(splitter, lines, most)) != 0;) {
            if (count > most)
                Fail("more lines than asked for", cuts.size());
            for (std::size_t i = 0; i < count; ++i)
                add(lines[i]);
        }
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        std::size_t end = i < cuts.size() ? cuts[i] : size;
        std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[end - start]);
        std::memcpy(block.get(), data + start, end - start);
        GiveInput(splitter, reinterpret_cast<const char*>(block.get()), end - start);
        take();
        start = end;
    }
    EndInput(splitter);
    take();
    return answers;
}

// The reference: one line cut as the rules read. A line with a comma is CSV (a field that
// begins with a quote runs to the next lone quote, "" in it is one quote, bytes after the closing
// quote are the field's), else a line of only spaces and tabs is blank, else one with a tab is
// cut at each tab, else it is cut at runs of spaces. A line of one field that holds exactly two
// colons is the three parts between them; where the line begins with a quote (and holds no comma
// or tab), the colons are those of the line read as CSV. Each text is what a box keeps: 254
// bytes, up to a NUL.
std::vector<std::string> CsvFields(std::string_view line)
{
    std::vector<std::string> fields(1);
    enum { START, PLAIN, QUOTED, QUOTE_SEEN } state = START;
    for (char c : line) {
        if (state == START && c == '"') {
            state = QUOTED;
        } else if (state == QUOTED) {
            if (c == '"')
                state = QUOTE_SEEN;
            else
                fields.back() += c;
        } else if (state == QUOTE_SEEN && c == '"') {
            fields.back() += c;
            state = QUOTED;
        } else if (c == ',') {
            fields.emplace_back();
            state = START;
        } else {
            fields.back() += c;
            state = PLAIN;
        }
    }
    return fields;
}

Answer PlainLine(std::string_view line, std::uint64_t number)
{
    bool comma = line.find(',') != line.npos;
    bool tab = line.find('\t') != line.npos;
    std::vector<std::string> fields(1);
    if (comma) {
        fields = CsvFields(line);
    } else if (line.find_first_not_of(" \t") == line.npos) {
        return {number, true, 0, {}};
    } else {
        char separator = tab ? '\t' : ' ';
        for (char c : line) {
            if (c != separator)
                fields.back() += c;
            else if (tab || !fields.back().empty())
                fields.emplace_back();
        }
        if (!tab && fields.back().empty())
            fields.pop_back();
    }
    if (fields.size() == 1) {
        std::string lone = !comma && !tab && line[0] == '"' ? CsvFields(line)[0] : fields[0];
        std::vector<std::string> parts(1);
        for (char c : lone) {
            if (c == ':')
                parts.emplace_back();
            else
                parts.back() += c;
        }
        if (parts.size() == 3)
            fields = parts;
    }
    Answer answer = {number, false, fields.size(), {}};
    for (std::size_t i = 0; i < 3 && i < fields.size(); ++i)
        answer.texts[i] = fields[i].substr(0, FIELD_TEXT_LIMIT).c_str();
    return answer;
}

// The input cut at its LFs, after a byte order mark at its start; a CR just before an LF is no
// byte of its line, a CR at the very end of the input is.
std::vector<Answer> PlainSplit(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.substr(0, 3) == "\xEF\xBB\xBF")
        input.remove_prefix(3);
    std::vector<Answer> answers;
    while (!input.empty()) {
        std::size_t lineFeed = input.find('\n');
        std::string_view line = input.substr(0, lineFeed);
        if (lineFeed != input.npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        answers.push_back(PlainLine(line, answers.size() + 1));
        input.remove_prefix(lineFeed != input.npos ? lineFeed + 1 : input.size());
    }
    return answers;
}

// One line per LF, and one more for bytes after the last LF; a byte order mark at the start is
// no line's.
std::size_t LineCount(const std::uint8_t* data, std::size_t size)
{
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        size -= 3;
    }
    std::size_t lines = 0;
    for (std::size_t i = 0; i < size; ++i)
        lines += data[i] == '\n';
    return lines + (size > 0 && data[size - 1] != '\n');
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<Answer> whole = Split(data, size, {});
    if (whole.size() != LineCount(data, size))
        Fail("not one answer per line", 0);
    if (whole != PlainSplit(data, size))
        Fail("other answers than the plain splitter's", 0);

    // Up to three cuts at offsets taken from the input's first bytes, in order; a cut may repeat
    // (an empty block) or fall inside a CR LF, a byte order mark or a quote.
    std::vector<std::size_t> cuts;
    std::uint64_t seed = size;
    for (std::size_t i = 0; i < size && i < 8; ++i)
        seed = seed * 131 + data[i];
    for (int i = 0; i < 3 && size > 0; ++i) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        std::size_t cut = static_cast<std::size_t>((seed >> 33) % (size + 1));
        cuts.push_back(cuts.empty() || cut > cuts.back() ? cut : cuts.back());
        if (Split(data, size, cuts) != whole)
            Fail("other answers for the input in blocks", cuts.size());
    }
    // Several lines at a time, up to a count that the input chooses.
    std::size_t most = 1 + static_cast<std::size_t>(seed >> 40) % MOST_AT_ONCE;
    if (Split(data, size, {}, most) != whole)
        Fail("other answers several lines at a time", 0);
    if (Split(data, size, cuts, most) != whole)
        Fail("other answers several lines at a time, in blocks", cuts.size());
    if (size <= 64) {   // a short input byte by byte too: every state meets a block's end
        cuts.clear();
        for (std::size_t i = 1; i < size; ++i)
            cuts.push_back(i);
        if (Split(data, size, cuts) != whole)
            Fail("other answers for the input byte by byte", cuts.size());
    }
    return 0;
}
