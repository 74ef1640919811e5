// The input of the command-line program's differential test, and what the conversion core says
// the program must answer to it. From a fixed seed, each line is three texts (or a blank line, or
// a line of another number of fields) written as CSV, quoted CSV, TSV or space columns with LF or
// CR LF, in a way that can carry those texts, or the three texts as one field of H:M:S; the
// expected answer is TotalMilliseconds of the texts as the boxes would hold them. The generator
// knows the fields it wrote, so nothing here reads a line back: the program's own splitter is
// what is under test.
//
//   cli_differential_input SEED LINES INPUT EXPECTED_OUTPUT EXPECTED_ERRORS
//
// The expected files end their lines as the program does on this system (CR LF on Windows).
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "conversion/duration_conversion.h"
#include "reference/differential.h"

using namespace zembrik;

namespace {

#ifdef _WIN32
const char LINE_END[] = "\r\n";
#else
const char LINE_END[] = "\n";
#endif

// What a box keeps of a text, up to a NUL among its bytes.
std::string BoxText(const std::string& text)
{
    char box[TEXT_BUFFER_SIZE];
    AddToBox(box, 0, text.data(), text.size());
    return box;
}

std::string Total(const std::string& hours, const std::string& minutes, const std::string& seconds)
{
    std::optional<std::int32_t> total =
        TotalMilliseconds(BoxText(hours).c_str(), BoxText(minutes).c_str(), BoxText(seconds).c_str());
    return total ? std::to_string(*total) : "out-of-range";
}

// Bytes that decide how a line is cut, or that a careless reader would trip on.
const char ODD_BYTES[] = {',', '"', ' ', '\t', '\r', '\0', '\x1A', '\x80', '\xA0', '\xEF', '\xBB', '\xBF', '\xFF',
                          '\x81', '\x7F', '\v'};

std::string RandomBytes(InputRandom& random, std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        char c = OneIn(random, 3) ? Pick(random, ODD_BYTES) : static_cast<char>(Below(random, 256));
        bytes += c == '\n' ? ' ' : c;
    }
    return bytes;
}

// One text: a duration's own (typed forms, 19 and more digits, exponents far out, out of range,
// INF and NAN with signs), often changed so that it is empty, crosses the box's 254-byte limit,
// runs long or holds bytes that the line's format has to carry.
std::string Text(InputRandom& random, const GeneratedText& generated)
{
    std::string text = generated.text;
    switch (Below(random, 16)) {
    case 0:
        text.clear();
        break;
    case 1: {   // a number whose digits straddle the cut: "000…0001234" around 254 bytes long
        std::string digits = RandomDigits(random, static_cast<int>(1 + Below(random, 8)));
        std::size_t length = static_cast<std::size_t>(Between(random, 248, 260));
        std::string padding(length > digits.size() ? length - digits.size() : 0, OneIn(random, 3) ? ' ' : '0');
        text = padding + digits;
        break;
    }
    case 2: {   // bytes after the number, a few, or past the cut, or a long run across the program's blocks
        auto length = OneIn(random, 4) ? Between(random, 200, OneIn(random, 16) ? 5000 : 400) : Between(random, 1, 20);
        text += RandomBytes(random, static_cast<std::size_t>(length));
        break;
    }
    case 3:
    case 4: {   // a few odd bytes anywhere
        for (auto n = 1 + Below(random, 3); n > 0; --n) {
            // One draw a statement: the order in which a call's arguments are evaluated differs
            // between compilers, and every build must write the same input.
            auto at = Below(random, text.size() + 1);
            text.insert(at, 1, Pick(random, ODD_BYTES));
        }
        break;
    }
    case 5:
        text = '"' + text + (OneIn(random, 2) ? "\"" : "");
        break;
    case 6:
        text.insert(0, 1 + Below(random, 3), ' ');
        text.append(Below(random, 3), ' ');
        break;
    default:
        break;
    }
    for (char& c : text)
        if (c == '\n')   // a line ends there: no field can hold one
            c = ' ';
    return text;
}

