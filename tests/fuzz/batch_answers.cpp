// Fuzz target: a batch answered with the options of a table, on any bytes. The first byte chooses
// the options (--header, --append, the fields, by number or by name); the answers and messages of
// the rest are the same whatever the blocks it comes in and however small the room they are
// drained from: the whole input at once into a room of 64 KiB, and cut at a few places that its
// own bytes choose into a room of a few bytes more than an answer takes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_answers.h"
#include "batch/batch_options.h"

namespace {

struct Answered {
    std::string output;
    std::string messages;
    bool missingName;

    bool operator==(const Answered&) const = default;
};

Answered Answer(const BatchOptions& options, const std::uint8_t* data, std::size_t size,
                const std::vector<std::size_t>& cuts, std::size_t outputSize)
{
    auto answers = std::make_unique<BatchAnswers>();
    StartAnswers(*answers, options, "\n", false);
    std::vector<char> output(outputSize), messages(LINE_MESSAGE_ROOM + 1);
    AnswerRoom room = {output.data(), 0, outputSize, messages.data(), 0, messages.size()};
    Answered got = {"", "", false};
    auto take = [&] {
        for (;;) {
            BatchStep step = AnswerLines(*answers, room);
            got.output.append(room.output, room.outputLength);
            got.messages.append(room.messages, room.messagesLength);
            room.outputLength = 0;
            room.messagesLength = 0;
            if (step == BatchStep::MissingName)
                got.missingName = true;
            if (step != BatchStep::Drain)
                return step;
        }
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        std::size_t end = i < cuts.size() ? cuts[i] : size;
        if (end > start) {
            std::unique_ptr<char[]> block(new char[end - start]);
            std::copy(data + start, data + end, block.get());
            GiveAnswers(*answers, block.get(), end - start);
            if (take() == BatchStep::MissingName)
                return got;
        }
        start = end;
    }
    EndAnswers(*answers);
    take();
    return got;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const FIELDS[] = {nullptr, "--fields=1,2,3", "--fields=3,1,2", "--fields=2",
                                         "--fields=h,m,s", "--fields=name,s,2"};
    std::uint8_t choice = data[0];
    std::vector<const char*> arguments;
    if (choice & 1)
        arguments.push_back("--header");
    if (choice & 2)
        arguments.push_back("--append");
    const char* fields = FIELDS[(choice >> 2) % 6];
    if (fields && (choice & 1 || fields[9] <= '9'))
        arguments.push_back(fields);
    auto call = std::make_unique<Call>();
    ReadCall(static_cast<int>(arguments.size()), arguments.data(), *call);
    if (call->kind != CallKind::Input)
        std::abort();
    ++data;
    --size;
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < size && cuts.size() < 4; i += 1 + data[i] % 97)
        cuts.push_back(i);
    Answered whole = Answer(call->options, data, size, {}, 1 << 16);
    Answered cut = Answer(call->options, data, size, cuts, LINE_ANSWER_ROOM + 8);
    // A header that lacks a name stops the batch; a header longer than the room held back for it
    // may have been written in part before.
    if (whole.missingName)
        whole.output = cut.output;
    if (!(whole == cut)) {
        std::fprintf(stderr, "batch answers: the blocks changed the answers\n");
        std::abort();
    }
    return 0;
}
