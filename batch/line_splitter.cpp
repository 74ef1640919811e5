// A batch's input cut into lines and fields.
//
// A line's separator is known only at its end (a comma anywhere makes it a CSV line, else a tab a
// TSV line), so a line is followed in every way that its bytes so far leave open, each keeping no
// more than its first three fields' texts: a line of any length, in as many blocks as it takes,
// needs no more room. A short line of spaced columns, as nearly every typed line is, is cut at
// once from masks of a window of bytes that holds several such lines. Either way the line comes
// out through one place, which applies the rules of a line.
#include "batch/line_splitter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "conversion/inlining.h"

#ifdef ZEMBRIK_SSE2_BYTES
#include <emmintrin.h>
#endif

namespace {

const char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";   // UTF-8, as a spreadsheet's CSV export begins

// The slot of a field's text: 4 for every field after the third.
std::size_t Slot(std::uint64_t count)
{
    return count < 4 ? static_cast<std::size_t>(count) : 4;
}

// A plain loop rather than memchr: fields are a few bytes long. With memchr, zembrik-cli (bench
// preset) took 7% more CPU time over 5,000,000 generated lines as CSV, 4% as TSV.
const char* Find(const char* from, const char* to, char c)
{
    while (from != to && *from != c)
        ++from;
    return from;
}

const char* SkipSpaces(const char* from, const char* to)
{
    while (from != to && *from == ' ')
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

// The length of a line without the CR that ends it, if one does: the CR of a CR LF line end.
std::size_t WithoutCarriageReturn(const char* line, std::size_t length)
{
    return length - (length != 0 && line[length - 1] == '\r');
}

// No field's colons are followed: three fields are chosen.
constexpr std::uint64_t NO_FIELD = ~std::uint64_t{0};

// The slot of a field: in a table, the slot of its place in the choice, or 1 for every field of a
// header row, which is matched against the names as it ends.
std::size_t ChosenSlot(const FieldTracker& tracker, std::uint64_t count)
{
    if (!tracker.choice)
        return Slot(count);
    if (tracker.headerRow)
        return 1;
    for (std::size_t i = 0; i < tracker.choice->count; ++i) {
        if (tracker.choice->number[i] == count)
            return i + 1;
    }
    return 4;
}

void StartTracker(FieldTracker& tracker, std::uint64_t count)
{
    tracker.count = count;
    tracker.length = 0;
    tracker.slot = ChosenSlot(tracker, count);
    tracker.colons = 0;
    tracker.partLength = 0;
}

// The field that has just ended, in a header row: the first field of each name is the one.
void MatchNames(FieldTracker& tracker)
{
    const FieldChoice& choice = *tracker.choice;
    for (std::size_t i = 0; i < choice.count; ++i) {
        if (choice.number[i] == 0 && tracker.named[i] == 0 && tracker.length == choice.nameLength[i] &&
            std::memcmp(tracker.text[1], choice.name[i], tracker.length) == 0)
            tracker.named[i] = tracker.count;
    }
    // A field of spaces ends at its first space and again at the row's end: it is listed once.
    FieldList* list = tracker.list;
    std::size_t length = std::strlen(tracker.text[1]);
    if (list && tracker.count == list->count + 1 && length < list->room - list->length) {
        std::memcpy(list->out + list->length, tracker.text[1], length + 1);
        list->length += length + 1;
        list->count = tracker.count;
    }
}

// The slot of a part of the first field: 3 for every part after the third.
std::size_t PartSlot(std::uint64_t colons)
{
    return colons < 3 ? static_cast<std::size_t>(colons) : 3;
}

void EndPart(FieldTracker& tracker)
{
    tracker.part[PartSlot(tracker.colons)][tracker.partLength] = '\0';
}

// Bytes of the first field, followed once more in parts between its colons.
void FeedColons(FieldTracker& tracker, const char* from, const char* to)
{
    for (;;) {
        const char* colon = Find(from, to, ':');
        char* part = tracker.part[PartSlot(tracker.colons)];
        tracker.partLength = zembrik::AddToBox(part, tracker.partLength, from, static_cast<std::size_t>(colon - from));
        if (colon == to)
            return;
        tracker.colons += 1;
        tracker.partLength = 0;
        from = colon + 1;
    }
}

// Adds bytes to the current field, as far as a box would hold them.
void Keep(FieldTracker& tracker, const char* from, const char* to)
{
    if (tracker.count == tracker.colonField)
        FeedColons(tracker, from, to);
    if (tracker.slot == 4)
        return;
    tracker.length = zembrik::AddToBox(tracker.text[tracker.slot], tracker.length, from,
                                       static_cast<std::size_t>(to - from));
}

void EndField(FieldTracker& tracker)
{
    tracker.text[tracker.slot][tracker.length] = '\0';
    if (tracker.headerRow)
        MatchNames(tracker);
}

void NextField(FieldTracker& tracker)
{
    EndField(tracker);
    ++tracker.count;
    tracker.length = 0;
    tracker.slot = ChosenSlot(tracker, tracker.count);
}

// RFC 4180: a field that begins with '"' is quoted up to the next lone '"', and "" inside it
// stands for one '"'. Bytes after the closing quote, and quotes that do not begin a field, are
// kept as they are, as lenient readers of spreadsheet files keep them. A table of tabs is read
// the same way with a tab for the comma, as spreadsheets write one.
void FeedCommas(CommaTracker& tracker, const char* from, const char* to)
{
    FieldTracker& fields = tracker.fields;
    while (from != to) {
        switch (tracker.state) {
        case CommaState::FieldStart:
            if (*from == '"') {
                tracker.state = CommaState::Quoted;
                ++from;
            } else {
                tracker.state = CommaState::Plain;
            }
            break;
        case CommaState::Plain: {
            const char* comma = Find(from, to, tracker.separator);
            Keep(fields, from, comma);
            if (comma == to)
                return;
            NextField(fields);
            tracker.state = CommaState::FieldStart;
            from = comma + 1;
            break;
        }
        case CommaState::Quoted: {
            const char* quote = Find(from, to, '"');
            Keep(fields, from, quote);
            if (quote == to)
                return;
            tracker.state = CommaState::QuoteSeen;
            from = quote + 1;
            break;
        }
        case CommaState::QuoteSeen:
            if (*from == '"') {
                Keep(fields, from, from + 1);
                tracker.state = CommaState::Quoted;
                ++from;
            } else {
                tracker.state = CommaState::Plain;
            }
            break;
        }
    }
}

// Tabs and spaces are cut by arithmetic, with no test on the bytes (for tabs, a branch on each
// byte took as much CPU time in zembrik-cli, bench preset, over 5,000,000 generated lines as CSV
// and as TSV: 1.00 and 0.99 times). Every byte is stored, the separators as NULs that end the
// field before them; a field past the 254th byte overwrites its last kept place, which the final
// NUL then takes.

void FeedTabs(FieldTracker& tracker, const char* from, const char* to)
{
    if (tracker.count == 1)
        FeedColons(tracker, from, Find(from, to, '\t'));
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
    tracker.slot = Slot(count);
}

void FeedSpaces(SpaceTracker& tracker, const char* from, const char* to)
{
    FieldTracker& fields = tracker.fields;
    // The first field's bytes in this piece: after the spaces that lead the line, up to a space.
    if (fields.count == 0 || (fields.count == 1 && !tracker.betweenFields)) {
        const char* first = fields.count == 0 ? SkipSpaces(from, to) : from;
        FeedColons(fields, first, Find(first, to, ' '));
    }
    std::uint64_t count = fields.count;
    std::size_t length = fields.length;
    bool between = tracker.betweenFields;
    for (; from != to; ++from) {
        char c = *from;
        bool space = c == ' ';
        bool starts = between & !space;
        count += starts;
        length = starts ? 0 : length;
        fields.text[Slot(count)][length] = space ? '\0' : c;
        length += !space & (length < FIELD_TEXT_LIMIT);
        between = space;
    }
    fields.count = count;
    fields.length = length;
    fields.slot = Slot(count);
    tracker.betweenFields = between;
}

// The spaced columns of a table, field by field, so that its fields may be chosen and a header
// row's names matched.
void FeedTableSpaces(SpaceTracker& tracker, const char* from, const char* to)
{
    FieldTracker& fields = tracker.fields;
    while (from != to) {
        if (tracker.betweenFields) {
            from = SkipSpaces(from, to);
            if (from == to)
                return;
            ++fields.count;
            fields.length = 0;
            fields.slot = ChosenSlot(fields, fields.count);
            tracker.betweenFields = false;
        }
        const char* space = Find(from, to, ' ');
        Keep(fields, from, space);
        if (space == to)
            return;
        EndField(fields);
        tracker.betweenFields = true;
        from = space;
    }
}

// Every line comes out here, however it was cut (but a table's row cut from masks, never blank
// nor of one field, whose texts its cutter writes in place): numbered, without fields when blank,
// and a line of one field with exactly two colons read as the three parts between them, hours,
// minutes and seconds as a spreadsheet writes a duration (1:00:00.7).
void GiveOut(LineSplitter& splitter, LineFields& line, bool blank, std::uint64_t count, const char* const text[3],
             std::uint64_t colons, const char* const part[3])
{
    line.number = ++splitter.lineNumber;
    line.blank = blank;
    bool clock = count == 1 && colons == 2;
    line.count = blank ? 0 : clock ? 3 : count;
    for (int i = 0; i < 3; ++i)
        line.text[i] = clock ? part[i] : text[i];
}

void BeginLine(LineSplitter& splitter)
{
    splitter.lineOpen = true;
    splitter.sawComma = false;
    splitter.sawTab = false;
    splitter.blank = true;
    splitter.begun = false;
    splitter.quoteFirst = false;
    StartTracker(splitter.commas.fields, 1);
    splitter.commas.state = CommaState::FieldStart;
    StartTracker(splitter.tabs, 1);
    StartTracker(splitter.spaces.fields, 0);
    splitter.spaces.betweenFields = true;
    if (splitter.separator != TableSeparator::EachLine) {
        StartTracker(splitter.quotedTabs.fields, 1);
        splitter.quotedTabs.state = CommaState::FieldStart;
    }
}

void SeeSeparators(LineSplitter& splitter, const char* from, std::size_t length)
{
    if (!splitter.sawComma && std::memchr(from, ',', length))
        splitter.sawComma = true;
    if (!splitter.sawTab && std::memchr(from, '\t', length))
        splitter.sawTab = true;
}

// A piece of the line in progress, which may go on in later blocks: followed every way that the
// bytes so far leave open.
void FeedLine(LineSplitter& splitter, const char* from, const char* to)
{
    std::size_t length = static_cast<std::size_t>(to - from);
    if (!splitter.begun && length != 0) {
        splitter.begun = true;
        splitter.quoteFirst = *from == '"';
    }
    if (splitter.blank)
        splitter.blank = OnlySpacesAndTabs(from, to);
    switch (splitter.separator) {
    case TableSeparator::EachLine:
        break;
    case TableSeparator::FirstRow:
        SeeSeparators(splitter, from, length);
        FeedCommas(splitter.commas, from, to);
        FeedCommas(splitter.quotedTabs, from, to);
        FeedTableSpaces(splitter.spaces, from, to);
        return;
    case TableSeparator::Comma:
        FeedCommas(splitter.commas, from, to);
        return;
    case TableSeparator::Tab:
        FeedCommas(splitter.quotedTabs, from, to);
        return;
    case TableSeparator::Spaces:
        FeedTableSpaces(splitter.spaces, from, to);
        // The one quoted field of a line, read as CSV reads it, as a line on its own is read.
        if (splitter.quoteFirst && splitter.choice.count == 0) {
            SeeSeparators(splitter, from, length);
            FeedCommas(splitter.commas, from, to);
        }
        return;
    }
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
    FieldTracker& fields = splitter.sawComma ? splitter.commas.fields
                           : splitter.sawTab ? splitter.tabs
                                             : splitter.spaces.fields;
    EndField(fields);
    // A line that begins with a quote and holds no comma or tab may be one quoted field as a
    // spreadsheet writes it ("1:00:00.7"): its colons are looked for in it as CSV reads it.
    FieldTracker& lone = splitter.quoteFirst && !splitter.sawComma && !splitter.sawTab ? splitter.commas.fields : fields;
    EndPart(lone);
    const char* text[3] = {fields.text[1], fields.text[2], fields.text[3]};
    const char* part[3] = {lone.part[0], lone.part[1], lone.part[2]};
    GiveOut(splitter, line, !splitter.sawComma && splitter.blank, fields.count, text, lone.colons, part);
}

// The tracker of a table's rows, once its separator is known.
FieldTracker& RowTracker(LineSplitter& splitter, TableSeparator separator)
{
    return separator == TableSeparator::Comma ? splitter.commas.fields
           : separator == TableSeparator::Tab ? splitter.quotedTabs.fields
                                               : splitter.spaces.fields;
}

// The separator of the first row, from what it holds: a comma, else a tab, else spaces.
TableSeparator FirstRowSeparator(const LineSplitter& splitter)
{
    return splitter.sawComma ? TableSeparator::Comma : splitter.sawTab ? TableSeparator::Tab : TableSeparator::Spaces;
}

// The row in progress is inside a quoted field: a line end there is one of the field's bytes.
bool QuoteOpen(const LineSplitter& splitter)
{
    switch (splitter.separator) {
    case TableSeparator::FirstRow:
        // Before any comma or tab both trackers stand alike.
        return (splitter.sawTab && !splitter.sawComma ? splitter.quotedTabs.state : splitter.commas.state) ==
               CommaState::Quoted;
    case TableSeparator::Comma:
        return splitter.commas.state == CommaState::Quoted;
    case TableSeparator::Tab:
        return splitter.quotedTabs.state == CommaState::Quoted;
    default:
        return false;
    }
}

// The trackers of a table's rows after its first: the fields chosen, with the names of a header
// row now numbers, and the short-line cutter where a row's own three fields are taken.
ZEMBRIK_RARE void ChooseRowFields(LineSplitter& splitter)
{
    const FieldChoice* choice = splitter.choice.count != 0 ? &splitter.choice : nullptr;
    std::uint64_t colonField = splitter.choice.count == 1 ? splitter.choice.number[0]
                               : splitter.choice.count == 3 ? NO_FIELD
                                                           : 1;
    for (FieldTracker* tracker : {&splitter.commas.fields, &splitter.quotedTabs.fields, &splitter.spaces.fields}) {
        tracker->choice = choice;
        tracker->headerRow = false;
        tracker->colonField = colonField;
    }
    if (splitter.separator == TableSeparator::Spaces) {
        // The comma tracker serves a spaced table only for a line of one quoted field.
        splitter.commas.fields.choice = nullptr;
        splitter.commas.fields.colonField = 1;
    }
    splitter.shortLines = splitter.separator == TableSeparator::Spaces && !choice;
#ifdef ZEMBRIK_SSE2_BYTES
    // A field in the H:M:S form is cut at its colons, which only the trackers follow.
    splitter.shortRows = splitter.separator != TableSeparator::Spaces && splitter.choice.count != 1;
    for (std::size_t i = 0; i < 3; ++i)
        splitter.rowTaken[i] = splitter.choice.count == 3 ? splitter.choice.number[i] : i + 1;
    splitter.rowTakenLast = std::max({splitter.rowTaken[0], splitter.rowTaken[1], splitter.rowTaken[2]});
#endif
}

// A header row's names become the numbers of the fields that bear them; the first name that no
// field bears is kept to be reported.
void ResolveNames(LineSplitter& splitter, const FieldTracker& fields)
{
    FieldChoice& choice = splitter.choice;
    for (std::size_t i = choice.count; i-- > 0;) {
        if (choice.number[i] == 0) {
            choice.number[i] = fields.named[i];
            if (fields.named[i] == 0)
                splitter.missingName = i + 1;
        }
    }
}

// A table's row comes out here: its chosen fields, or count 0 and the fault where it has none.
void FinishRow(LineSplitter& splitter, LineFields& line)
{
    splitter.lineOpen = false;
    TableSeparator separator = splitter.separator;
    if (separator == TableSeparator::FirstRow)
        separator = FirstRowSeparator(splitter);
    FieldTracker& fields = RowTracker(splitter, separator);
    bool quoteOpen = QuoteOpen(splitter);
    EndField(fields);
    const FieldChoice& choice = splitter.choice;
    bool lone = choice.count == 0 && separator == TableSeparator::Spaces && splitter.quoteFirst &&
                !splitter.sawComma && !splitter.sawTab;
    FieldTracker& colonFields = lone ? splitter.commas.fields : fields;
    EndPart(colonFields);
    const char* text[3] = {fields.text[1], fields.text[2], fields.text[3]};
    const char* part[3] = {colonFields.part[0], colonFields.part[1], colonFields.part[2]};
    bool blank = splitter.blank;
    std::uint64_t count = fields.count;
    splitter.rowFields = count;
    splitter.rowColons = colonFields.colons;
    splitter.fault = RowFault::None;
    if (blank) {
    } else if (quoteOpen) {
        splitter.fault = RowFault::UnclosedQuote;
        count = 0;
    } else if (choice.count == 3) {
        for (std::size_t i = 0; i < 3 && splitter.fault == RowFault::None; ++i) {
            if (choice.number[i] > count) {
                splitter.fault = RowFault::MissingField;
                splitter.faultChoice = i;
            }
        }
        count = splitter.fault == RowFault::None ? 3 : 0;
        // A field chosen twice (--fields=2,2,3) went to the slot of its first place alone.
        for (std::size_t i = 1; i < 3; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (choice.number[j] == choice.number[i]) {
                    text[i] = text[j];
                    break;
                }
            }
        }
    } else if (choice.count == 1) {
        if (choice.number[0] > count) {
            splitter.fault = RowFault::MissingField;
            splitter.faultChoice = 0;
            count = 0;
        } else if (colonFields.colons != 2) {
            splitter.fault = RowFault::Colons;
            count = 0;
        } else {
            count = 1;   // read as H:M:S below
        }
    }
    GiveOut(splitter, line, blank, count, text, colonFields.colons, part);
    splitter.lineNumber += splitter.rowLineFeeds;
    splitter.rowLineFeeds = 0;
    if (splitter.separator == TableSeparator::FirstRow) {
        if (splitter.headerPending && fields.headerRow)
            ResolveNames(splitter, fields);
        splitter.headerPending = false;
        splitter.separator = separator;
        ChooseRowFields(splitter);
    }
}

// The masks of a window's bytes: bit i set where byte i is a line feed, a space, a comma or a
// tab; spaces and line feeds become NULs.
struct WindowMasks {
    std::uint64_t lineFeeds, spaces, others;
};

// The window's bytes from the splitter's next one.
void CopyWindow(LineSplitter& splitter)
{
    std::size_t left = static_cast<std::size_t>(splitter.end - splitter.next);
    if (left >= WINDOW_SIZE) {
        std::memcpy(splitter.window, splitter.next, WINDOW_SIZE);
    } else {
        // The block's last bytes: NULs after them are no line feed and no separator.
        std::memset(splitter.window, 0, WINDOW_SIZE);
        std::memcpy(splitter.window, splitter.next, left);
    }
    splitter.windowStart = splitter.next;
}

#ifdef ZEMBRIK_SSE2_BYTES
WindowMasks ClassifyWindow(char* window)
{
    WindowMasks masks = {0, 0, 0};
    for (std::size_t i = 0; i < WINDOW_SIZE; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + i));
        __m128i lineFeed = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
        __m128i space = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
        __m128i other = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')),
                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
        auto bits = [&](__m128i equal) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(equal))} << i;
        };
        masks.lineFeeds |= bits(lineFeed);
        masks.spaces |= bits(space);
        masks.others |= bits(other);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(window + i),
                         _mm_andnot_si128(_mm_or_si128(lineFeed, space), bytes));
    }
    return masks;
}

