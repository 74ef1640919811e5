// The real zembrik.exe, started and driven from here as a person would use it: the window, typing
// and the Calculate button, the single-instance guard, closing, and the icon in the executable.
// ZEMBRIK_EXE names the program (a Unix path: Wine shows the Unix root as drive Z:).
#include <doctest/doctest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "conversion/duration_conversion.h"
#include "design.h"
#include "pixels.h"
#include "window_checks.h"

namespace {

// Long enough for a first start that has to bring up the wineserver; a window normally shows
// within a tenth of a second.
constexpr DWORD PATIENCE_MS = 30000;
// For input and what it does: handled within milliseconds.
constexpr DWORD INPUT_PATIENCE_MS = 5000;

std::string ProgramPath()
{
    const char* unixPath = std::getenv("ZEMBRIK_EXE");
    REQUIRE_MESSAGE(unixPath != nullptr, "ZEMBRIK_EXE is not set");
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

// Polls until the condition holds; false if it does not within the patience.
bool WaitUntil(const std::function<bool()>& condition, DWORD patience = PATIENCE_MS)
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

// A started copy of the program. Whatever a test does, the process does not outlive it.
class Program {
public:
    explicit Program(const std::string& arguments = "", int showState = -1)
    {
        std::string commandLine = "\"" + ProgramPath() + "\"";
        if (!arguments.empty())
            commandLine += " " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (showState >= 0) {
            startup.dwFlags = STARTF_USESHOWWINDOW;
            startup.wShowWindow = static_cast<WORD>(showState);
        }
        REQUIRE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &info_));
    }
    ~Program()
    {
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info_.hProcess, 1);
            WaitForSingleObject(info_.hProcess, PATIENCE_MS);
        }
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD Id() const { return info_.dwProcessId; }
    DWORD ThreadId() const { return info_.dwThreadId; }

    // The process's exit code once it has ended; STILL_ACTIVE if it does not end in time.
    DWORD ExitCode()
    {
        DWORD code = STILL_ACTIVE;
        if (WaitUntil([&] { return WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0; }))
            GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION info_ = {};
};

std::string ClassOf(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The top-level windows of a class, of one process or (processId 0) of every process.
std::vector<HWND> TopLevelWindows(const char* className, DWORD processId)
{
    struct Search {
        const char* className;
        DWORD processId;
        std::vector<HWND> found;
    } search{ className, processId, {} };
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            Search& s = *reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if ((s.processId == 0 || owner == s.processId) && lstrcmpiA(ClassOf(window).c_str(), s.className) == 0)
                s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A visible top-level window of the class, once its thread takes messages: a window is shown
// after its WM_CREATE (and a message box after its WM_INITDIALOG) has made its children.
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

// A click with the real mouse, at the middle of a window.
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
}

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

// Clicks into a box, deletes its text and types a new one. Input reaches the program in its own
// time, so each step waits for its effect.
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

// The caption that the system gives a message box without one of its own, from a box shown here.
std::string DefaultMessageBoxCaption()
{
    HANDLE thread = CreateThread(
        nullptr, 0, [](void*) -> DWORD { return MessageBoxA(nullptr, "", nullptr, MB_OK); }, nullptr, 0, nullptr);
    HWND box = WaitForWindow(GetCurrentProcessId(), "#32770");
    char caption[128] = "";
    GetWindowTextA(box, caption, sizeof caption);
    SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    WaitForSingleObject(thread, PATIENCE_MS);
    CloseHandle(thread);
    return caption;
}

// A start that finds a window of the class: the message and nothing else, then exit code 0.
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

}

TEST_CASE("the window at start")
{
    Program program;
    HWND window = WaitForWindow(program.Id(), design::CLASS_NAME);
    REQUIRE(window != nullptr);
    CheckWindowAtStart(window);
    CheckClosesWithZero(program, window);
}

