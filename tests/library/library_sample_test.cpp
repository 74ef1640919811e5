// The library against the conversion core on the command line's generated sample: every line of
// three fields, cut by the batch splitter, must give through both functions of zembrik.h the
// answer that TotalMilliseconds gives, which is checked first against the generator's own
// answers. Each line's texts are given again with a NUL byte and more bytes after them, with
// bytes added past the box's 254, and cut to shorter lengths, each text in memory of exactly its
// length so that a sanitized build sees any read past it; and the whole sample again from several
// threads at once. The cases go into RECORDS for the ctypes test.
//
//   library_sample_test INPUT EXPECTED RECORDS
//
// A record: the answer (a byte, 0 for a total and 1 for out of range, then the total as four
// little-endian bytes), then each of the three texts as a two-byte little-endian length and its
// bytes.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/line_splitter.h"
#include "conversion/duration_conversion.h"
#include "reference/differential.h"
#include "zembrik.h"

using namespace zembrik;

namespace {

struct Sample {
    std::string text[3];
    std::optional<std::int32_t> answer;   // TotalMilliseconds of the texts as a box holds them
};

std::string BoxText(const std::string& text)
{
    return std::string(text.substr(0, TEXT_BUFFER_SIZE - 1).c_str());
}

std::optional<std::int32_t> CoreAnswer(const std::string (&text)[3])
{
    return TotalMilliseconds(BoxText(text[0]).c_str(), BoxText(text[1]).c_str(), BoxText(text[2]).c_str());
}

std::string AnswerText(std::optional<std::int32_t> answer)
{
    return answer ? std::to_string(*answer) : "out-of-range";
}

// A copy of bytes in memory that ends where they do.
std::unique_ptr<char[]> Exact(const std::string& bytes)
{
    std::unique_ptr<char[]> copy(new char[bytes.size()]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

std::unique_ptr<char[]> Terminated(const std::string& bytes)
{
    std::string text(bytes.c_str());
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

std::optional<std::int32_t> Answer(int result, std::int32_t total)
{
    return result == ZEMBRIK_OK ? std::optional<std::int32_t>(total) : std::nullopt;
}

constexpr std::int32_t UNTOUCHED = -987654321;

// The library's answers for a sample, through _n and, when the texts hold no NUL before their
// ends or a NUL ends them as it would a C string, through the NUL-terminated function; empty
// when both agree with the core, else what went wrong.
std::string Check(const Sample& sample)
{
    std::unique_ptr<char[]> exact[3] = {Exact(sample.text[0]), Exact(sample.text[1]), Exact(sample.text[2])};
    std::int32_t total = UNTOUCHED;
    int result = zembrik_total_milliseconds_n(exact[0].get(), sample.text[0].size(), exact[1].get(),
                                              sample.text[1].size(), exact[2].get(), sample.text[2].size(), &total);
    if ((result != ZEMBRIK_OK && result != ZEMBRIK_OUT_OF_RANGE) || (result != ZEMBRIK_OK && total != UNTOUCHED) ||
        Answer(result, total) != sample.answer)
        return "_n gave " + std::to_string(result) + " and " + std::to_string(total);

    std::unique_ptr<char[]> terminated[3] = {Terminated(sample.text[0]), Terminated(sample.text[1]),
                                             Terminated(sample.text[2])};
    total = UNTOUCHED;
    result = zembrik_total_milliseconds(terminated[0].get(), terminated[1].get(), terminated[2].get(), &total);
    if ((result != ZEMBRIK_OK && result != ZEMBRIK_OUT_OF_RANGE) || (result != ZEMBRIK_OK && total != UNTOUCHED) ||
        Answer(result, total) != sample.answer)
        return "zembrik_total_milliseconds gave " + std::to_string(result) + " and " + std::to_string(total);
    return "";
}

std::string Printable(const std::string& bytes)
{
    std::string out;
    char hex[8];
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

void Record(std::string& records, const Sample& sample)
{
    std::uint32_t total = sample.answer ? static_cast<std::uint32_t>(*sample.answer) : 0;
    records += static_cast<char>(sample.answer ? 0 : 1);
    for (int i = 0; i < 4; ++i)
        records += static_cast<char>((total >> (8 * i)) & 0xFF);
    for (const std::string& text : sample.text) {
        records += static_cast<char>(text.size() & 0xFF);
        records += static_cast<char>(text.size() >> 8);
        records += text;
    }
}

std::string RandomBytes(InputRandom& random, std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += static_cast<char>(OneIn(random, 4) ? Pick(random, "0123456789.eE+- \t") : Below(random, 256));
    return bytes;
}

std::vector<std::string> Lines(const std::string& data)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = data.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(data.substr(start, end - start));
    if (start < data.size())
        lines.push_back(data.substr(start));
    return lines;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: library_sample_test INPUT EXPECTED RECORDS\n");
        return 2;
    }
    std::ifstream inputFile(argv[1], std::ios::binary), expectedFile(argv[2], std::ios::binary);
    std::string input((std::istreambuf_iterator<char>(inputFile)), std::istreambuf_iterator<char>());
    std::string expectedText((std::istreambuf_iterator<char>(expectedFile)), std::istreambuf_iterator<char>());
    std::vector<std::string> expected = Lines(expectedText);
    if (input.empty() || expected.empty()) {
        std::fprintf(stderr, "no sample in %s and %s\n", argv[1], argv[2]);
        return 1;
    }

    // The sample as the command line reads it; each line's answer from the generator checks that
    // these are the texts it wrote.
    std::vector<Sample> samples;
    LineSplitter splitter;
    StartInput(splitter);
    GiveInput(splitter, input.data(), input.size());
    EndInput(splitter);
    LineFields line;
    long faults = 0, lines = 0;
    while (NextLine(splitter, line)) {
        ++lines;
        if (line.blank || line.count != 3)
            continue;
        Sample sample{{line.text[0], line.text[1], line.text[2]}, std::nullopt};
        sample.answer = CoreAnswer(sample.text);
        std::string want = line.number <= expected.size() ? expected[line.number - 1] : "(none)";
        if (AnswerText(sample.answer) != want) {
            std::printf("line %llu: the core gives %s for its texts, the generator %s\n",
                        static_cast<unsigned long long>(line.number), AnswerText(sample.answer).c_str(),
                        want.c_str());
            return 1;
        }
        samples.push_back(sample);
    }

    // The same texts with more bytes behind a NUL, past the box's end, and cut shorter.
    InputRandom random(0x4C49425A454D);
    std::vector<Sample> cases;
    for (const Sample& sample : samples) {
        cases.push_back(sample);
        Sample afterNul = sample, longer = sample, shorter = sample;
        for (int i = 0; i < 3; ++i) {
            afterNul.text[i] += std::string(1, '\0') + RandomBytes(random, static_cast<std::size_t>(Below(random, 8)));
            longer.text[i] += RandomBytes(random, static_cast<std::size_t>(OneIn(random, 2) ? Below(random, 8)
                                                                                           : Between(random, 250, 300)));
            shorter.text[i].resize(static_cast<std::size_t>(Below(random, sample.text[i].size() + 1)));
        }
        for (Sample* changed : {&afterNul, &longer, &shorter}) {
            changed->answer = CoreAnswer(changed->text);
            cases.push_back(*changed);
        }
    }

    std::string records;
    for (const Sample& sample : cases) {
        std::string fault = Check(sample);
        if (!fault.empty() && ++faults <= 10)
            std::printf("texts '%s' '%s' '%s': core %s, %s\n", Printable(sample.text[0]).c_str(),
                        Printable(sample.text[1]).c_str(), Printable(sample.text[2]).c_str(),
                        AnswerText(sample.answer).c_str(), fault.c_str());
        Record(records, sample);
    }

    // No state between calls: four threads at once give the same answers.
    std::vector<long> threadFaults(4);
    std::vector<std::thread> threads;
    for (long& count : threadFaults)
        threads.emplace_back([&cases, &count] {
            for (const Sample& sample : cases)
                count += !Check(sample).empty();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (long count : threadFaults)
        faults += count;

    std::ofstream(argv[3], std::ios::binary) << records;
    long outOfRange = 0;
    for (const Sample& sample : cases)
        outOfRange += !sample.answer;
    std::printf("%zu cases (%zu lines of three fields of %ld, and changed copies), %ld out of range, %ld faults\n",
                cases.size(), samples.size(), lines, outOfRange, faults);
    return faults ? 1 : 0;
}