// The window's commas and quotes, looked for only once a line of it holds a comma.
void ClassifyCommas(LineSplitter& splitter)
{
    std::uint64_t commas = 0, quotes = 0;
    for (std::size_t i = 0; i < WINDOW_SIZE; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(splitter.window + i));
        commas |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))))} << i;
        quotes |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))))} << i;
    }
    splitter.commaBytes = commas;
    splitter.quoteBytes = quotes;
    splitter.commasKnown = true;
}

// Masks of 64 bytes of a table of commas or tabs: its line feeds, its separators and its quotes,
// and in a table of tabs its spaces, which with the tabs tell a blank row.
struct RowMasks {
    std::uint64_t lineFeeds, separators, quotes, spaces;
};

template <bool TABS>
RowMasks ClassifyRowBytes(const char* bytes)
{
    RowMasks masks = {0, 0, 0, 0};
    for (std::size_t i = 0; i < WINDOW_SIZE; i += 16) {
        __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        auto bits = [&](char c) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_set1_epi8(c))))} << i;
        };
        masks.lineFeeds |= bits('\n');
        masks.separators |= bits(TABS ? '\t' : ',');
        masks.quotes |= bits('"');
        if (TABS)
            masks.spaces |= bits(' ');
    }
    return masks;
}

template <bool TABS>
void ClassifyRowWindow(LineSplitter& splitter)
{
    RowMasks masks = ClassifyRowBytes<TABS>(splitter.window);
    // The last byte is left to the next window, so that it can stand as the empty text.
    splitter.window[WINDOW_SIZE - 1] = '\0';
    splitter.lineFeeds = masks.lineFeeds & ~(std::uint64_t{1} << (WINDOW_SIZE - 1));
    splitter.otherSeparators = masks.separators;
    splitter.quoteBytes = masks.quotes;
    splitter.spaceBytes = masks.spaces;
}