bool Holds(const std::string& text, char c)
{
    return text.find(c) != std::string::npos;
}

// A field of a line that holds a comma: as it is when it holds no comma and does not begin with a
// quote, else quoted. A quoted field may go on after its closing quote with bytes that hold no
// comma and do not begin with a quote; the last field's quote may stay open to the line's end.
std::string CsvField(InputRandom& random, const std::string& text, bool last, bool quote)
{
    if (!quote && !Holds(text, ',') && (text.empty() || text[0] != '"') && !OneIn(random, 5))
        return text;
    std::size_t split = text.size();
    if (OneIn(random, 4)) {
        split = Below(random, text.size() + 1);
        std::string rest = text.substr(split);
        if (Holds(rest, ',') || (!rest.empty() && rest[0] == '"'))
            split = text.size();
    }
    std::string field = "\"";
    for (std::size_t i = 0; i < split; ++i) {
        field += text[i];
        if (text[i] == '"')
            field += '"';
    }
    if (last && split == text.size() && OneIn(random, 6))
        return field;   // runs to the line's end
    return field + '"' + text.substr(split);
}

enum class Format { Csv, QuotedCsv, Tsv, Spaces };

// The line's bytes without its end, or nothing when the format cannot carry the texts.
std::optional<std::string> WriteLine(InputRandom& random, Format format, const std::vector<std::string>& texts)
{
    std::string line;
    switch (format) {
    case Format::Csv:
    case Format::QuotedCsv:
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i > 0)
                line += ',';
            line += CsvField(random, texts[i], i + 1 == texts.size(), format == Format::QuotedCsv);
        }
        if (!Holds(line, ','))   // one field: only a quoted comma makes it a CSV line
            return std::nullopt;
        return line;
    case Format::Tsv: {
        bool onlySpaces = true;
        for (const std::string& text : texts) {
            if (Holds(text, '\t') || Holds(text, ','))
                return std::nullopt;
            onlySpaces = onlySpaces && text.find_first_not_of(' ') == std::string::npos;
        }
        if (texts.size() < 2 || onlySpaces)   // without a tab it is no TSV line; blank, no line at all
            return std::nullopt;
        for (std::size_t i = 0; i < texts.size(); ++i)
            line += (i > 0 ? "\t" : "") + texts[i];
        return line;
    }
    case Format::Spaces:
        line.append(OneIn(random, 4) ? 1 + Below(random, 3) : 0, ' ');
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string& text = texts[i];
            if (text.empty() || Holds(text, ' ') || Holds(text, '\t') || Holds(text, ','))
                return std::nullopt;
            if (i > 0)
                line.append(OneIn(random, 4) ? 2 + Below(random, 3) : 1, ' ');
            line += text;
        }
        line.append(OneIn(random, 4) ? 1 + Below(random, 3) : 0, ' ');
        return line;
    }
    return std::nullopt;
}

// Some format that carries the texts, tried in a random order.
std::optional<std::string> WriteAnyLine(InputRandom& random, const std::vector<std::string>& texts)
{
    Format formats[] = {Format::Csv, Format::QuotedCsv, Format::Tsv, Format::Spaces};
    for (std::size_t i = 3; i > 0; --i)
        std::swap(formats[i], formats[Below(random, i + 1)]);
    for (Format format : formats)
        if (std::optional<std::string> line = WriteLine(random, format, texts))
            return line;
    return std::nullopt;
}

