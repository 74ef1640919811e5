// Writes COUNT lines of durations as people type them ("0 5 12.25", "1 30 0", "0 0 -0.5"), the
// same bytes on every machine for one seed: the input that scripts/bench-cli times the
// command-line program on. With --shortest, the other kind of file that it times: hours of a
// day, minutes, and seconds to the millisecond written as short as they go, with one decimal at
// least ("5 12 5.1", "0 59 23.647", "13 0 0.0"), as a program that prints its numbers shortest
// writes them. With --rows=spaces, --rows=csv or --rows=quoted, the same rows in each of three
// forms, as a data export writes a table: a header "h m s" (or "h,m,s", or "\"h\",\"m\",\"s\""),
// then hours 0 to 99, minutes 0 to 59 and seconds to the millisecond with three decimals
// ("37 5 12.250", "37,5,12.250", "\"37\",\"5\",\"12.250\"").
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// splitmix64: our own generator, so that no library's choice of algorithm changes the file.
std::uint64_t State;

std::uint64_t NextRandom()
{
    std::uint64_t z = (State += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// A value in 0 .. count-1. The bias of the modulo is below 2^-56 for these small counts.
unsigned Below(unsigned count)
{
    return static_cast<unsigned>(NextRandom() % count);
}

char* PutUnsigned(char* out, unsigned value)
{
    char digits[10];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (length > 0)
        *out++ = digits[--length];
    return out;
}

// Hours are mostly none or a few; a whole day or more is rare.
unsigned TypedHours()
{
    unsigned share = Below(100);
    if (share < 50)
        return 0;
    if (share < 80)
        return 1 + Below(9);
    if (share < 95)
        return 10 + Below(14);
    return 24 + Below(76);
}

// Seconds with no decimals, or one, two or three, as a stopwatch or a person gives them; one
// line in 64 is negative, a correction typed as "-0.5" or "-3".
char* PutTypedSeconds(char* out)
{
    if (Below(64) == 0) {
        *out++ = '-';
        out = PutUnsigned(out, Below(10));
    } else {
        out = PutUnsigned(out, Below(60));
    }
    unsigned decimals = Below(4);
    if (decimals > 0) {
        *out++ = '.';
        static const unsigned SCALE[] = {1, 10, 100, 1000};
        unsigned fraction = Below(SCALE[decimals]);
        for (unsigned place = SCALE[decimals] / 10; place > 0; place /= 10)
            *out++ = static_cast<char>('0' + fraction / place % 10);
    }
    return out;
}

// Seconds below 60 to the millisecond, without the fraction's trailing zeros but with one place.
char* PutShortestSeconds(char* out)
{
    unsigned milliseconds = Below(60000);
    out = PutUnsigned(out, milliseconds / 1000);
    *out++ = '.';
    unsigned fraction = milliseconds % 1000;
    *out++ = static_cast<char>('0' + fraction / 100);
    for (unsigned place = 10; place > 0 && fraction % (place * 10) != 0; place /= 10)
        *out++ = static_cast<char>('0' + fraction / place % 10);
    return out;
}

// Seconds below 60 to the millisecond, with all three decimals.
char* PutMillisecondSeconds(char* out)
{
    unsigned milliseconds = Below(60000);
    out = PutUnsigned(out, milliseconds / 1000);
    *out++ = '.';
    for (unsigned place = 100; place > 0; place /= 10)
        *out++ = static_cast<char>('0' + milliseconds % 1000 / place % 10);
    return out;
}

enum class Kind { Typed, Shortest, Rows };

// How a row's fields are set apart: before the first, between two, after the last.
struct RowForm {
    const char* name;
    const char* before;
    const char* between;
    const char* after;
};

const RowForm ROW_FORMS[] = {
    {"spaces", "", " ", ""},
    {"csv", "", ",", ""},
    {"quoted", "\"", "\",\"", "\""},
};

char* PutText(char* out, const char* text)
{
    while (*text != '\0')
        *out++ = *text++;
    return out;
}

constexpr std::size_t BLOCK_SIZE = 1 << 16;
constexpr std::size_t LONGEST_LINE = 32;   // "99 59 -9.999\n" is 13 bytes

}   // namespace

int main(int argc, char** argv)
{
    Kind kind = Kind::Typed;
    const RowForm* form = nullptr;
    if (argc > 1 && std::strcmp(argv[1], "--shortest") == 0)
        kind = Kind::Shortest;
    for (const RowForm& f : ROW_FORMS) {
        if (argc > 1 && std::strncmp(argv[1], "--rows=", 7) == 0 && std::strcmp(argv[1] + 7, f.name) == 0) {
            kind = Kind::Rows;
            form = &f;
        }
    }
    if (kind != Kind::Typed) {
        --argc;
        ++argv;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "Usage: duration_lines [--shortest | --rows=spaces|csv|quoted] COUNT FILE [SEED]\n");
        return 2;
    }
    char* end;
    errno = 0;
    std::uint64_t count = std::strtoull(argv[1], &end, 10);
    if (errno != 0 || *end != '\0' || argv[1][0] == '-') {
        std::fprintf(stderr, "duration_lines: %s: not a line count\n", argv[1]);
        return 2;
    }
    State = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1;
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "duration_lines: %s: %s\n", argv[2], std::strerror(errno));
        return 2;
    }

    static char block[BLOCK_SIZE];
    char* out = block;
    if (kind == Kind::Rows) {
        static const char* const HEADER[] = {"h", "m", "s"};
        for (int i = 0; i < 3; ++i)
            out = PutText(PutText(out, i == 0 ? form->before : form->between), HEADER[i]);
        out = PutText(out, form->after);
        *out++ = '\n';
    }
    for (std::uint64_t line = 0; line < count; ++line) {
        if (kind == Kind::Rows) {
            out = PutUnsigned(PutText(out, form->before), Below(100));
            out = PutUnsigned(PutText(out, form->between), Below(60));
            out = PutText(PutMillisecondSeconds(PutText(out, form->between)), form->after);
        } else {
            bool shortest = kind == Kind::Shortest;
            out = PutUnsigned(out, shortest ? Below(24) : TypedHours());
            *out++ = ' ';
            out = PutUnsigned(out, Below(60));
            *out++ = ' ';
            out = shortest ? PutShortestSeconds(out) : PutTypedSeconds(out);
        }
        *out++ = '\n';
        if (static_cast<std::size_t>(out - block) > BLOCK_SIZE - LONGEST_LINE) {
            std::fwrite(block, 1, static_cast<std::size_t>(out - block), file);
            out = block;
        }
    }
    std::fwrite(block, 1, static_cast<std::size_t>(out - block), file);
    bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) {   // a full disk shows at a write or at the close
        std::fprintf(stderr, "duration_lines: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