void LoadRowWindow(LineSplitter& splitter)
{
    CopyWindow(splitter);
    if (splitter.separator == TableSeparator::Tab)
        ClassifyRowWindow<true>(splitter);
    else
        ClassifyRowWindow<false>(splitter);
}
#else
// 0x80 in each byte of word that equals c, exactly: no byte's sum carries into the next.
std::uint64_t EqualBytes(std::uint64_t word, char c)
{
    constexpr std::uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7F;
    std::uint64_t x = word ^ (0x0101010101010101 * static_cast<unsigned char>(c));
    return ~(((x & LOW_SEVEN) + LOW_SEVEN) | x) & ~LOW_SEVEN;
}

// One bit per byte from the flags of EqualBytes: byte k's flag, times the constant, lands at
// bit 56 + k, and no two products meet.
std::uint64_t GatherFlags(std::uint64_t flags)
{
    return (flags >> 7) * 0x0102040810204080 >> 56;
}

// Eight bytes a step in a 64-bit word, where no vector unit is sure to be there (32-bit x86,
// WebAssembly). The word is put together from its bytes, byte 0 lowest, whatever the machine's
// byte order.
WindowMasks ClassifyWindow(char* window)
{
    WindowMasks masks = {0, 0, 0};
    for (std::size_t i = 0; i < WINDOW_SIZE; i += 8) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < 8; ++k)
            word |= std::uint64_t{static_cast<unsigned char>(window[i + k])} << 8 * k;
        std::uint64_t lineFeed = EqualBytes(word, '\n');
        std::uint64_t space = EqualBytes(word, ' ');
        std::uint64_t other = EqualBytes(word, ',') | EqualBytes(word, '\t');
        masks.lineFeeds |= GatherFlags(lineFeed) << i;
        masks.spaces |= GatherFlags(space) << i;
        masks.others |= GatherFlags(other) << i;
        word &= ~(((lineFeed | space) >> 7) * 0xFF);
        for (std::size_t k = 0; k < 8; ++k)
            window[i + k] = static_cast<char>(word >> 8 * k);
    }
    return masks;
}
#endif

