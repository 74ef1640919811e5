// The real zembrik.exe used again and again and driven hard from another process: many starts and
// ends, a thousand calculations in one run with its resources measured, starts at the same
// moment, and hostile window messages. All counts are fixed; nothing here measures time.
#include <doctest/doctest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "conversion/duration_conversion.h"
#include "process_resources.h"
#include "shell/design.h"
#include "shell/pixels.h"
#include "shell/window_checks.h"

using namespace zembrik;

namespace {

struct Texts {
    std::string hours, minutes, seconds;
};

// Texts that change with every press, through the forms a user may type. Neighbouring presses
// use different rows, so that each press changes the line and the picture can show that it was
// handled.
Texts TextsForPress(int press)
{
    static const char* const forms[][3] = {
        { "%d", "0", "0" },              // whole hours
        { "0", "%d", "0.7" },            // a last millisecond that the rounding decides
        { "", "", "%d.25" },             // empty boxes count as 0
        { "-%d", "59", "59.5" },         // a negative total
        { "%de0", "1e1", "12abc" },      // exponents, and text after a number
        { "600", "0", "%d" },            // out of range
    };
    const int rows = sizeof forms / sizeof forms[0];
    const char* const* form = forms[press % rows];
    const int n = press / rows + 1;
    char texts[3][32];
    for (int i = 0; i < 3; ++i)
        std::snprintf(texts[i], sizeof texts[i], form[i], n);
    return { texts[0], texts[1], texts[2] };
}

std::string LineFor(const Texts& texts)
{
    return ::LineFor(texts.hours, texts.minutes, texts.seconds);
}

void SetTexts(HWND window, const Texts& texts)
{
    const std::string* boxes[] = { &texts.hours, &texts.minutes, &texts.seconds };
    for (int i = 0; i < 3; ++i)
        SendMessageTimeoutA(Control(window, i), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(boxes[i]->c_str()),
                            SMTO_NORMAL, INPUT_PATIENCE_MS, nullptr);
}

void PressCalculate(HWND window)
{
    SendMessageTimeoutA(Control(window, design::BUTTON_INDEX), BM_CLICK, 0, 0, SMTO_NORMAL, INPUT_PATIENCE_MS,
                        nullptr);
}

// The running processes of the program's executable, by its file name.
int ProcessesOfProgram()
{
    const std::string path = ExecutablePath();
    const std::string name = path.substr(path.find_last_of('\\') + 1);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    REQUIRE(snapshot != INVALID_HANDLE_VALUE);
    int count = 0;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        count += lstrcmpiA(entry.szExeFile, name.c_str()) == 0;
    CloseHandle(snapshot);
    return count;
}

}

TEST_CASE("100 cycles of start, typing, Calculate and close each end with exit code 0 and leave nothing behind")
{
    constexpr int CYCLES = 100;
    REQUIRE(TopLevelWindows(design::CLASS_NAME, 0).empty());
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        CAPTURE(cycle);
        const Texts texts = TextsForPress(cycle);
        const std::string line = LineFor(texts);
        REQUIRE(line != design::INITIAL_LINE);
        {
            Program program;
            HWND window = WaitForWindow(program.Id(), design::CLASS_NAME);
            REQUIRE(window != nullptr);
            REQUIRE(ProcessesOfProgram() == 1);   // the count sees the program while it runs
            // One box typed on the keyboard, in turn, the others set by WM_SETTEXT: typing all
            // three would make this test take a minute.
            SetTexts(window, texts);
            const std::string* typed[] = { &texts.hours, &texts.minutes, &texts.seconds };
            TypeInto(program, Control(window, cycle % 3), *typed[cycle % 3]);
            Click(Control(window, design::BUTTON_INDEX));
            std::string difference;
            REQUIRE_MESSAGE(WaitForClientPicture(window, line.c_str(), difference), difference);
            PostMessageA(window, WM_CLOSE, 0, 0);
            REQUIRE(program.ExitCode() == 0);
        }
        REQUIRE(TopLevelWindows(design::CLASS_NAME, 0).empty());
        REQUIRE(ProcessesOfProgram() == 0);
    }
}