TEST_CASE("typing into the boxes and pressing Calculate shows the total")
{
    enum class Input { Keyboard, Messages };
    struct Case {
        const char* hours;
        const char* minutes;
        const char* seconds;
        Input input;
        const char* why;
    };
    static const Case cases[] = {
        { "1", "0", "0.7", Input::Keyboard, "the sample: 3,600,000 + 700" },
        { "1", "1", "1", Input::Keyboard, "every box counts" },
        { "", "", "", Input::Keyboard, "empty boxes count as 0" },
        { "0", "1", "0.7", Input::Messages, "60,000 + 699: truncated, not rounded" },
        { "-1.9", "1e1", "12abc", Input::Messages, "text after a number is ignored" },
        { "596", "31", "23.647", Input::Messages, "the largest total" },
        { "600", "0", "0", Input::Messages, "out of range" },
    };
    Program program;
    HWND window = WaitForWindow(program.Id(), design::CLASS_NAME);
    REQUIRE(window != nullptr);
    std::string previousLine = design::INITIAL_LINE;
    for (const Case& c : cases) {
        INFO(c.why);
        const std::string texts[3] = { c.hours, c.minutes, c.seconds };
        // Each press must change the line, or the picture could not show that it was handled.
        const std::string line = LineFor(c.hours, c.minutes, c.seconds);
        REQUIRE(line != previousLine);
        previousLine = line;
        if (c.input == Input::Keyboard) {
            for (int i = 0; i < 3; ++i)
                TypeInto(program, Control(window, i), texts[i]);
            Click(Control(window, design::BUTTON_INDEX));
        } else {
            for (int i = 0; i < 3; ++i)
                SendMessageTimeoutA(Control(window, i), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(texts[i].c_str()),
                                    SMTO_NORMAL, 5000, nullptr);
            SendMessageTimeoutA(Control(window, design::BUTTON_INDEX), BM_CLICK, 0, 0, SMTO_NORMAL, 5000, nullptr);
        }
        for (int i = 0; i < 3; ++i)
            CHECK(WindowText(Control(window, i)) == texts[i]);
        CheckPicture(window, line);
    }
    CheckClosesWithZero(program, window);
}