void LoadWindow(LineSplitter& splitter)
{
    CopyWindow(splitter);
    WindowMasks masks = ClassifyWindow(splitter.window);
    // The last byte is left to the next window, so that it can stand as the empty text.
    splitter.window[WINDOW_SIZE - 1] = '\0';
    splitter.lineFeeds = masks.lineFeeds & ~(std::uint64_t{1} << (WINDOW_SIZE - 1));
    splitter.spaceBytes = masks.spaces;
    splitter.otherSeparators = masks.others;
    splitter.commasKnown = false;
}

#ifdef ZEMBRIK_SSE2_BYTES
// A CSV line of three fields, each plain or quoted whole ("0.7"), with no space, tab or other
// quote, as a spreadsheet exports a table: its fields lie between its two commas, a quoted one
// less its quotes, of which the closing one becomes its text's NUL. Any other line is left to
// the trackers: to the comma's rules, such a line's fields are these texts. Only for lines on
// their own (a table's separator is its first row's), and only where the window is classified
// in vectors: the portable build serves the WebAssembly page, whose size has a budget, and the
// trackers give the same fields.
ZEMBRIK_IN_PLACE bool CutShortCommaLine(LineSplitter& splitter, LineFields& line, std::size_t start,
                                        std::size_t to, std::size_t lineFeed, std::uint64_t inLine)
{
    if (!splitter.commasKnown)
        ClassifyCommas(splitter);
    std::uint64_t commas = splitter.commaBytes & inLine;
    std::uint64_t second = commas & (commas - 1);
    // Two commas exactly, and no space or tab.
    if (((splitter.spaceBytes | splitter.otherSeparators) & ~commas & inLine) != 0 || second == 0 ||
        (second & (second - 1)) != 0)
        return false;
    auto firstComma = static_cast<std::size_t>(std::countr_zero(commas));
    auto secondComma = static_cast<std::size_t>(std::countr_zero(second));
    const char* text[3] = {splitter.window + start, splitter.window + firstComma + 1, splitter.window + secondComma + 1};
    if (std::uint64_t quotes = splitter.quoteBytes & inLine; quotes != 0) {
        // The quotes in order: one that lies in a field must be its first byte, and the next one
        // its last, after which the field holds no other.
        const std::size_t until[3] = {firstComma, secondComma, to};
        for (int i = 0; i < 3 && quotes != 0; ++i) {
            auto open = static_cast<std::size_t>(std::countr_zero(quotes));
            if (open >= until[i])
                continue;
            quotes &= quotes - 1;
            if (splitter.window + open != text[i] || quotes == 0 ||
                static_cast<std::size_t>(std::countr_zero(quotes)) != until[i] - 1)
                return false;
            quotes &= quotes - 1;
            ++text[i];
            splitter.window[until[i] - 1] = '\0';
        }
    }
    splitter.window[firstComma] = '\0';
    splitter.window[secondComma] = '\0';
    splitter.window[to] = '\0';   // a CR before the line feed
    splitter.next = splitter.windowStart + lineFeed + 1;
    GiveOut(splitter, line, false, 3, text, 0, text);
    return true;
}

// Bit i: an odd count of quotes up to bit i, so that an opening quote and the bytes after it are
// inside the quotes and the closing quote is not.
std::uint64_t QuoteParity(std::uint64_t quotes)
{
    // At most two, as a row with one field quoted whole has: the bits from the first up to the
    // second, or from the one on, in four steps where the general way takes twelve.
    const std::uint64_t first = quotes & (0 - quotes);
    const std::uint64_t second = quotes ^ first;
    if ((second & (second - 1)) == 0)
        return second - first;
    for (int shift = 1; shift < 64; shift *= 2)
        quotes ^= quotes << shift;
    return quotes;
}

// A row that CutShortRow or CutLongRow cut comes out here, after its line feed: a row cut from
// masks is never blank, and has no fault.
ZEMBRIK_IN_PLACE void GiveOutCutRow(LineSplitter& splitter, LineFields& line, const char* next, bool carriageReturn,
                                    std::uint64_t fields, bool chosen, std::uint64_t quotedLineFeeds)
{
    splitter.next = next;
    splitter.lineEnd = static_cast<std::uint8_t>(1 + carriageReturn);
    splitter.rowFields = fields;
    splitter.rowColons = 0;
    splitter.fault = RowFault::None;
    line.number = ++splitter.lineNumber;
    splitter.lineNumber += quotedLineFeeds;
    line.blank = false;
    line.count = chosen ? 3 : fields;
}

// Whether each quote of a row's 64 bytes lies as in a field quoted whole: one that opens (inside,
// the quotes' parity) at a field's first byte, one that closes at its last. separators: those
// outside the quotes; first and to: the row's first byte and the byte after its last.
bool QuotesWhole(std::uint64_t quotes, std::uint64_t inside, std::uint64_t separators, std::size_t first,
                 std::size_t to)
{
    const std::uint64_t fieldFirsts = separators << 1 | std::uint64_t{1} << first;
    const std::uint64_t fieldLasts = separators >> 1 | std::uint64_t{1} << (to - 1);
    return (quotes & inside & ~fieldFirsts) == 0 && (quotes & ~inside & ~fieldLasts) == 0;
}