namespace {

// The first presses bring the program's and the platform's lazily made state (caches, the heap's
// first blocks) into being; growth is counted from here.
constexpr int WARM_UP = 100;

struct SoakFigures {
    ProcessResources start, warm, end;
};

// Presses of Calculate, each with other texts, measuring before, after the warm-up and at the
// end. With checkLines every press must paint its own line.
SoakFigures PressAgainAndAgain(const Program& program, HWND window, int presses, bool checkLines)
{
    SoakFigures figures;
    figures.start = MeasureResources(program.Handle(), program.Id(), program.ThreadId());
    std::string previous = design::INITIAL_LINE;
    for (int press = 0; press < presses; ++press) {
        if (press == WARM_UP)
            figures.warm = MeasureResources(program.Handle(), program.Id(), program.ThreadId());
        const Texts texts = TextsForPress(press);
        SetTexts(window, texts);
        PressCalculate(window);
        if (checkLines) {
            const std::string line = LineFor(texts);
            REQUIRE_MESSAGE(line != previous, "press " << press << " would not change the line");
            previous = line;
            std::string difference;
            REQUIRE_MESSAGE(WaitForClientPicture(window, line.c_str(), difference), "press " << press << ": " << difference);
        }
    }
    figures.end = MeasureResources(program.Handle(), program.Id(), program.ThreadId());
    MESSAGE("start: " << Describe(figures.start) << "\nafter " << WARM_UP << " presses: " << Describe(figures.warm)
                      << "\nafter " << presses << " presses: " << Describe(figures.end));
    return figures;
}

}

TEST_CASE("1000 presses of Calculate with changing texts paint the right line each time and hold the resources flat")
{
    Program program;
    HWND window = WaitForWindow(program.Id(), design::CLASS_NAME);
    REQUIRE(window != nullptr);
    const SoakFigures figures = PressAgainAndAgain(program, window, 1000, true);
    // Each measurement must have found something: a signal that reads 0 could never grow.
    CHECK(figures.start.privateBytes > 0);
    CHECK(figures.start.windows >= 1 + static_cast<std::int64_t>(std::size(design::CONTROLS)));
    CHECK(figures.start.gdiObjects > 0);
    CHECK(GrowthBeyondBounds(figures.warm, figures.end) == "");
    CheckClosesWithZero(program, window);
}

TEST_CASE("the resource checks see a leak of each kind in a fixture that leaks on every press")
{
    struct Case {
        const char* leak;     // the fixture's command line
        const char* signal;   // the signal that must grow beyond its bound
    };
    static const Case cases[] = {
        { "memory", "committed private bytes" },
        { "windows", "windows" },
        { "gdi", "GDI objects" },
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.leak));
        Program leaker(c.leak, -1, ExecutablePath("ZEMBRIK_SOAK_LEAKER"));
        HWND window = WaitForWindow(leaker.Id(), "ZembrikSoakLeaker");
        REQUIRE(window != nullptr);
        // Fewer presses than the soak's thousand: 200 after the warm-up already add up beyond
        // each bound.
        const SoakFigures figures = PressAgainAndAgain(leaker, window, WARM_UP + 200, false);
        const std::string growth = GrowthBeyondBounds(figures.warm, figures.end);
        MESSAGE(growth);
        CHECK(growth.find(c.signal) != std::string::npos);
        CheckClosesWithZero(leaker, window);
    }
}

namespace {

// What a start shows once the guard has decided: its main window, or the refusal box.
struct Shown {
    HWND window = nullptr;
    HWND box = nullptr;
};

Shown ShownBy(const Program& program)
{
    Shown shown;
    for (HWND found : TopLevelWindows(design::CLASS_NAME, program.Id()))
        if (IsWindowVisible(found))
            shown.window = found;
    for (HWND found : TopLevelWindows("#32770", program.Id()))
        if (IsWindowVisible(found))
            shown.box = found;
    return shown;
}

// Waits until each program has shown its window or its box.
bool WaitForDecisions(Program* const* programs, Shown* shown, int count)
{
    return WaitUntil([&] {
        bool decided = true;
        for (int i = 0; i < count; ++i) {
            shown[i] = ShownBy(*programs[i]);
            decided = decided && (shown[i].window || shown[i].box);
        }
        return decided;
    });
}

}

