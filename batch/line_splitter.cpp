// The command-line program's input cut into lines and fields.
//
// A line's separator is known only at its end (a comma anywhere makes it a CSV line, else a tab a
// TSV line), so a line is followed in every way that its bytes so far leave open, each keeping no
// more than its first three fields' texts: a line of any length, in as many blocks as it takes,
// needs no more room. A short line of spaced columns, as nearly every typed line is, is cut at
// once from masks of its bytes.
#include "batch/line_splitter.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

const char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";   // UTF-8, as a spreadsheet's CSV export begins

// Where a comma-separated field stands after its last byte.
enum CommaState : std::uint8_t { FIELD_START, PLAIN, QUOTED, QUOTE_SEEN };
// Where a space-separated line stands after its last byte.
enum SpaceState : std::uint8_t { BETWEEN_FIELDS, IN_FIELD };

// The slot of a field's text: 4 for every field after the third.
std::size_t Slot(std::uint64_t count)
{
    return count < 4 ? static_cast<std::size_t>(count) : 4;
}

// A plain loop rather than memchr: fields are a few bytes long, shorter than memchr's set-up.
const char* Find(const char* from, const char* to, char c)
{
    while (from != to && *from != c)
        ++from;
    return from;
}

bool OnlySpacesAndTabs(const char* from, const char* to)
{
    for (; from != to; ++from) {
        if (*from != ' ' && *from != '\t')
            return false;
    }
    return true;
}

void StartTracker(FieldTracker& tracker, std::uint64_t count, std::uint8_t state)
{
    tracker.count = count;
    tracker.length = 0;
    tracker.state = state;
}

// Adds bytes to the current field, of which a box would hold only the first 254.
void Keep(FieldTracker& tracker, const char* from, const char* to)
{
    if (tracker.count > 3)
        return;
    std::size_t room = FIELD_TEXT_LIMIT - tracker.length;
    if (static_cast<std::size_t>(to - from) > room)
        to = from + room;
    char* text = tracker.text[tracker.count] + tracker.length;
    tracker.length += static_cast<std::size_t>(to - from);
    // Byte by byte: a call of memcpy costs more than the few bytes of a typed field.
    while (from != to)
        *text++ = *from++;
}

void EndField(FieldTracker& tracker)
{
    tracker.text[Slot(tracker.count)][tracker.length] = '\0';
}

void NextField(FieldTracker& tracker)
{
    EndField(tracker);
    ++tracker.count;
    tracker.length = 0;
}

// RFC 4180: a field that begins with '"' is quoted up to the next lone '"', and "" inside it
// stands for one '"'. Bytes after the closing quote, and quotes that do not begin a field, are
// kept as they are, as lenient readers of spreadsheet files keep them.
void FeedCommas(FieldTracker& tracker, const char* from, const char* to)
{
    while (from != to) {
        switch (tracker.state) {
        case FIELD_START:
            if (*from == '"') {
                tracker.state = QUOTED;
                ++from;
            } else {
                tracker.state = PLAIN;
            }
            break;
        case PLAIN: {
            const char* comma = Find(from, to, ',');
            Keep(tracker, from, comma);
            if (comma == to)
                return;
            NextField(tracker);
            tracker.state = FIELD_START;
            from = comma + 1;
            break;
        }
        case QUOTED: {
            const char* quote = Find(from, to, '"');
            Keep(tracker, from, quote);
            if (quote == to)
                return;
            tracker.state = QUOTE_SEEN;
            from = quote + 1;
            break;
        }
        case QUOTE_SEEN:
            if (*from == '"') {
                Keep(tracker, from, from + 1);
                tracker.state = QUOTED;
                ++from;
            } else {
                tracker.state = PLAIN;
            }
            break;
        }
    }
}

// Tabs and spaces are cut without a branch on the bytes: a branch on where each typed field ends
// would go the wrong way about once a field, which costs more than the rest of the cutting.
// Every byte is stored, the separators as NULs that end the field before them; a field past the
// 254th byte overwrites its last kept place, which the final NUL then takes.

void FeedTabs(FieldTracker& tracker, const char* from, const char* to)
{
    std::uint64_t count = tracker.count;
    std::size_t length = tracker.length;
    for (; from != to; ++from) {
        char c = *from;
        bool tab = c == '\t';
        tracker.text[Slot(count)][length] = tab ? '\0' : c;
        length += !tab & (length < FIELD_TEXT_LIMIT);
        count += tab;
        length = tab ? 0 : length;
    }
    tracker.count = count;
    tracker.length = length;
}