// Field k of a row of 64 bytes lies between bounds[k - 1] and bounds[k]: before, the byte before
// the row; the separators in order, kept up to the last field taken; and to, the row's end (room:
// WINDOW_SIZE + 1). Returns the row's count of fields.
ZEMBRIK_IN_PLACE std::uint64_t FieldBounds(std::uint64_t separators, std::uint64_t taken, std::size_t before,
                                           std::size_t to, std::size_t* bounds)
{
    bounds[0] = before;
    std::uint64_t count = 0;
    for (; separators != 0 && count < taken; separators &= separators - 1)
        bounds[++count] = static_cast<std::size_t>(std::countr_zero(separators));
    bounds[count + 1] = to;
    for (; separators != 0; separators &= separators - 1)
        ++count;
    return count + 1;
}

// A table's row whose line end lies beyond the window, as a wide spreadsheet's rows do, or past a
// line end inside quotes: cut by the rules of CutShortRow, its bytes looked at 64 at a time where
// they lie in the block, the quotes' parity carried from each 64 to the next, and its chosen
// fields' texts copied, as a box holds them, into the slots of the separator's tracker. Left to
// the trackers as CutShortRow leaves its rows, and so are a row that does not end in the block or
// within CUT_ROW_LIMIT bytes, a row whose line feed is the first byte of a 64 (its CR would lie in
// the 64 before), and a row whose chosen fields go past the 63rd.
template <bool TABS>
bool CutLongRow(LineSplitter& splitter, LineFields& line, const RowMasks* firstMasks)
{
    constexpr std::size_t MOST_BOUNDS = 64;
    const bool chosen = splitter.choice.count == 3;
    const std::uint64_t bounded = splitter.rowTakenLast;   // the separators whose places are kept
    const std::uint64_t needed = chosen ? bounded : 2;
    if (bounded >= MOST_BOUNDS)
        return false;
    const char* const start = splitter.next;
    // As in CutShortRow, with the separators' places from the row's first byte.
    std::size_t bounds[MOST_BOUNDS];
    bounds[0] = static_cast<std::size_t>(-1);
    std::uint64_t count = 0;
    std::uint64_t inside = 0;             // every bit: the quotes' parity at the last 64's end
    std::uint64_t fieldFirst = 1;         // bit 0: this 64's first byte begins a field
    std::uint64_t closedLast = 0;         // the last 64's last byte closed a quote
    bool solid = !TABS;                   // a byte that is not a tab or a space
    std::uint64_t quotedLineFeeds = 0;
    std::size_t at = 0;
    std::size_t lineFeed;
    std::size_t to;
    char padded[WINDOW_SIZE];
    const auto blockLeft = static_cast<std::size_t>(splitter.end - start);
    for (;; at += WINDOW_SIZE) {
        if (at >= blockLeft || at >= CUT_ROW_LIMIT)
            return false;
        const char* bytes = start + at;
        std::size_t left = blockLeft - at;
        if (left < WINDOW_SIZE) {
            std::memset(padded, 0, WINDOW_SIZE);
            std::memcpy(padded, bytes, left);
            bytes = padded;
        }
        const RowMasks masks = at == 0 && firstMasks ? *firstMasks : ClassifyRowBytes<TABS>(bytes);
        const std::uint64_t parity = masks.quotes != 0 ? QuoteParity(masks.quotes) ^ inside : inside;
        const std::uint64_t lineFeeds = masks.lineFeeds & ~parity;
        std::uint64_t inRow = ~std::uint64_t{0};
        std::uint64_t rowEnd = 0;         // the bit after the row's last byte
        if (lineFeeds != 0) {
            lineFeed = static_cast<std::size_t>(std::countr_zero(lineFeeds));
            if (lineFeed == 0)
                return false;
            to = lineFeed - (bytes[lineFeed - 1] == '\r');
            inRow = (std::uint64_t{1} << to) - 1;
            rowEnd = std::uint64_t{1} << to;
        }
        const std::uint64_t separators = masks.separators & ~parity & inRow;
        const std::uint64_t quotes = masks.quotes & inRow;
        const std::uint64_t closing = quotes & ~parity;
        if ((quotes & parity & ~(separators << 1 | fieldFirst)) != 0 || ((closing << 1) & ~(separators | rowEnd)) != 0 ||
            (closedLast & ~separators) != 0)
            return false;
        if (TABS)
            solid |= (inRow & ~(masks.separators | masks.spaces)) != 0;
        // The places of the separators that bound the chosen fields; the rest are counted.
        std::uint64_t rest = separators;
        for (; rest != 0 && count < bounded; rest &= rest - 1)
            bounds[++count] = at + static_cast<std::size_t>(std::countr_zero(rest));
        for (; rest != 0; rest &= rest - 1)
            ++count;
        for (std::uint64_t rest = masks.lineFeeds & parity & inRow; rest != 0; rest &= rest - 1)
            ++quotedLineFeeds;
        if (rowEnd != 0)
            break;
        inside = 0 - (parity >> 63);
        fieldFirst = separators >> 63;
        closedLast = closing >> 63;
    }
    const std::uint64_t fields = count + 1;
    if (count == 0 || !solid || fields < needed)
        return false;
    to += at;
    FieldTracker& tracker = RowTracker(splitter, splitter.separator);
    static const char NO_TEXT[] = "";
    const char** text = line.text;
    text[0] = text[1] = text[2] = NO_TEXT;
    const std::size_t taken = chosen || fields > 3 ? 3 : static_cast<std::size_t>(fields);
    for (std::size_t i = 0; i < taken; ++i) {
        std::uint64_t number = splitter.rowTaken[i];
        std::size_t first = bounds[number - 1] + 1;
        std::size_t last = number > count ? to : bounds[number];
        if (start[first] == '"') {
            ++first;
            --last;
        }
        std::size_t length = last - first < FIELD_TEXT_LIMIT ? last - first : FIELD_TEXT_LIMIT;
        char* slot = tracker.text[i + 1];
        // A field of a few bytes, as a duration's are, is copied with 16 of them where the block
        // holds that many: a copy of a fixed size costs less than a call that takes the length.
        if (length <= 16 && blockLeft - first >= 16)
            std::memcpy(slot, start + first, 16);
        else
            std::memcpy(slot, start + first, length);
        slot[length] = '\0';
        text[i] = slot;
    }
    GiveOutCutRow(splitter, line, start + at + lineFeed + 1, to != at + lineFeed, fields, chosen, quotedLineFeeds);
    return true;
}

// The row from the splitter's next byte; firstMasks, where not null, are those of its first 64.
bool CutLongRow(LineSplitter& splitter, LineFields& line, const RowMasks* firstMasks = nullptr)
{
    return splitter.separator == TableSeparator::Tab ? CutLongRow<true>(splitter, line, firstMasks)
                                                     : CutLongRow<false>(splitter, line, firstMasks);
}

