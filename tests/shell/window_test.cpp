// The main window in this process, made as the program makes it: its controls after creation,
// its commands, reading the boxes, and its painting.
#include <doctest/doctest.h>

#include <string>

#include "design.h"
#include "pixels.h"
#include "window_checks.h"
#include "shell/main_window.h"
#include "shell/startup.h"

using namespace zembrik;

namespace {

// One main window for the whole run: a class is registered once per process (by the first case,
// through WinMain). Test cases run in the order of this file, so the case after that sees the
// window as it was created.
HWND MainWindow()
{
    static const HWND window = [] {
        AppInstance = GetModuleHandleA(nullptr);
        RegisterMainWindowClass();
        HWND created = CreateMainWindow();
        ShowWindow(created, SW_SHOWNORMAL);
        UpdateWindow(created);
        return created;
    }();
    return window;
}

HWND Box(int id)
{
    return GetDlgItem(MainWindow(), id);
}

void SetBoxes(const char* hours, const char* minutes, const char* seconds)
{
    SetWindowTextA(Box(design::CONTROLS[0].id), hours);
    SetWindowTextA(Box(design::CONTROLS[1].id), minutes);
    SetWindowTextA(Box(design::CONTROLS[2].id), seconds);
}

std::string LineFor(const char* hours, const char* minutes, const char* seconds)
{
    char line[TEXT_BUFFER_SIZE];
    FormatResultText(TotalMilliseconds(hours, minutes, seconds), line);
    return line;
}

void PressCalculate()
{
    SendMessageA(MainWindow(), WM_COMMAND, MAKEWPARAM(design::CONTROLS[design::BUTTON_INDEX].id, BN_CLICKED), 0);
}

// True when some part of the client area waits to be repainted; `whole` tells whether all of it.
bool PendingRepaint(bool& whole)
{
    RECT update, client;
    GetClientRect(MainWindow(), &client);
    bool pending = GetUpdateRect(MainWindow(), &update, FALSE);
    whole = pending && EqualRect(&update, &client);
    return pending;
}

}

namespace {

// Counts, and refuses, the creation of windows of the main class and of message boxes (#32770).
int MainWindowCreations;
int MessageBoxCreations;

LRESULT CALLBACK RefuseCreation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        LPCSTR className = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs->lpszClass;
        if (IS_INTRESOURCE(className) && reinterpret_cast<ULONG_PTR>(className) == 32770) {
            ++MessageBoxCreations;
            return 1;
        }
        if (!IS_INTRESOURCE(className) && lstrcmpiA(className, design::CLASS_NAME) == 0) {
            ++MainWindowCreations;
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}

// Before any other case: WinMain must find no window of the class and no class registered yet.
TEST_CASE("WinMain returns 0 at once when the window cannot be created or the class not registered")
{
    struct Case {
        int creationsTried;
        const char* why;
    };
    static const Case cases[] = {
        { 1, "the class is registered, and the creation of the window fails" },
        { 0, "the class exists already: registration fails before any window" },
    };
    HHOOK hook = SetWindowsHookExA(WH_CBT, RefuseCreation, nullptr, GetCurrentThreadId());
    REQUIRE(hook != nullptr);
    for (const Case& c : cases) {
        INFO(std::string(c.why));
        REQUIRE(FindWindowA(design::CLASS_NAME, nullptr) == nullptr);
        MainWindowCreations = MessageBoxCreations = 0;
        // A message loop would end at once on this quit message and return its 7.
        PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 7, 0);
        char noArguments[] = "";
        CHECK(WinMain(GetModuleHandleA(nullptr), nullptr, noArguments, SW_SHOWNORMAL) == 0);
        CHECK(MainWindowCreations == c.creationsTried);
        CHECK(MessageBoxCreations == 0);
        MSG message;
        CHECK(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    }
    UnhookWindowsHookEx(hook);
}

TEST_CASE("the window and its controls after creation")
{
    HWND window = MainWindow();
    REQUIRE(window != nullptr);
    CheckWindowAtStart(window);

    // What only this process can see of the class and the controls.
    CHECK(GetClassLongPtrA(window, GCLP_HBRBACKGROUND) == reinterpret_cast<LONG_PTR>(GetStockObject(GRAY_BRUSH)));
    CHECK(GetClassLongPtrA(window, GCLP_HCURSOR) == reinterpret_cast<LONG_PTR>(LoadCursorA(nullptr, IDC_ARROW)));
    CHECK(GetClassLongA(window, GCL_CBCLSEXTRA) == 0);
    CHECK(GetClassLongA(window, GCL_CBWNDEXTRA) == 0);
    CHECK(GetMenu(window) == nullptr);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        CHECK(GetParent(child) == window);
        CHECK(GetWindowLongPtrA(child, GWLP_HINSTANCE) == reinterpret_cast<LONG_PTR>(AppInstance));
        CHECK(SendMessageA(child, WM_GETFONT, 0, 0) == 0);
    }

    // The icon comes from this test's copy of the program's resources, loaded at its own size.
    ICONINFO icon = {};
    REQUIRE(GetIconInfo(reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICON)), &icon));
    BITMAP colour = {};
    GetObjectA(icon.hbmColor, sizeof colour, &colour);
    CHECK(colour.bmWidth == 32);
    CHECK(colour.bmHeight == 32);
    DeleteObject(icon.hbmColor);
    DeleteObject(icon.hbmMask);
}