void FeedSpaces(FieldTracker& tracker, const char* from, const char* to)
{
    std::uint64_t count = tracker.count;
    std::size_t length = tracker.length;
    bool between = tracker.state == BETWEEN_FIELDS;
    for (; from != to; ++from) {
        char c = *from;
        bool space = c == ' ';
        bool starts = between & !space;
        count += starts;
        length = starts ? 0 : length;
        tracker.text[Slot(count)][length] = space ? '\0' : c;
        length += !space & (length < FIELD_TEXT_LIMIT);
        between = space;
    }
    tracker.count = count;
    tracker.length = length;
    tracker.state = between ? BETWEEN_FIELDS : IN_FIELD;
}

void GiveOut(FieldTracker& tracker, LineFields& line)
{
    EndField(tracker);
    line.blank = false;
    line.count = tracker.count;
    for (int i = 0; i < 3; ++i)
        line.text[i] = tracker.text[i + 1];
}

void BeginLine(LineSplitter& splitter)
{
    ++splitter.lineNumber;
    splitter.lineOpen = true;
    splitter.sawComma = false;
    splitter.sawTab = false;
    splitter.blank = true;
    StartTracker(splitter.commas, 1, FIELD_START);
    StartTracker(splitter.tabs, 1, 0);
    StartTracker(splitter.spaces, 0, BETWEEN_FIELDS);
}

// A piece of the line in progress, which may go on in later blocks: followed every way that the
// bytes so far leave open.
void FeedLine(LineSplitter& splitter, const char* from, const char* to)
{
    std::size_t length = static_cast<std::size_t>(to - from);
    if (splitter.blank)
        splitter.blank = OnlySpacesAndTabs(from, to);
    if (!splitter.sawComma && std::memchr(from, ',', length))
        splitter.sawComma = true;
    FeedCommas(splitter.commas, from, to);
    if (splitter.sawComma)
        return;
    if (!splitter.sawTab && std::memchr(from, '\t', length))
        splitter.sawTab = true;
    FeedTabs(splitter.tabs, from, to);
    if (!splitter.sawTab)
        FeedSpaces(splitter.spaces, from, to);
}

void FinishLine(LineSplitter& splitter, LineFields& line)
{
    splitter.lineOpen = false;
    line.number = splitter.lineNumber;
    if (splitter.sawComma) {
        GiveOut(splitter.commas, line);
    } else if (splitter.blank) {
        line.blank = true;
        line.count = 0;
    } else if (splitter.sawTab) {
        GiveOut(splitter.tabs, line);
    } else {
        GiveOut(splitter.spaces, line);
    }
}

// Bit i set for each of the SHORT_LINE bytes from p that equals c.
#if defined(__SSE2__) || defined(_M_X64)
std::uint64_t BytesEqual(const char* p, char c)
{
    static_assert(SHORT_LINE == 32);
    __m128i wanted = _mm_set1_epi8(c);
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    auto lowBits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, wanted)));
    auto highBits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, wanted)));
    return lowBits | std::uint64_t{highBits} << 16;
}
#else
// Eight bytes a step in a 64-bit word, where no vector unit is sure to be there (32-bit x86).
std::uint64_t BytesEqual(const char* p, char c)
{
    constexpr std::uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7F;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < SHORT_LINE; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        // 0x80 in each byte that equals c, exactly: no byte's sum carries into the next.
        std::uint64_t x = word ^ (0x0101010101010101 * static_cast<unsigned char>(c));
        std::uint64_t equal = ~(((x & LOW_SEVEN) + LOW_SEVEN) | x) & ~LOW_SEVEN;
        // Byte k's flag, times the constant, lands at bit 56 + k, and no two products meet.
        bits |= ((equal >> 7) * 0x0102040810204080 >> 56) << i;
    }
    return bits;
}
#endif

// A typed line of spaced columns, the bulk of most inputs, is cut without a loop over its bytes:
// masks of the SHORT_LINE bytes from the line's start give its end and each field's first and
// last byte. The line is copied whole and its fields are ended in the copy. False, with nothing
// done, where this cannot cut the line: one with fewer than SHORT_LINE bytes of the block after
// its start, a longer line, or one with a comma or a tab.
bool SplitShortSpacedLine(LineSplitter& splitter, LineFields& line)
{
    const char* from = splitter.next;
    if (static_cast<std::size_t>(splitter.end - from) < SHORT_LINE)
        return false;
    std::uint64_t lineFeeds = BytesEqual(from, '\n');
    if (lineFeeds == 0)
        return false;
    std::size_t end = static_cast<std::size_t>(std::countr_zero(lineFeeds));
    std::size_t length = end - (end != 0 && from[end - 1] == '\r');
    std::uint64_t inLine = (std::uint64_t{1} << length) - 1;
    std::uint64_t separators = BytesEqual(from, ',') | BytesEqual(from, '\t');
    if ((separators & inLine) != 0)
        return false;

    std::uint64_t fieldBytes = ~BytesEqual(from, ' ') & inLine;
    std::uint64_t firsts = fieldBytes & ~(fieldBytes << 1);
    std::uint64_t lasts = fieldBytes & ~(fieldBytes >> 1);
    std::memcpy(splitter.shortLine, from, SHORT_LINE);
    line.count = 0;
    for (int i = 0; i < 3; ++i) {
        // Fields that the line lacks point at an empty text; they are not read.
        std::size_t first = SHORT_LINE;
        std::size_t last = SHORT_LINE - 1;
        if (firsts != 0) {
            ++line.count;
            // Every field ends where the line does or before: lasts has a bit for each of
            // firsts, below SHORT_LINE (the top bit added only says so to the compiler).
            first = static_cast<std::size_t>(std::countr_zero(firsts));
            last = static_cast<std::size_t>(std::countr_zero(lasts | std::uint64_t{1} << (SHORT_LINE - 1)));
        }
        splitter.shortLine[last + 1] = '\0';
        line.text[i] = splitter.shortLine + first;
        firsts &= firsts - 1;
        lasts &= lasts - 1;
    }
    if (firsts != 0)
        line.count += static_cast<std::uint64_t>(std::popcount(firsts));
    line.blank = line.count == 0;
    line.number = ++splitter.lineNumber;
    splitter.next = from + end + 1;
    return true;
}

