// The real zembrik.exe, started and driven from here as a person would use it: the window, typing
// and the Calculate button, the single-instance guard, closing, and the icon in the executable.
// ZEMBRIK_EXE names the program (a Unix path: Wine shows the Unix root as drive Z:).
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "design.h"
#include "window_checks.h"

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
        INFO(std::string(c.why));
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
        INFO(std::string(c.why));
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
        INFO(std::string(c.why));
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
        INFO(std::string(arguments));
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

TEST_CASE("the program unpacked from its zip shows the sample's total and ends with 0 when closed")
{
    // 0 h 0 min 0.7 s: the README's example of the last millisecond, 699.99999999999995559... ms.
    static const char* const texts[3] = { "0", "0", "0.7" };
    static const char expected[] = "=699\x83\x7E\x83\x8A\x95\x62";   // =699ミリ秒
    Program program;
    HWND window = WaitForWindow(program.Id(), design::CLASS_NAME);
    REQUIRE(window != nullptr);
    for (int i = 0; i < 3; ++i)
        TypeInto(program, Control(window, i), texts[i]);
    Click(Control(window, design::BUTTON_INDEX));
    CheckPicture(window, expected);
    CheckClosesWithZero(program, window);
}

namespace {

std::string ResourceName(LPCSTR name)
{
    return IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name);
}

BOOL CALLBACK CollectType(HMODULE, LPSTR type, LONG_PTR list)
{
    reinterpret_cast<std::vector<std::string>*>(list)->push_back(ResourceName(type));
    return TRUE;
}

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR list)
{
    reinterpret_cast<std::vector<std::string>*>(list)->push_back(ResourceName(name));
    return TRUE;
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list)
{
    reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
    return TRUE;
}

std::vector<std::string> ResourceTypes(HMODULE module)
{
    std::vector<std::string> types;
    EnumResourceTypesA(module, CollectType, reinterpret_cast<LONG_PTR>(&types));
    return types;
}

std::vector<std::string> ResourceNames(HMODULE module, LPCSTR type)
{
    std::vector<std::string> names;
    EnumResourceNamesA(module, type, CollectName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

std::vector<WORD> ResourceLanguages(HMODULE module, LPCSTR type, LPCSTR name)
{
    std::vector<WORD> languages;
    EnumResourceLanguagesA(module, type, name, CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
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
    HMODULE module = LoadLibraryExA(ExecutablePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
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