TEST_CASE("WM_COMMAND calculates for identifier 4 whatever the notification code, and only for it")
{
    struct Case {
        WPARAM wParam;
        bool calculates;
    };
    static const Case cases[] = {
        { MAKEWPARAM(4, BN_CLICKED), true },
        { MAKEWPARAM(4, 1), true },
        { MAKEWPARAM(4, 0xFFFF), true },
        { MAKEWPARAM(1, EN_CHANGE), false },
        { MAKEWPARAM(2, EN_SETFOCUS), false },
        { MAKEWPARAM(3, EN_KILLFOCUS), false },
        { MAKEWPARAM(3, 0), false },
        { MAKEWPARAM(5, BN_CLICKED), false },
        { MAKEWPARAM(0x104, BN_CLICKED), false },
    };
    const std::string zeroLine = LineFor("0", "0", "0");
    const std::string newLine = LineFor("2", "3", "4.5");
    REQUIRE(zeroLine != newLine);
    for (const Case& c : cases) {
        CAPTURE(LOWORD(c.wParam));
        CAPTURE(HIWORD(c.wParam));
        SetBoxes("0", "0", "0");
        PressCalculate();
        UpdateWindow(MainWindow());
        SetBoxes("2", "3", "4.5");

        CHECK(SendMessageA(MainWindow(), WM_COMMAND, c.wParam, 0) == 0);

        bool whole = false;
        CHECK(PendingRepaint(whole) == c.calculates);
        CHECK(whole == c.calculates);
        CHECK(std::string(HoursText) == (c.calculates ? "2" : "0"));
        CHECK(std::string(MinutesText) == (c.calculates ? "3" : "0"));
        CHECK(std::string(SecondsText) == (c.calculates ? "4.5" : "0"));
        CHECK(ResultText == (c.calculates ? newLine : zeroLine));
        // The calculation reads the boxes and never writes them.
        CHECK(WindowText(Box(1)) == "2");
        CHECK(WindowText(Box(2)) == "3");
        CHECK(WindowText(Box(3)) == "4.5");
    }
}

TEST_CASE("a box text longer than 254 bytes is read as its first 254 bytes")
{
    // 253 zeros and a 1, then 9s: the first 254 bytes read 1, the first 255 read 19, and the whole
    // 10,000 bytes are far out of range.
    std::string longText(253, '0');
    longText += '1';
    longText.resize(10000, '9');
    const std::string first254 = longText.substr(0, 254);
    const std::string first255 = longText.substr(0, 255);
    struct Case {
        const char* box;
        int id;
    };
    static const Case cases[] = { { "hours", 1 }, { "minutes", 2 }, { "seconds", 3 } };
    for (const Case& c : cases) {
        INFO(std::string(c.box));
        const char* texts[3] = { "0", "0", "0" };
        texts[c.id - 1] = first254.c_str();
        const std::string expected = LineFor(texts[0], texts[1], texts[2]);
        texts[c.id - 1] = first255.c_str();
        REQUIRE(expected != LineFor(texts[0], texts[1], texts[2]));

        SetBoxes("0", "0", "0");
        SetWindowTextA(Box(c.id), longText.c_str());
        REQUIRE(GetWindowTextLengthA(Box(c.id)) == 10000);
        PressCalculate();

        char* const buffers[3] = { HoursText, MinutesText, SecondsText };
        CHECK(std::string(buffers[c.id - 1]) == first254);
        CHECK(ResultText == expected);
    }
}

TEST_CASE("the painted client area equals the labels and the result line drawn by TextOutA")
{
    struct Case {
        const char* hours;
        const char* minutes;
        const char* seconds;
        const char* why;
    };
    // In this order: each line replaces the one before, the last a shorter one after a longer.
    static const Case cases[] = {
        { "0", "0", "0", "pressing with nothing changed keeps the line at start" },
        { "1", "0", "0.7", "a computed line" },
        { "600", "0", "0", "a total out of range" },
        { "-596", "-31", "-23.648", "the longest line, the smallest total" },
        { "1", "0", "0", "a shorter line over a longer one: the background is erased" },
    };
    for (const Case& c : cases) {
        INFO(std::string(c.why));
        SetBoxes(c.hours, c.minutes, c.seconds);
        PressCalculate();
        const std::string line = LineFor(c.hours, c.minutes, c.seconds);
        CHECK(ResultText == line);
        std::string difference;
        CHECK_MESSAGE(WaitForClientPicture(MainWindow(), line.c_str(), difference), difference);
    }
    CHECK(LineFor("0", "0", "0") == design::INITIAL_LINE);
    CHECK(LineFor("600", "0", "0") == design::OUT_OF_RANGE_LINE);
}

TEST_CASE("resizing repaints the whole client area")
{
    SetBoxes("1", "1", "1");
    PressCalculate();
    const std::string line = LineFor("1", "1", "1");
    struct Case {
        int width, height;
        const char* why;
    };
    static const Case cases[] = {
        { 320, 200, "wider" },
        { 320, 260, "taller" },
        { 160, 230, "narrower and shorter" },
        { design::OUTER_WIDTH, design::OUTER_HEIGHT, "back to the size at start" },
    };
    for (const Case& c : cases) {
        INFO(std::string(c.why));
        UpdateWindow(MainWindow());
        SetWindowPos(MainWindow(), nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        bool whole = false;
        CHECK(PendingRepaint(whole));
        CHECK(whole);
        std::string difference;
        CHECK_MESSAGE(WaitForClientPicture(MainWindow(), line.c_str(), difference), difference);
        CHECK(WindowText(Box(1)) == "1");
        CHECK(WindowText(Box(2)) == "1");
        CHECK(WindowText(Box(3)) == "1");
    }
}