TEST_CASE("of two copies started at the same moment exactly one shows its window and the other refuses")
{
    constexpr int TRIES = 50;
    int twoWindows = 0;
    for (int attempt = 0; attempt < TRIES; ++attempt) {
        CAPTURE(attempt);
        // Two CreateProcess calls back to back: each copy probes before the other has a window.
        Program first;
        Program second;
        Program* const programs[] = { &first, &second };
        Shown shown[2];
        REQUIRE(WaitForDecisions(programs, shown, 2));
        twoWindows += shown[0].window && shown[1].window;
        for (int i = 0; i < 2; ++i) {
            if (shown[i].window)
                CheckClosesWithZero(*programs[i], shown[i].window);
            else
                CheckRefusal(*programs[i]);
        }
    }
    MESSAGE(twoWindows << " of " << TRIES << " double starts showed two windows");
    CHECK(twoWindows == 0);
}

TEST_CASE("a refusal box left open does not keep a later start from running once the first copy has ended")
{
    Program first;
    HWND window = WaitForWindow(first.Id(), design::CLASS_NAME);
    REQUIRE(window != nullptr);
    Program refused;
    REQUIRE(WaitForWindow(refused.Id(), "#32770") != nullptr);
    CheckClosesWithZero(first, window);
    Program later;
    Program* const programs[] = { &later };
    Shown shown;
    REQUIRE(WaitForDecisions(programs, &shown, 1));
    REQUIRE(shown.window != nullptr);
    CheckClosesWithZero(later, shown.window);
    CheckRefusal(refused);
}

namespace {

// Posted messages are handled in order, so once a message posted last has had its effect, all
// before it have been handled too. The effect used is a box's text limit, which the program
// neither sets nor reads.
void WaitUntilPostedHandled(HWND window)
{
    static WPARAM mark = 1000;
    ++mark;
    HWND box = Control(window, 0);
    PostMessageA(box, EM_SETLIMITTEXT, mark, 0);
    REQUIRE(WaitUntil([&] {
        DWORD_PTR limit = 0;
        SendMessageTimeoutA(box, EM_GETLIMITTEXT, 0, 0, SMTO_NORMAL, INPUT_PATIENCE_MS, &limit);
        return limit == mark;
    }));
}

bool Responsive(HWND window)
{
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, PATIENCE_MS, nullptr) != 0;
}

enum class Delivery { Post, Send };

void Deliver(Delivery delivery, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (delivery == Delivery::Post)
        PostMessageA(window, message, wParam, lParam);
    else
        SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, INPUT_PATIENCE_MS, nullptr);
}

// WM_COMMAND with identifiers other than the Calculate button's, and (if asked) the button's
// among them, each with a spread of notification codes and control handles, over and over.
void CommandFlood(Delivery delivery, HWND window, bool withCalculate)
{
    static const WORD ids[] = { 0, 1, 2, 3, 5, 0x7FFF, 0xFFFF };
    static const WORD codes[] = { 0, 1, EN_SETFOCUS, EN_KILLFOCUS, EN_CHANGE, EN_UPDATE, EN_MAXTEXT, 0x8000, 0xFFFF };
    const LPARAM handles[] = { 0, reinterpret_cast<LPARAM>(Control(window, 0)),
                               reinterpret_cast<LPARAM>(Control(window, design::BUTTON_INDEX)), 0x12345678 };
    for (int round = 0; round < 8; ++round)
        for (WORD code : codes)
            for (LPARAM handle : handles) {
                for (WORD id : ids)
                    Deliver(delivery, window, WM_COMMAND, MAKEWPARAM(id, code), handle);
                if (withCalculate)
                    Deliver(delivery, window, WM_COMMAND, MAKEWPARAM(design::CONTROLS[design::BUTTON_INDEX].id, code),
                            handle);
            }
}