TEST_CASE("a start refuses while a top-level window of class Zembrik exists")
{
    enum class Holder { Program, ForeignVisible, ForeignHidden };
    struct Case {
        Holder holder;
        const char* why;
    };
    static const Case cases[] = {
        { Holder::Program, "a copy of the program runs" },
        { Holder::ForeignVisible, "another program shows a window of the class, with another title" },
        { Holder::ForeignHidden, "another program holds a hidden, untitled window of the class" },
    };
    for (const Case& c : cases) {
        INFO(c.why);
        if (c.holder == Holder::Program) {
            Program first;
            HWND window = WaitForWindow(first.Id(), design::CLASS_NAME);
            REQUIRE(window != nullptr);
            RECT before, after;
            GetWindowRect(window, &before);
            Program second;
            CheckRefusal(second);
            // The first copy is neither moved nor brought to the front, and runs on.
            GetWindowRect(window, &after);
            CHECK(EqualRect(&before, &after));
            CHECK(TopLevelWindows(design::CLASS_NAME, 0).size() == 1);
            CheckPicture(window, design::INITIAL_LINE);
            CheckClosesWithZero(first, window);
        } else {
            WNDCLASSA windowClass = {};
            windowClass.lpfnWndProc = DefWindowProcA;
            windowClass.hInstance = GetModuleHandleA(nullptr);
            windowClass.lpszClassName = design::CLASS_NAME;
            REQUIRE(RegisterClassA(&windowClass));
            const bool visible = c.holder == Holder::ForeignVisible;
            HWND foreign = CreateWindowExA(0, design::CLASS_NAME, visible ? "Other" : "",
                                           visible ? WS_OVERLAPPEDWINDOW | WS_VISIBLE : WS_OVERLAPPEDWINDOW, 600, 50,
                                           150, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
            REQUIRE(foreign != nullptr);
            {
                Program program;
                CheckRefusal(program);
            }
            DestroyWindow(foreign);
            UnregisterClassA(design::CLASS_NAME, GetModuleHandleA(nullptr));
        }
    }
}

TEST_CASE("closing the window ends the process with exit code 0")
{
    struct Case {
        UINT message;
        WPARAM wParam;
        const char* why;
    };
    static const Case cases[] = {
        { WM_CLOSE, 0, "WM_CLOSE" },
        { WM_SYSCOMMAND, SC_CLOSE, "Close from the system menu" },
    };
    for (const Case& c : cases) {
        INFO(c.why);
        Program program;
        HWND window = WaitForWindow(program.Id(), design::CLASS_NAME);
        REQUIRE(window != nullptr);
        PostMessageA(window, c.message, c.wParam, 0);
        CHECK(program.ExitCode() == 0);
        CHECK_FALSE(IsWindow(window));
    }
}

TEST_CASE("command-line arguments are ignored")
{
    static const char* const argumentLists[] = {
        "5", "/?", "-h --help", "\"two words\" 1 2 3", "1 0 0.7",
    };
    for (const char* arguments : argumentLists) {
        INFO(arguments);
        Program program(arguments);
        HWND window = WaitForWindow(program.Id(), design::CLASS_NAME);
        REQUIRE(window != nullptr);
        for (int i = 0; i < 3; ++i)
            CHECK(WindowText(Control(window, i)) == "0");
        CheckPicture(window, design::INITIAL_LINE);
        SendMessageTimeoutA(Control(window, 0), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("2"), SMTO_NORMAL, 5000,
                            nullptr);
        SendMessageTimeoutA(Control(window, design::BUTTON_INDEX), BM_CLICK, 0, 0, SMTO_NORMAL, 5000, nullptr);
        CheckPicture(window, LineFor("2", "0", "0"));
        CheckClosesWithZero(program, window);
    }
}

TEST_CASE("the show state of the start reaches ShowWindow")
{
    struct Case {
        int showState;
        bool iconic, zoomed;
    };
    static const Case cases[] = {
        { SW_SHOWNORMAL, false, false },
        { SW_SHOWMAXIMIZED, false, true },
        { SW_SHOWMINNOACTIVE, true, false },
    };
    for (const Case& c : cases) {
        CAPTURE(c.showState);
        Program program("", c.showState);
        HWND window = WaitForWindow(program.Id(), design::CLASS_NAME);
        REQUIRE(window != nullptr);
        CHECK(bool(IsIconic(window)) == c.iconic);
        CHECK(bool(IsZoomed(window)) == c.zoomed);
        CheckClosesWithZero(program, window);
    }
}

namespace {

std::string ResourceName(LPCSTR name)
{
    return IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name);
}

std::vector<std::string> ResourceTypes(HMODULE module)
{
    std::vector<std::string> types;
    EnumResourceTypesA(
        module,
        [](HMODULE, LPSTR type, LONG_PTR list) -> BOOL {
            reinterpret_cast<std::vector<std::string>*>(list)->push_back(ResourceName(type));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&types));
    return types;
}

std::vector<std::string> ResourceNames(HMODULE module, LPCSTR type)
{
    std::vector<std::string> names;
    EnumResourceNamesA(
        module, type,
        [](HMODULE, LPCSTR, LPSTR name, LONG_PTR list) -> BOOL {
            reinterpret_cast<std::vector<std::string>*>(list)->push_back(ResourceName(name));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names));
    return names;
}

std::vector<WORD> ResourceLanguages(HMODULE module, LPCSTR type, LPCSTR name)
{
    std::vector<WORD> languages;
    EnumResourceLanguagesA(
        module, type, name,
        [](HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) -> BOOL {
            reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

#pragma pack(push, 2)
struct GroupIconHeader {
    WORD reserved, type, count;
};
struct GroupIconEntry {
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInResource;
    WORD id;
};
#pragma pack(pop)

}

TEST_CASE("the executable's only resource is the icon OICON in Japanese: one 32 x 32 image in 256 colours")
{
    const WORD japanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
    HMODULE module = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    REQUIRE(module != nullptr);

    // RT_ICON (3) and RT_GROUP_ICON (14): no manifest, version block or any other resource.
    CHECK(ResourceTypes(module) == std::vector<std::string>{ "#3", "#14" });
    CHECK(ResourceNames(module, RT_ICON).size() == 1);
    CHECK(ResourceNames(module, RT_GROUP_ICON) == std::vector<std::string>{ "OICON" });
    CHECK(ResourceLanguages(module, RT_GROUP_ICON, "OICON") == std::vector<WORD>{ japanese });

    HRSRC group = FindResourceExA(module, RT_GROUP_ICON, "OICON", japanese);
    REQUIRE(group != nullptr);
    REQUIRE(SizeofResource(module, group) == sizeof(GroupIconHeader) + sizeof(GroupIconEntry));
    const auto* header = static_cast<const GroupIconHeader*>(LockResource(LoadResource(module, group)));
    const auto* entry = reinterpret_cast<const GroupIconEntry*>(header + 1);
    CHECK(header->type == 1);
    CHECK(header->count == 1);
    CHECK(entry->width == 32);
    CHECK(entry->height == 32);
    CHECK(entry->colourCount == 0);   // 0 stands for 256 and more
    CHECK(entry->planes == 1);
    CHECK(entry->bitCount == 8);
    CHECK(entry->bytesInResource == 2216);

    const LPCSTR imageName = MAKEINTRESOURCEA(entry->id);
    CHECK(ResourceLanguages(module, RT_ICON, imageName) == std::vector<WORD>{ japanese });
    HRSRC image = FindResourceExA(module, RT_ICON, imageName, japanese);
    REQUIRE(image != nullptr);
    // The header, 256 palette entries, 32 rows of 32 pixels and 32 rows of a 1-bit mask.
    CHECK(SizeofResource(module, image) == 2216);
    const auto* bitmap = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, image)));
    CHECK(bitmap->biSize == sizeof(BITMAPINFOHEADER));
    CHECK(bitmap->biWidth == 32);
    CHECK(bitmap->biHeight == 64);   // the picture and its mask
    CHECK(bitmap->biBitCount == 8);
    CHECK(bitmap->biCompression == BI_RGB);
    FreeLibrary(module);
}