// A field's texts between its colons: a line of one field with exactly two reads as H:M:S.
std::vector<std::string> ColonParts(const std::string& field)
{
    std::vector<std::string> parts(1);
    for (char c : field) {
        if (c == ':')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// A line that begins with a quote, read as one field of CSV: up to the next lone quote, "" in it
// for one quote, and the bytes after the closing quote as they are.
std::string UnquotedField(const std::string& line)
{
    std::string field;
    bool quoted = true;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (quoted && line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"')
            field += line[++i];
        else if (quoted && line[i] == '"')
            quoted = false;
        else
            field += line[i];
    }
    return field;
}

struct Line {
    std::string bytes;    // without its end
    std::string answer;   // the output line, without its end
    std::uint64_t fields = 3;
};

Line GenerateLine(InputRandom& random)
{
    auto kind = Below(random, 100);
    if (kind < 6) {
        static const char* const BLANK[] = {"", "", " ", "\t", "  \t ", "\t\t\t", "      "};
        return {Pick(random, BLANK), "", 3};
    }
    for (;;) {
        std::vector<std::string> texts;
        std::uint64_t count = 3;
        if (kind >= 86) {
            static const std::uint64_t OTHER_COUNTS[] = {1, 2, 2, 4, 4, 5, 6, 11, 40};
            count = Pick(random, OTHER_COUNTS);
        }
        while (texts.size() < count) {
            GeneratedDuration duration = GenerateDuration(random, true);
            for (const GeneratedText* t : {&duration.hours, &duration.minutes, &duration.seconds})
                if (texts.size() < count)
                    texts.push_back(Text(random, *t));
        }
        if (kind >= 80 && kind < 86) {   // a spreadsheet's duration cell, H:M:S, as one field
            texts = {texts[0] + ':' + texts[1] + ':' + texts[2]};
            count = 1;
        }
        std::optional<std::string> bytes = WriteAnyLine(random, texts);
        if (!bytes)
            continue;
        if (count == 1) {
            // A line that begins with a quote and holds no comma or tab: the field's colons are
            // those of the line read as one quoted field of CSV.
            bool quoted = (*bytes)[0] == '"' && !Holds(*bytes, ',') && !Holds(*bytes, '\t');
            std::vector<std::string> parts = ColonParts(quoted ? UnquotedField(*bytes) : texts[0]);
            if (parts.size() == 3)
                return {*bytes, Total(parts[0], parts[1], parts[2]), 3};
        }
        if (count != 3)
            return {*bytes, "invalid", count};
        return {*bytes, Total(texts[0], texts[1], texts[2]), 3};
    }
}

bool Write(std::FILE* file, const std::string& bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s SEED LINES INPUT EXPECTED_OUTPUT EXPECTED_ERRORS\n", argv[0]);
        return 2;
    }
    InputRandom random(std::strtoull(argv[1], nullptr, 0));
    const long lines = std::atol(argv[2]);
    std::FILE* input = std::fopen(argv[3], "wb");
    std::FILE* output = std::fopen(argv[4], "wb");
    std::FILE* errors = std::fopen(argv[5], "wb");
    if (!input || !output || !errors) {
        std::perror("cli_differential_input");
        return 2;
    }
    // A byte order mark at the start, which the program skips; the last line goes without its end.
    bool ok = Write(input, "\xEF\xBB\xBF");
    for (long number = 1; number <= lines && ok; ++number) {
        Line line = GenerateLine(random);
        const bool last = number == lines;
        if (last && line.bytes.empty())
            line = {"0 0 0.7", Total("0", "0", "0.7"), 3};   // else the input would end with the line before
        // A CR just before the LF would be dropped: such a line goes with CR LF.
        const bool crlf = OneIn(random, 2) || (!line.bytes.empty() && line.bytes.back() == '\r');
        ok = Write(input, line.bytes + (last ? "" : crlf ? "\r\n" : "\n")) && Write(output, line.answer + LINE_END);
        if (line.fields != 3) {
            char message[100];
            std::snprintf(message, sizeof message, "zembrik-cli: line %ld: %" PRIu64 " field%s, expected 3", number,
                          line.fields, line.fields == 1 ? "" : "s");
            ok = ok && Write(errors, message + std::string(LINE_END));
        }
    }
    ok = ok && std::fclose(input) == 0;
    ok = std::fclose(output) == 0 && ok;
    ok = std::fclose(errors) == 0 && ok;
    if (!ok) {
        std::perror("cli_differential_input");
        return 2;
    }
    return 0;
}