void OtherCommands(Delivery delivery, HWND window)
{
    CommandFlood(delivery, window, false);
}

void CommandsWithCalculate(Delivery delivery, HWND window)
{
    CommandFlood(delivery, window, true);
}

// WM_PAINT to the window and its controls, with and without a part of them invalid.
void PaintStorm(Delivery delivery, HWND window)
{
    HWND targets[1 + std::size(design::CONTROLS)] = { window };
    for (std::size_t i = 0; i < std::size(design::CONTROLS); ++i)
        targets[1 + i] = Control(window, static_cast<int>(i));
    for (int round = 0; round < 400; ++round)
        for (HWND target : targets) {
            if (round % 4 == 0)
                InvalidateRect(target, nullptr, round % 8 == 0);
            Deliver(delivery, target, WM_PAINT, 0, 0);
        }
}

}

TEST_CASE("hostile window messages from another process leave the program responsive and right")
{
    Program program;
    HWND window = WaitForWindow(program.Id(), design::CLASS_NAME);
    REQUIRE(window != nullptr);

    // 64 KiB in each box, where the 255th byte would change the number: the boxes hold it all,
    // and the calculation reads the first 254 bytes.
    constexpr std::size_t HUGE_TEXT = 64 * 1024;
    const char digits[3][2] = { { '1', '2' }, { '3', '4' }, { '5', '6' } };
    std::string huge[3], cut[3];
    for (int i = 0; i < 3; ++i) {
        huge[i] = std::string(253, '0') + digits[i][0] + digits[i][1];
        huge[i].resize(HUGE_TEXT, 'x');
        cut[i] = huge[i].substr(0, TEXT_BUFFER_SIZE - 1);
        SendMessageTimeoutA(Control(window, i), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(huge[i].c_str()), SMTO_NORMAL,
                            INPUT_PATIENCE_MS, nullptr);
        CHECK(SendMessageA(Control(window, i), WM_GETTEXTLENGTH, 0, 0) == static_cast<LRESULT>(HUGE_TEXT));
    }
    const std::string cutLine = LineFor(cut[0], cut[1], cut[2]);
    REQUIRE(cutLine != LineFor(huge[0], huge[1], huge[2]));
    PressCalculate(window);
    CHECK(Responsive(window));
    CheckPicture(window, cutLine);

    struct Storm {
        const char* what;
        void (*deliver)(Delivery, HWND);
        Delivery delivery;
        bool calculates;   // whether the storm itself must bring the new line
    };
    static const Storm storms[] = {
        { "posted WM_COMMAND of other identifiers", OtherCommands, Delivery::Post, false },
        { "sent WM_COMMAND of other identifiers", OtherCommands, Delivery::Send, false },
        { "posted WM_COMMAND, Calculate among them", CommandsWithCalculate, Delivery::Post, true },
        { "sent WM_COMMAND, Calculate among them", CommandsWithCalculate, Delivery::Send, true },
        { "posted WM_PAINT", PaintStorm, Delivery::Post, false },
        { "sent WM_PAINT", PaintStorm, Delivery::Send, false },
    };
    std::string line = cutLine;
    int press = 0;
    for (const Storm& storm : storms) {
        INFO(std::string(storm.what));
        // New texts before each storm: only a storm that calculates may show their line.
        const Texts texts = TextsForPress(press++);
        const std::string newLine = LineFor(texts);
        REQUIRE(newLine != line);
        SetTexts(window, texts);
        storm.deliver(storm.delivery, window);
        CHECK(Responsive(window));
        WaitUntilPostedHandled(window);
        CheckPicture(window, storm.calculates ? newLine : line);
        PressCalculate(window);
        CheckPicture(window, newLine);
        line = newLine;
    }
    CheckClosesWithZero(program, window);
}