void FeedHeldCarriageReturn(LineSplitter& splitter)
{
    static const char CARRIAGE_RETURN[] = "\r";
    if (splitter.pendingCarriageReturn)
        FeedLine(splitter, CARRIAGE_RETURN, CARRIAGE_RETURN + 1);
    splitter.pendingCarriageReturn = false;
}

// Bytes that began like a byte order mark and turned out not to be one are the first line's.
void SkipByteOrderMark(LineSplitter& splitter)
{
    while (splitter.byteOrderMarkSeen >= 0 && splitter.next != splitter.end) {
        if (*splitter.next != BYTE_ORDER_MARK[splitter.byteOrderMarkSeen]) {
            if (splitter.byteOrderMarkSeen > 0) {
                BeginLine(splitter);
                FeedLine(splitter, BYTE_ORDER_MARK, BYTE_ORDER_MARK + splitter.byteOrderMarkSeen);
            }
            splitter.byteOrderMarkSeen = -1;
            return;
        }
        ++splitter.next;
        if (++splitter.byteOrderMarkSeen == 3)
            splitter.byteOrderMarkSeen = -1;
    }
    if (splitter.ended && splitter.byteOrderMarkSeen > 0) {
        BeginLine(splitter);
        FeedLine(splitter, BYTE_ORDER_MARK, BYTE_ORDER_MARK + splitter.byteOrderMarkSeen);
        splitter.byteOrderMarkSeen = -1;
    }
}

}   // namespace

void StartInput(LineSplitter& splitter)
{
    splitter.next = nullptr;
    splitter.end = nullptr;
    splitter.lineNumber = 0;
    splitter.lineOpen = false;
    splitter.ended = false;
    splitter.pendingCarriageReturn = false;
    splitter.byteOrderMarkSeen = 0;
}

void GiveInput(LineSplitter& splitter, const char* block, std::size_t length)
{
    splitter.next = block;
    splitter.end = block + length;
}

void EndInput(LineSplitter& splitter)
{
    splitter.ended = true;
}

bool NextLine(LineSplitter& splitter, LineFields& line)
{
    if (splitter.byteOrderMarkSeen >= 0)
        SkipByteOrderMark(splitter);
    if (!splitter.lineOpen && SplitShortSpacedLine(splitter, line))
        return true;
    std::size_t left = static_cast<std::size_t>(splitter.end - splitter.next);
    const char* lineFeed = left != 0 ? static_cast<const char*>(std::memchr(splitter.next, '\n', left)) : nullptr;
    if (!lineFeed) {
        if (left != 0) {
            // The line goes on into the next block. A CR at the block's end is held back: it is
            // dropped if the next block begins with the LF.
            if (!splitter.lineOpen)
                BeginLine(splitter);
            FeedHeldCarriageReturn(splitter);
            const char* to = splitter.end;
            splitter.pendingCarriageReturn = to[-1] == '\r';
            FeedLine(splitter, splitter.next, splitter.pendingCarriageReturn ? to - 1 : to);
            splitter.next = splitter.end;
        }
        if (!splitter.ended || !splitter.lineOpen)
            return false;
        // The last line, without a line end: a CR at its end is one of its bytes.
        FeedHeldCarriageReturn(splitter);
        FinishLine(splitter, line);
        return true;
    }
    const char* to = lineFeed;
    if (to != splitter.next && to[-1] == '\r')
        --to;
    if (!splitter.lineOpen)
        BeginLine(splitter);
    else if (lineFeed == splitter.next)
        splitter.pendingCarriageReturn = false;   // a CR held back is dropped when the LF follows it
    FeedHeldCarriageReturn(splitter);
    FeedLine(splitter, splitter.next, to);
    FinishLine(splitter, line);
    splitter.next = lineFeed + 1;
    return true;
}