// A table's row of commas or tabs, each field plain or quoted whole ("note 4, kept") as a
// spreadsheet writes one, that ends within the window: its fields lie between the separators
// outside quotes, and the chosen ones (the row's first three where none are chosen) end at NULs
// put in the window, a quoted one's at its closing quote. A row that a quote carries over its
// line end is CutLongRow's. Any other row is left to the trackers: a quote that does not open a
// field or close one just before the field's end (as in `5" screen` or a doubled ""), a row
// without a separator (a blank one among them), a row of only tabs and spaces, and a row that
// lacks a chosen field. To the comma's rules, the fields of every row cut here are these texts.
ZEMBRIK_IN_PLACE bool CutShortRow(LineSplitter& splitter, LineFields& line, std::size_t start, std::size_t to,
                                  std::size_t lineFeed, std::uint64_t inLine)
{
    std::uint64_t separators = splitter.otherSeparators & inLine;
    if (separators == 0 || (inLine & ~(separators | splitter.spaceBytes)) == 0)
        return false;
    const std::uint64_t quotes = splitter.quoteBytes & inLine;
    if (quotes != 0) {
        const std::uint64_t inside = QuoteParity(quotes);
        // A quote left open at the line end: the row goes on over it.
        if ((inside >> (to - 1) & 1) != 0)
            return CutLongRow(splitter, line);
        separators &= ~inside;
        if (!QuotesWhole(quotes, inside, separators, start, to))
            return false;
    }
    // The byte before a row at the window's first byte wraps, as + 1 wraps back.
    std::size_t bounds[WINDOW_SIZE + 1];
    const std::uint64_t fields = FieldBounds(separators, splitter.rowTakenLast, start - 1, to, bounds);
    const bool chosen = splitter.choice.count == 3;
    if (fields < (chosen ? splitter.rowTakenLast : 2))
        return false;   // a chosen field is missing, or the one field may be in the H:M:S form
    // A field that the row lacks is the NUL at the window's last byte, as for a spaced line. The
    // texts go straight to the line: copied there from an array of them, two stored apart were
    // loaded as one, which the processor waits for (a sixth of the time of a five-column table
    // under perf).
    const char** text = line.text;
    text[0] = text[1] = text[2] = splitter.window + WINDOW_SIZE - 1;
    const std::size_t taken = chosen || fields > 3 ? 3 : static_cast<std::size_t>(fields);
    for (std::size_t i = 0; i < taken; ++i) {
        std::uint64_t number = splitter.rowTaken[i];
        std::size_t first = bounds[number - 1] + 1;
        std::size_t last = bounds[number];
        // A quoted field's closing quote is its last byte.
        if ((quotes >> first & 1) != 0) {
            ++first;
            --last;
        }
        text[i] = splitter.window + first;
        splitter.window[last] = '\0';
    }
    splitter.window[to] = '\0';   // a CR before the line feed
    GiveOutCutRow(splitter, line, splitter.windowStart + lineFeed + 1, to != lineFeed, fields, chosen, 0);
    return true;
}
#endif

// A line of spaced columns that ends within the window is cut from its masks, without a loop over
// its bytes: its fields' first bytes are where a field byte follows a space, and each text ends at
// the NUL that took the place of the space after it, or at the line's end. False, with nothing
// done, for every other line, which the trackers follow: one that began in an earlier block or
// ends beyond the window, one with a tab or a comma (but a CSV line that CutShortCommaLine cuts),
// and one of a single field, whose colons only the trackers follow. A line that begins after the
// window's last line feed is cut from the next window, where LOAD allows one to be loaded.
template <bool TABLE, bool LOAD = true>
bool CutShortLine(LineSplitter& splitter, LineFields& line)
{
    if (splitter.lineOpen || (TABLE && !splitter.shortLines && !splitter.shortRows))
        return false;
    auto start = static_cast<std::size_t>(splitter.next - splitter.windowStart);
    std::uint64_t lineFeeds = 0;
    if (start < WINDOW_SIZE)
        lineFeeds = splitter.lineFeeds >> start << start;
    if (lineFeeds == 0) {
        if (!LOAD || splitter.next == splitter.end)
            return false;
#ifdef ZEMBRIK_SSE2_BYTES
        if (TABLE && splitter.shortRows)
            LoadRowWindow(splitter);
        else
#endif
            LoadWindow(splitter);
        start = 0;
        lineFeeds = splitter.lineFeeds;
        if (lineFeeds == 0) {
#ifdef ZEMBRIK_SSE2_BYTES
            if (TABLE && splitter.shortRows) {
                // The window holds the row's first 64 bytes, its last not looked at for a line feed.
                const bool lastIsLineFeed = splitter.end - splitter.next >= static_cast<std::ptrdiff_t>(WINDOW_SIZE) &&
                                            splitter.next[WINDOW_SIZE - 1] == '\n';
                const RowMasks first = {std::uint64_t{lastIsLineFeed} << (WINDOW_SIZE - 1), splitter.otherSeparators,
                                        splitter.quoteBytes, splitter.spaceBytes};
                return CutLongRow(splitter, line, &first);
            }
#endif
            return false;
        }
    }
    auto lineFeed = static_cast<std::size_t>(std::countr_zero(lineFeeds));
    std::size_t to = start + WithoutCarriageReturn(splitter.window + start, lineFeed - start);
    std::uint64_t inLine = (std::uint64_t{1} << to) - (std::uint64_t{1} << start);
#ifdef ZEMBRIK_SSE2_BYTES
    if (TABLE && splitter.shortRows)
        return CutShortRow(splitter, line, start, to, lineFeed, inLine);
#endif
    if ((splitter.otherSeparators & inLine) != 0) {
#ifdef ZEMBRIK_SSE2_BYTES
        if (!TABLE)
            return CutShortCommaLine(splitter, line, start, to, lineFeed, inLine);
#endif
        return false;
    }
    std::uint64_t fieldBytes = ~splitter.spaceBytes & inLine;
    std::uint64_t firsts = fieldBytes & ~(fieldBytes << 1);
    // The first three fields' first bytes. A field that the line lacks finds the bit added at
    // the window's last byte, which no line cut here reaches and which holds a NUL: its text is
    // empty, and it is not read.
    std::size_t first[3];
    for (int i = 0; i < 3; ++i) {
        first[i] = static_cast<std::size_t>(std::countr_zero(firsts | std::uint64_t{1} << (WINDOW_SIZE - 1)));
        firsts &= firsts - 1;
    }
    const char* text[3] = {splitter.window + first[0], splitter.window + first[1], splitter.window + first[2]};
    // A line that has a third field has the first two: the test of one place counts nearly every
    // line, which has three fields, and is mispredicted only where the count changes.
    std::uint64_t count = 3;
    if (first[2] == WINDOW_SIZE - 1)
        count = std::uint64_t{first[0] != WINDOW_SIZE - 1} + (first[1] != WINDOW_SIZE - 1);
    // Counted without std::popcount, which becomes a library call where the instruction set may
    // lack the instruction: on baseline x86-64, 21 instructions a line under callgrind.
    for (; firsts != 0; firsts &= firsts - 1)
        ++count;
    if (count == 1)
        return false;

    splitter.window[to] = '\0';   // a CR before the line feed
    splitter.next = splitter.windowStart + lineFeed + 1;
    if (TABLE)
        splitter.lineEnd = static_cast<std::uint8_t>(1 + (to != lineFeed));
    GiveOut(splitter, line, count == 0, count, text, 0, text);
    return true;
}

#ifdef ZEMBRIK_SSE2_BYTES
// The masks of the 64 bytes at bytes, into place k of the splitter's two.
void ClassifyChunk(LineSplitter& splitter, std::size_t k, const char* bytes)
{
    const RowMasks masks = splitter.separator == TableSeparator::Tab ? ClassifyRowBytes<true>(bytes)
                                                                     : ClassifyRowBytes<false>(bytes);
    splitter.chunkLineFeeds[k] = masks.lineFeeds;
    splitter.chunkSeparators[k] = masks.separators;
    splitter.chunkQuotes[k] = masks.quotes;
}

// What CutRowInPlace did with a row: it cut it (or CutLongRow did), left it to the trackers, or to
// the window's cutter.
enum class RowCut { Cut, Trackers, Window };

