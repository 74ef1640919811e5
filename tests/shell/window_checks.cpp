// Checks that the in-process and the process-level tests share: the main window and its controls
// as they are right after the start. Below them, the driving of the real program from another
// process.
#include "window_checks.h"

#include <doctest/doctest.h>

#include <cstdlib>

#include "conversion/duration_conversion.h"
#include "design.h"
#include "pixels.h"

using namespace zembrik;

std::string WindowText(HWND window)
{
    char text[512] = "";
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, nullptr);
    return text;
}

void CheckWindowAtStart(HWND window)
{
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    CHECK(std::string(className) == design::CLASS_NAME);
    // GetWindowTextA gives the caption that the system keeps, also of another process's window.
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    CHECK(std::string(title) == design::TITLE);
    RECT outer;
    GetWindowRect(window, &outer);
    CHECK(outer.right - outer.left == design::OUTER_WIDTH);
    CHECK(outer.bottom - outer.top == design::OUTER_HEIGHT);
    CHECK(GetClassLongA(window, GCL_STYLE) == design::CLASS_STYLE);

    // No control has been given the focus: it rests with the window that the system activated.
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    REQUIRE(GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread));
    CHECK(thread.hwndFocus == window);

    // Styles as read back carry the platform's own changes (WS_CLIPSIBLINGS and WS_EX_WINDOWEDGE
    // added, an edit's WS_BORDER taken off), so they are compared with windows made here with the
    // same arguments. The frame is made hidden, so as not to take the activation.
    HWND frame = CreateWindowExA(0, "Static", "", design::WINDOW_STYLE & ~WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                 design::OUTER_WIDTH, design::OUTER_HEIGHT, nullptr, nullptr, nullptr, nullptr);
    CHECK(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) ==
          (static_cast<DWORD>(GetWindowLongA(frame, GWL_STYLE)) | WS_VISIBLE));
    CHECK(GetWindowLongA(window, GWL_EXSTYLE) == GetWindowLongA(frame, GWL_EXSTYLE));
    HWND child = GetWindow(window, GW_CHILD);
    for (const design::Control& control : design::CONTROLS) {
        CAPTURE(control.id);
        REQUIRE(child != nullptr);
        GetClassNameA(child, className, sizeof className);
        CHECK(lstrcmpiA(className, control.className) == 0);
        CHECK(GetDlgCtrlID(child) == control.id);
        RECT rect;
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        CHECK(rect.left == control.x);
        CHECK(rect.top == control.y);
        CHECK(rect.right - rect.left == control.width);
        CHECK(rect.bottom - rect.top == control.height);
        CHECK(WindowText(child) == control.text);
        HWND twin = CreateWindowExA(0, control.className, control.text, control.style, control.x, control.y,
                                    control.width, control.height, frame, nullptr, nullptr, nullptr);
        CHECK(GetWindowLongA(child, GWL_STYLE) == GetWindowLongA(twin, GWL_STYLE));
        CHECK(GetWindowLongA(child, GWL_EXSTYLE) == GetWindowLongA(twin, GWL_EXSTYLE));
        child = GetWindow(child, GW_HWNDNEXT);
    }
    CHECK(child == nullptr);
    DestroyWindow(frame);

    std::string difference;
    CHECK_MESSAGE(WaitForControlsAsDesigned(window, difference), difference);
    CHECK_MESSAGE(WaitForClientPicture(window, design::INITIAL_LINE, difference), difference);
}

std::string ExecutablePath(const char* variable)
{
    const char* unixPath = std::getenv(variable);
    REQUIRE_MESSAGE(unixPath != nullptr, variable << " is not set");
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool WaitUntil(const std::function<bool()>& condition, DWORD patience)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > patience)
            return false;
        PumpMessages();
        Sleep(15);
    }
    return true;
}

Program::Program(const std::string& arguments, int showState, const std::string& path)
{
    std::string commandLine = "\"" + path + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (showState >= 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(showState);
    }
    BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &info_);
    DWORD error = started ? 0 : GetLastError();
    REQUIRE_MESSAGE(started, "CreateProcessA failed with error " << error);
}

Program::~Program()
{
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, PATIENCE_MS);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