// A row of CutShortRow's kind, cut where it lies in the block: the masks of the 64 bytes from its
// first come from those of the two 64s that hold them, so that each byte of the block is looked
// at once, where the window was loaded again for nearly every row of a table as wide as a
// spreadsheet's (a five-column table took 1.65 x the time of its three columns alone that way, and
// 1.41 x this way). Nothing is written: each text ends at the byte after its field, which no number
// takes. A row whose line end lies beyond the 64 bytes, or beyond a quote left open, is
// CutLongRow's. CutShortLine, whose texts end at NULs in the window, takes every other row not cut
// here: one near the block's end, a blank one, one short of the chosen fields (with none chosen,
// of three), one whose quotes CutShortRow leaves to the trackers, and one with a field that the
// rule would read past, its first and last bytes spaces or control bytes (as an empty last
// field's line end is, or an empty field's tab).
ZEMBRIK_IN_PLACE RowCut CutRowInPlace(LineSplitter& splitter, LineFields& line)
{
    const char* const row = splitter.next;
    const auto left = static_cast<std::size_t>(splitter.end - row);
    // Beside two 64s that hold a row's first byte, more than 64 bytes are left.
    if (splitter.lineOpen || left <= WINDOW_SIZE)
        return RowCut::Window;
    // The row's place in the first 64: past them for a row before them or with no masks yet.
    std::size_t at = splitter.rowChunkLeft - left;
    if (at >= WINDOW_SIZE) {
        // In a table of wide rows, each is cut by CutLongRow from its own first byte, without the
        // masks of the 64s here, until one ends within its first 64. A row after a wide one lies
        // past the 64s that held that one's first byte.
        if (splitter.wideRows) {
            if (!CutLongRow(splitter, line))
                return RowCut::Trackers;
            splitter.wideRows = splitter.next - row > static_cast<std::ptrdiff_t>(WINDOW_SIZE);
            return RowCut::Cut;
        }
        if (at < 2 * WINDOW_SIZE && splitter.rowChunkLeft >= 3 * WINDOW_SIZE) {
            splitter.chunkLineFeeds[0] = splitter.chunkLineFeeds[1];
            splitter.chunkSeparators[0] = splitter.chunkSeparators[1];
            splitter.chunkQuotes[0] = splitter.chunkQuotes[1];
            splitter.rowChunkLeft -= WINDOW_SIZE;
            at -= WINDOW_SIZE;
        } else {
            if (left < 2 * WINDOW_SIZE)
                return RowCut::Window;
            ClassifyChunk(splitter, 0, row);
            splitter.rowChunkLeft = left;
            at = 0;
        }
        ClassifyChunk(splitter, 1, splitter.end - splitter.rowChunkLeft + WINDOW_SIZE);
    }
    // The 64 bytes from the row's first: the first 64's from it, then the second's (shifted in two
    // steps, as a shift by 64 is undefined).
    auto fromRow = [at](const std::uint64_t masks[2]) { return masks[0] >> at | masks[1] << 1 << (WINDOW_SIZE - 1 - at); };
    const std::uint64_t lineFeeds = fromRow(splitter.chunkLineFeeds);
    const std::uint64_t allSeparators = fromRow(splitter.chunkSeparators);
    const std::uint64_t allQuotes = fromRow(splitter.chunkQuotes);
    // A wider row, or one that a quote carries over its line end: a table of tabs has CutLongRow
    // look for its spaces too.
    const RowMasks first = {lineFeeds, allSeparators, allQuotes, 0};
    auto cutLong = [&] {
        return CutLongRow(splitter, line, splitter.separator == TableSeparator::Tab ? nullptr : &first) ? RowCut::Cut
                                                                                                        : RowCut::Trackers;
    };
    if (lineFeeds == 0) {
        splitter.wideRows = true;
        return cutLong();
    }
    const auto lineFeed = static_cast<std::size_t>(std::countr_zero(lineFeeds));
    const std::size_t to = WithoutCarriageReturn(row, lineFeed);
    const std::uint64_t inRow = (std::uint64_t{1} << to) - 1;
    std::uint64_t separators = allSeparators & inRow;
    if (separators == 0)
        return RowCut::Window;
    const std::uint64_t quotes = allQuotes & inRow;
    if (quotes != 0) {
        const std::uint64_t inside = QuoteParity(quotes);
        if ((inside >> (to - 1) & 1) != 0)
            return cutLong();
        separators &= ~inside;
        if (!QuotesWhole(quotes, inside, separators, 0, to))
            return RowCut::Window;
    }
    std::size_t bounds[WINDOW_SIZE + 1];
    const std::uint64_t fields = FieldBounds(separators, splitter.rowTakenLast, static_cast<std::size_t>(-1), to, bounds);
    if (fields < splitter.rowTakenLast)
        return RowCut::Window;
    const char** text = line.text;
    for (std::size_t i = 0; i < 3; ++i) {
        std::uint64_t number = splitter.rowTaken[i];
        std::size_t first = bounds[number - 1] + 1;
        std::size_t last = bounds[number];
        if ((quotes >> first & 1) != 0) {
            ++first;
            --last;
        }
        if (static_cast<unsigned char>(row[first]) <= ' ' &&
            (last == first || static_cast<unsigned char>(row[last - 1]) <= ' '))
            return RowCut::Window;
        text[i] = row + first;
    }
    GiveOutCutRow(splitter, line, row + lineFeed + 1, to != lineFeed, fields, splitter.choice.count == 3, 0);
    return RowCut::Cut;
}
#endif

void FeedHeldCarriageReturn(LineSplitter& splitter)
{
    static const char CARRIAGE_RETURN[] = "\r";
    if (splitter.pendingCarriageReturn)
        FeedLine(splitter, CARRIAGE_RETURN, CARRIAGE_RETURN + 1);
    splitter.pendingCarriageReturn = false;
}

// Bytes that began like a byte order mark and turned out not to be one are the first line's.
void GiveBackByteOrderMark(LineSplitter& splitter)
{
    if (splitter.byteOrderMarkSeen > 0) {
        BeginLine(splitter);
        FeedLine(splitter, BYTE_ORDER_MARK, BYTE_ORDER_MARK + splitter.byteOrderMarkSeen);
    }
    splitter.byteOrderMarkSeen = -1;
}

void SkipByteOrderMark(LineSplitter& splitter)
{
    while (splitter.byteOrderMarkSeen >= 0 && splitter.next != splitter.end) {
        if (*splitter.next != BYTE_ORDER_MARK[splitter.byteOrderMarkSeen]) {
            GiveBackByteOrderMark(splitter);
            return;
        }
        ++splitter.next;
        if (++splitter.byteOrderMarkSeen == 3)
            splitter.byteOrderMarkSeen = -1;
    }
    if (splitter.ended)
        GiveBackByteOrderMark(splitter);
}

}   // namespace