DWORD Program::ExitCode()
{
    DWORD code = STILL_ACTIVE;
    if (WaitUntil([&] { return WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0; }))
        GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

namespace {

std::string ClassOf(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct WindowSearch {
    const char* className;
    DWORD processId;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindowOfClass(HWND window, LPARAM parameter)
{
    WindowSearch& s = *reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if ((s.processId == 0 || owner == s.processId) && lstrcmpiA(ClassOf(window).c_str(), s.className) == 0)
        s.found.push_back(window);
    return TRUE;
}

}

std::vector<HWND> TopLevelWindows(const char* className, DWORD processId)
{
    WindowSearch search{ className, processId, {} };
    EnumWindows(CollectWindowOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(DWORD processId, const char* className)
{
    HWND window = nullptr;
    WaitUntil([&] {
        for (HWND found : TopLevelWindows(className, processId))
            if (IsWindowVisible(found))
                window = found;
        return window != nullptr;
    });
    if (window)
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, PATIENCE_MS, nullptr);
    return window;
}

std::string LineFor(const std::string& hours, const std::string& minutes, const std::string& seconds)
{
    char line[TEXT_BUFFER_SIZE];
    FormatResultText(TotalMilliseconds(hours.c_str(), minutes.c_str(), seconds.c_str()), line);
    return line;
}

HWND Control(HWND window, int index)
{
    return GetDlgItem(window, design::CONTROLS[index].id);
}

void CheckPicture(HWND window, const std::string& line)
{
    std::string difference;
    CHECK_MESSAGE(WaitForClientPicture(window, line.c_str(), difference), difference);
}

void Click(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
    // Then the pointer rests in the screen's far corner, where no window of the tests appears. A
    // window that Wine maps under a resting pointer learns the pointer's place from the X server
    // a little later, and that late news can move Wine's cursor back after the next SetCursorPos:
    // a click meant for a box of a newly started copy reached the button where the pointer had
    // rested after the previous copy's Calculate.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}

namespace {

void PressKey(WORD virtualKey)
{
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = virtualKey;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// Characters as a keyboard delivers them: as key messages that the program's TranslateMessage
// turns into WM_CHAR.
void TypeText(const std::string& text)
{
    for (char c : text) {
        INPUT inputs[2] = {};
        inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
        inputs[0].ki.wScan = inputs[1].ki.wScan = static_cast<WORD>(c);
        inputs[0].ki.dwFlags = KEYEVENTF_UNICODE;
        inputs[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInput(2, inputs, sizeof(INPUT));
    }
}

HWND FocusOf(const Program& program)
{
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(program.ThreadId(), &thread);
    return thread.hwndFocus;
}

// The caption that the system gives a message box without one of its own, from a box shown here
// once.
DWORD WINAPI ShowUntitledMessageBox(void*)
{
    return MessageBoxA(nullptr, "", nullptr, MB_OK);
}

std::string DefaultMessageBoxCaption()
{
    static const std::string caption = [] {
        HANDLE thread = CreateThread(nullptr, 0, ShowUntitledMessageBox, nullptr, 0, nullptr);
        HWND box = WaitForWindow(GetCurrentProcessId(), "#32770");
        char text[128] = "";
        GetWindowTextA(box, text, sizeof text);
        SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        WaitForSingleObject(thread, PATIENCE_MS);
        CloseHandle(thread);
        return std::string(text);
    }();
    return caption;
}

}

// Input reaches the program in its own time, so each step waits for its effect.
void TypeInto(const Program& program, HWND box, const std::string& text)
{
    Click(box);
    REQUIRE_MESSAGE(WaitUntil([&] { return FocusOf(program) == box; }, INPUT_PATIENCE_MS), "the click gave no focus");
    PressKey(VK_END);
    for (std::size_t i = WindowText(box).size(); i > 0; --i)
        PressKey(VK_BACK);
    REQUIRE_MESSAGE(WaitUntil([&] { return WindowText(box).empty(); }, INPUT_PATIENCE_MS), (std::string("Backspace left ") + WindowText(box)));
    TypeText(text);
    REQUIRE_MESSAGE(WaitUntil([&] { return WindowText(box) == text; }, INPUT_PATIENCE_MS), (std::string("typed ") + text + ", the box holds " + WindowText(box)));
}

void CheckRefusal(Program& program)
{
    HWND box = WaitForWindow(program.Id(), "#32770");
    REQUIRE(box != nullptr);
    CHECK(WindowText(GetDlgItem(box, 0xFFFF)) == design::ALREADY_RUNNING);
    CHECK(WindowText(box) == DefaultMessageBoxCaption());
    CHECK(GetWindow(box, GW_OWNER) == nullptr);
    CHECK(GetDlgItem(box, IDOK) != nullptr);
    for (int other : { IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO })
        CHECK(GetDlgItem(box, other) == nullptr);
    CHECK(TopLevelWindows(design::CLASS_NAME, program.Id()).empty());
    SendMessageTimeoutA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0, SMTO_NORMAL, 5000, nullptr);
    CHECK(program.ExitCode() == 0);
}

void CheckClosesWithZero(Program& program, HWND window)
{
    PostMessageA(window, WM_CLOSE, 0, 0);
    CHECK(program.ExitCode() == 0);
    CHECK_FALSE(IsWindow(window));
}