ZEMBRIK_RARE void StartInput(LineSplitter& splitter)
{
    splitter.next = nullptr;
    splitter.end = nullptr;
    splitter.lineNumber = 0;
    splitter.lineOpen = false;
    splitter.ended = false;
    splitter.pendingCarriageReturn = false;
    splitter.byteOrderMarkSeen = 0;
    splitter.windowStart = nullptr;
    splitter.lineFeeds = 0;
    splitter.rowChunkLeft = 0;
    splitter.wideRows = false;
    splitter.separator = TableSeparator::EachLine;
    splitter.header = false;
    splitter.shortLines = true;
    splitter.shortRows = false;
    splitter.rowTaken[0] = splitter.rowTaken[1] = splitter.rowTaken[2] = splitter.rowTakenLast = 0;
    splitter.choice = {};
    splitter.commas.separator = ',';
    splitter.quotedTabs.separator = '\t';
    for (FieldTracker* tracker : {&splitter.commas.fields, &splitter.tabs, &splitter.spaces.fields,
                                  &splitter.quotedTabs.fields}) {
        tracker->choice = nullptr;
        tracker->headerRow = false;
        tracker->colonField = 1;
        tracker->list = nullptr;
    }
    splitter.rowLineFeeds = 0;
    splitter.lineEnd = 0;
    splitter.rowFields = 0;
    splitter.rowColons = 0;
    splitter.fault = RowFault::None;
    splitter.faultChoice = 0;
    splitter.headerPending = false;
    splitter.missingName = 0;
}

ZEMBRIK_RARE void StartTable(LineSplitter& splitter, const FieldChoice& choice, bool header)
{
    StartInput(splitter);
    splitter.separator = TableSeparator::FirstRow;
    splitter.header = header;
    splitter.headerPending = header;
    splitter.shortLines = false;
    splitter.choice = choice;
    bool named = false;
    for (std::size_t i = 0; i < choice.count; ++i)
        named |= choice.number[i] == 0;
    // The first row is followed every way, as its separator is not yet known.
    for (FieldTracker* tracker : {&splitter.commas.fields, &splitter.quotedTabs.fields, &splitter.spaces.fields}) {
        tracker->choice = choice.count != 0 ? &splitter.choice : nullptr;
        tracker->headerRow = header && named;
        tracker->colonField = tracker->headerRow || choice.count == 3 ? NO_FIELD
                              : choice.count == 1                     ? choice.number[0]
                                                                      : 1;
        for (std::uint64_t& field : tracker->named)
            field = 0;
    }
}

ZEMBRIK_RARE void StartInputAfterLineEnd(LineSplitter& splitter)
{
    StartInput(splitter);
    splitter.byteOrderMarkSeen = -1;
}

ZEMBRIK_RARE void StartTableAfterRow(LineSplitter& splitter, const LineSplitter& table, std::uint64_t lineNumber)
{
    StartInputAfterLineEnd(splitter);
    splitter.lineNumber = lineNumber;
    splitter.separator = table.separator;
    splitter.header = table.header;
    splitter.choice = table.choice;
    ChooseRowFields(splitter);
}

void GiveInput(LineSplitter& splitter, const char* block, std::size_t length)
{
    splitter.next = block;
    splitter.end = block + length;
    splitter.windowStart = block;
    splitter.lineFeeds = 0;
    splitter.rowChunkLeft = 0;
}

void EndInput(LineSplitter& splitter)
{
    splitter.ended = true;
}

namespace {

// NextLine and NextRow: lines on their own, or a table's rows, each a function of its own, so that
// each has the one caller that it has in a program, into which the compiler puts it: a loop of
// lines that called the one function that a loop of rows called too took 441 instructions a line
// under callgrind over the first 200,000 lines of the bench's file, and takes 412 this way, as
// before tables.
template <bool TABLE>
bool TakeLine(LineSplitter& splitter, LineFields& line)
{
    if (splitter.byteOrderMarkSeen >= 0)
        SkipByteOrderMark(splitter);
    // Apart, a table's rows are cut from the window by NextCutRow alone, in its caller's loop.
    if ((!TABLE || !SHORT_ROWS_APART) && CutShortLine<TABLE>(splitter, line))
        return true;
    for (;;) {
        std::size_t left = static_cast<std::size_t>(splitter.end - splitter.next);
        const char* lineFeed = left != 0 ? static_cast<const char*>(std::memchr(splitter.next, '\n', left)) : nullptr;
        if (!lineFeed) {
            if (left != 0) {
                // The line goes on into the next block. A CR at the block's end is held back: it
                // is dropped if the next block begins with the LF.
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
            splitter.lineEnd = 0;
            if (TABLE)
                FinishRow(splitter, line);
            else
                FinishLine(splitter, line);
            return true;
        }
        bool heldCarriageReturn = false;
        if (!splitter.lineOpen) {
            BeginLine(splitter);
        } else if (lineFeed == splitter.next && splitter.pendingCarriageReturn) {
            heldCarriageReturn = true;   // a CR held back is dropped when the LF follows it
            splitter.pendingCarriageReturn = false;
        }
        FeedHeldCarriageReturn(splitter);
        auto length = static_cast<std::size_t>(lineFeed - splitter.next);
        std::size_t kept = WithoutCarriageReturn(splitter.next, length);
        FeedLine(splitter, splitter.next, splitter.next + kept);
        if (TABLE && QuoteOpen(splitter)) {
            // A quoted field of a table goes on over the line end, which is its bytes.
            static const char LINE_END[] = "\r\n";
            FeedLine(splitter, heldCarriageReturn || kept != length ? LINE_END : LINE_END + 1, LINE_END + 2);
            ++splitter.rowLineFeeds;
            splitter.next = lineFeed + 1;
            continue;
        }
        splitter.lineEnd = static_cast<std::uint8_t>(1 + (heldCarriageReturn || kept != length));
        if (TABLE)
            FinishRow(splitter, line);
        else
            FinishLine(splitter, line);
        splitter.next = lineFeed + 1;
        return true;
    }
}

}   // namespace

bool NextLine(LineSplitter& splitter, LineFields& line)
{
    return TakeLine<false>(splitter, line);
}

std::size_t NextLines(LineSplitter& splitter, LineFields* lines, std::size_t most)
{
    if (!TakeLine<false>(splitter, lines[0]))
        return 0;
    std::size_t count = 1;
    while (count < most && CutShortLine<false, false>(splitter, lines[count]))
        ++count;
    return count;
}

bool NextRow(LineSplitter& splitter, LineFields& line)
{
    return TakeLine<true>(splitter, line);
}

bool NextCutRow(LineSplitter& splitter, LineFields& line)
{
#ifdef ZEMBRIK_SSE2_BYTES
    if (splitter.shortRows) {
        const RowCut cut = CutRowInPlace(splitter, line);
        if (cut != RowCut::Window)
            return cut == RowCut::Cut;
    }
#endif
    return CutShortLine<true>(splitter, line);
}

bool InLine(const LineSplitter& splitter)
{
    return splitter.lineOpen || splitter.byteOrderMarkSeen > 0;
}

std::size_t FirstRowFields(LineSplitter& splitter, const char* input, std::size_t length, char* out, std::size_t room)
{
    // The row is read twice: first for its separator, then as a header row whose fields are
    // listed by the tracker of that separator, the header's name of no length making it one.
    LineFields line;
    StartTable(splitter, FieldChoice{}, false);
    GiveInput(splitter, input, length);
    EndInput(splitter);
    NextRow(splitter, line);
    TableSeparator separator = splitter.separator;
    const FieldChoice named = {1, {0, 0, 0}, {"", nullptr, nullptr}, {0, 0, 0}};
    StartTable(splitter, named, true);
    FieldList list = {out, room, 0, 0};
    RowTracker(splitter, separator).list = &list;
    GiveInput(splitter, input, length);
    EndInput(splitter);
    NextRow(splitter, line);
    return list.length;
}
