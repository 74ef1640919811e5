// The real zembrik.exe, started and driven from here as a person would use it: the window, typing
// and the Calculate button, the single-instance guard, closing; and the resources in the
// executables, the icon and the version blocks of both programs.
// ZEMBRIK_EXE names the program, ZEMBRIK_CLI_EXE the command-line program (Unix paths: Wine shows
// the Unix root as drive Z:).
#include <doctest/doctest.h>

#include <string>
#include <utility>
#include <vector>

#include "design.h"
#include "typed_durations.h"
#include "window_checks.h"
#include "zembrik_version.h"

TEST_CASE("the window at start")
{
    Program program;
    // The search is tied to the id of the process just started, so a window of the same class in
    // another process is not taken for it.
    HWND window = WaitForWindow(program.Id(), design::CLASS_NAME);
    REQUIRE(window != nullptr);
    CheckWindowAtStart(window);
    CheckClosesWithZero(program, window);
}

// One running program handles the whole table, so each case also shows that nothing is left over
// from the one before. A case fills the three boxes, presses the button, then checks the boxes and
// the picture.
TEST_CASE("typing into the boxes and pressing Calculate shows the total")
{
    Program program;
    HWND window = WaitForWindow(program.Id(), design::CLASS_NAME);
    REQUIRE(window != nullptr);
    // The window already shows this line before the first press, so the first case of the table
    // must give another one.
    std::string previousLine = design::INITIAL_LINE;
    for (const TypedDuration& c : TYPED_DURATIONS) {
        INFO(std::string(c.why));
        const std::string texts[3] = { c.hours, c.minutes, c.seconds };
        // Each press must change the line, or the picture could not show that it was handled.
        const std::string line = LineFor(c.hours, c.minutes, c.seconds);
        REQUIRE(line != previousLine);
        previousLine = line;
        if (c.input == TypedInput::Keyboard) {
            // Real input: the texts are typed and the button is clicked, as a user would do it.
            for (int i = 0; i < 3; ++i)
                TypeInto(program, Control(window, i), texts[i]);
            Click(Control(window, design::BUTTON_INDEX));
        } else {
            // WM_SETTEXT replaces the whole text of a box, and the system carries the string into
            // the other process. The 5 second limit keeps a program that hangs from hanging the
            // test.
            for (int i = 0; i < 3; ++i)
                SendMessageTimeoutA(Control(window, i), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(texts[i].c_str()),
                                    SMTO_NORMAL, 5000, nullptr);
            SendMessageTimeoutA(Control(window, design::BUTTON_INDEX), BM_CLICK, 0, 0, SMTO_NORMAL, 5000, nullptr);
        }
        // Calculating must leave the boxes as they were filled, including texts that are not plain
        // numbers.
        for (int i = 0; i < 3; ++i)
            CHECK(WindowText(Control(window, i)) == texts[i]);
        CheckPicture(window, line);
    }
    CheckClosesWithZero(program, window);
}

// The three holders differ in title, visibility and owner and share only the class name, which
// shows that the class alone decides.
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
            // Started while the first copy still runs; being declared later, it is also destroyed
            // earlier.
            Program second;
            CheckRefusal(second);
            // The first copy is neither moved nor brought to the front, and runs on.
            GetWindowRect(window, &after);
            CHECK(EqualRect(&before, &after));
            CHECK(TopLevelWindows(design::CLASS_NAME, 0).size() == 1);
            CheckPicture(window, design::INITIAL_LINE);
            CheckClosesWithZero(first, window);
        } else {
            // The window of the other program belongs to the test process itself, which registers
            // a class of the same name with the default procedure.
            WNDCLASSA windowClass = {};
            windowClass.lpfnWndProc = DefWindowProcA;
            windowClass.hInstance = GetModuleHandleA(nullptr);
            windowClass.lpszClassName = design::CLASS_NAME;
            REQUIRE(RegisterClassA(&windowClass));
            // The hidden case has no title either, so neither a visible window nor a caption can
            // be what the guard goes by.
            const bool visible = c.holder == Holder::ForeignVisible;
            HWND foreign = CreateWindowExA(0, design::CLASS_NAME, visible ? "Other" : "",
                                           visible ? WS_OVERLAPPEDWINDOW | WS_VISIBLE : WS_OVERLAPPEDWINDOW, 600, 50,
                                           150, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
            REQUIRE(foreign != nullptr);
            Program refused;
            // #32770 is the system's class for dialogs, message boxes included. Waiting for it
            // makes sure that the refusal has been decided before the window that caused it goes
            // away; otherwise this copy could find no such window and start normally.
            REQUIRE(WaitForWindow(refused.Id(), "#32770") != nullptr);
            // The window goes first, since a class cannot be unregistered while a window of it
            // exists. The class must go too, or registering it for the next case would fail.
            DestroyWindow(foreign);
            UnregisterClassA(design::CLASS_NAME, GetModuleHandleA(nullptr));
            {
                // With that refusal still on screen and no window of the class left, a new start
                // runs: the refusing copy holds nothing that would turn it away.
                Program next;
                HWND window = WaitForWindow(next.Id(), design::CLASS_NAME);
                REQUIRE(window != nullptr);
                CheckClosesWithZero(next, window);
            }
            // The message has stayed open while another copy started and ended; it is checked
            // last.
            CheckRefusal(refused);
        }
    }
}

// Both ways of closing end in WM_CLOSE: the default window procedure turns SC_CLOSE from the
// system menu into that message.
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
        // Posted, not sent: the call returns at once and the program takes the message from its
        // own queue.
        PostMessageA(window, c.message, c.wParam, 0);
        CHECK(program.ExitCode() == 0);
        // A window handle dies with its window, so this holds once the process has ended.
        CHECK_FALSE(IsWindow(window));
    }
}

// The lists hold a number, switches, a quoted argument and three numbers that could pass for
// hours, minutes and seconds. After each start the boxes must still hold 0, and the program must
// calculate as usual.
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
        // Only the hours change; minutes and seconds keep their 0. Two hours are 2 * 3600000 =
        // 7200000 ms, so the line differs from the one at start and the press can be seen.
        SendMessageTimeoutA(Control(window, 0), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("2"), SMTO_NORMAL, 5000,
                            nullptr);
        SendMessageTimeoutA(Control(window, design::BUTTON_INDEX), BM_CLICK, 0, 0, SMTO_NORMAL, 5000, nullptr);
        CheckPicture(window, LineFor("2", "0", "0"));
        CheckClosesWithZero(program, window);
    }
}

// Each case starts the program with another show state and reads the result back from the window:
// normal, maximized, or minimized without activation.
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
        // IsIconic and IsZoomed return a BOOL, for which any nonzero value means true, so it is
        // turned into a bool before the comparison.
        CHECK(bool(IsIconic(window)) == c.iconic);
        CHECK(bool(IsZoomed(window)) == c.zoomed);
        CheckClosesWithZero(program, window);
    }
}

TEST_CASE("the program unpacked from its zip shows the sample's total and ends with 0 when closed")
{
    // 0 h 0 min 0.7 s: the README's example of the last millisecond, 699.99999999999995559... ms.
    static const char* const texts[3] = { "0", "0", "0.7" };
    // Written out byte by byte and not taken from LineFor, so this total is checked against a
    // fixed text.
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

// A resource name is either a string or a small integer passed in place of the pointer, and the
// integer must not be read as a string. Integers become "#" and the number, so RT_VERSION (16)
// gives "#16". The string is copied, so the result does not depend on the pointer afterwards.
std::string ResourceName(LPCSTR name)
{
    return IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name);
}

// The last parameter carries the address of the caller's vector through the enumeration. Returning
// TRUE asks for the next entry; FALSE would end the list early.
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

// Languages are plain numbers, so they are collected without going through ResourceName.
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list)
{
    reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
    return TRUE;
}

// The types in the order in which the system reports them. The vector stays empty if the
// enumeration finds nothing, so a comparison with the expected list then fails.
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

// One resource can exist in several languages under the same type and name; this lists them all,
// so comparing with a single entry also rules out a second language.
std::vector<WORD> ResourceLanguages(HMODULE module, LPCSTR type, LPCSTR name)
{
    std::vector<WORD> languages;
    EnumResourceLanguagesA(module, type, name, CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

#pragma pack(push, 2)
// The layout of an RT_GROUP_ICON resource: this header of 6 bytes, then one entry for each image.
struct GroupIconHeader {
    WORD reserved, type, count;
};
// Packed to 2 bytes, an entry takes 14: 4 single bytes, two WORDs, a DWORD and a WORD. With
// default packing it would be padded to 16 and no longer fit the resource.
struct GroupIconEntry {
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInResource;
    // The integer name of the RT_ICON resource that holds the image's data.
    WORD id;
};
#pragma pack(pop)

}

TEST_CASE("each program's only resources are its version block and, in the window program, the icon")
{
    struct Case {
        const char* variable;
        std::vector<std::string> types;
    };
    // RT_ICON (3), RT_GROUP_ICON (14), RT_VERSION (16): no manifest or any other resource.
    const Case cases[] = {
        { "ZEMBRIK_EXE", { "#3", "#14", "#16" } },
        { "ZEMBRIK_CLI_EXE", { "#16" } },
    };
    for (const Case& c : cases) {
        INFO(c.variable);
        // Loaded as a data file, the executable is mapped for reading its resources and none of
        // its code runs.
        HMODULE module = LoadLibraryExA(ExecutablePath(c.variable).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        REQUIRE(module != nullptr);
        // The whole list is compared, order included, so an extra type fails as well as a missing
        // one.
        CHECK(ResourceTypes(module) == c.types);
        // "#1" is VS_VERSION_INFO, the name under which the system looks for a version block.
        CHECK(ResourceNames(module, RT_VERSION) == std::vector<std::string>{ "#1" });
        CHECK(ResourceLanguages(module, RT_VERSION, MAKEINTRESOURCEA(VS_VERSION_INFO)) ==
              std::vector<WORD>{ MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT) });
        FreeLibrary(module);
    }
}

// Follows the icon as the system does: from the named group to its single entry, and from the id
// there to the image. The sizes and formats given in the entry and in the image itself must agree.
TEST_CASE("the window program's icon OICON is in Japanese: one 32 x 32 image in 256 colours")
{
    const WORD japanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
    HMODULE module = LoadLibraryExA(ExecutablePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    REQUIRE(module != nullptr);

    CHECK(ResourceNames(module, RT_ICON).size() == 1);
    CHECK(ResourceNames(module, RT_GROUP_ICON) == std::vector<std::string>{ "OICON" });
    CHECK(ResourceLanguages(module, RT_GROUP_ICON, "OICON") == std::vector<WORD>{ japanese });

    HRSRC group = FindResourceExA(module, RT_GROUP_ICON, "OICON", japanese);
    REQUIRE(group != nullptr);
    // Requires 6 + 14 = 20 bytes, the header and exactly one entry, before either is read through
    // a pointer.
    REQUIRE(SizeofResource(module, group) == sizeof(GroupIconHeader) + sizeof(GroupIconEntry));
    // The pointer leads into the mapped module: there is nothing to free, but it must not be used
    // after FreeLibrary.
    const auto* header = static_cast<const GroupIconHeader*>(LockResource(LoadResource(module, group)));
    const auto* entry = reinterpret_cast<const GroupIconEntry*>(header + 1);
    // 1 marks a group of icons; a group of cursors has 2.
    CHECK(header->type == 1);
    CHECK(header->count == 1);
    CHECK(entry->width == 32);
    CHECK(entry->height == 32);
    CHECK(entry->colourCount == 0);   // 0 stands for 256 and more
    CHECK(entry->planes == 1);
    CHECK(entry->bitCount == 8);
    // 40 bytes of header + 256 * 4 of palette + 32 * 32 of pixels + 32 * 4 of mask = 2216. The
    // size of the image resource must give the same number.
    CHECK(entry->bytesInResource == 2216);

    // The id is a number, so it is turned into the pointer form that the resource functions take
    // for integer names.
    const LPCSTR imageName = MAKEINTRESOURCEA(entry->id);
    CHECK(ResourceLanguages(module, RT_ICON, imageName) == std::vector<WORD>{ japanese });
    HRSRC image = FindResourceExA(module, RT_ICON, imageName, japanese);
    REQUIRE(image != nullptr);
    // The header, 256 palette entries, 32 rows of 32 pixels and 32 rows of a 1-bit mask.
    CHECK(SizeofResource(module, image) == 2216);
    // An icon image stored as a bitmap starts directly with its info header; the file header of a
    // .bmp is not there.
    const auto* bitmap = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, image)));
    CHECK(bitmap->biSize == sizeof(BITMAPINFOHEADER));
    CHECK(bitmap->biWidth == 32);
    CHECK(bitmap->biHeight == 64);   // the picture and its mask
    CHECK(bitmap->biBitCount == 8);
    // Uncompressed, which is what makes the size computable from the dimensions.
    CHECK(bitmap->biCompression == BI_RGB);
    FreeLibrary(module);
}

// Reads each block through the version functions of the system: first the fixed numeric part, then
// the translation, then the texts stored under that translation.
TEST_CASE("each program's version block gives the project's version and its own texts, in Japanese")
{
    struct Case {
        const char* variable;
        const char* fileName;
        const char* description;
    };
    static const Case cases[] = {
        { "ZEMBRIK_EXE", "zembrik.exe",   // 時間をミリ秒に換算するツール
          "\x8E\x9E\x8A\xD4\x82\xF0\x83\x7E\x83\x8A\x95\x62\x82\xC9\x8A\xB7\x8E\x5A\x82\xB7\x82\xE9\x83\x63\x81\x5B\x83\x8B" },
        { "ZEMBRIK_CLI_EXE", "zembrik-cli.exe",   // 時間をミリ秒に換算するツール（コマンドライン版）
          "\x8E\x9E\x8A\xD4\x82\xF0\x83\x7E\x83\x8A\x95\x62\x82\xC9\x8A\xB7\x8E\x5A\x82\xB7\x82\xE9\x83\x63\x81\x5B\x83\x8B"
          "\x81\x69\x83\x52\x83\x7D\x83\x93\x83\x68\x83\x89\x83\x43\x83\x93\x94\xC5\x81\x6A" },
    };
    // MAKELONG takes the low word first, so major ends up in the high word. Version 1.2.3 gives
    // 0x00010002 here and 0x00030000 below, where the fourth number of the version is 0.
    const DWORD versionHigh = MAKELONG(ZEMBRIK_VERSION_MINOR, ZEMBRIK_VERSION_MAJOR);
    const DWORD versionLow = MAKELONG(0, ZEMBRIK_VERSION_PATCH);
    for (const Case& c : cases) {
        INFO(c.fileName);
        const std::string path = ExecutablePath(c.variable);
        // The function wants a place for this value but just sets it to zero.
        DWORD unused = 0;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &unused);
        REQUIRE(size != 0);
        // The pointers that VerQueryValueA returns lead into this buffer, so it has to live as
        // long as they are used.
        std::vector<char> block(size);
        REQUIRE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));

        void* value = nullptr;
        UINT length = 0;
        // A single backslash asks for the root of the block, the fixed numeric part.
        REQUIRE(VerQueryValueA(block.data(), "\\", &value, &length));
        REQUIRE(length == sizeof(VS_FIXEDFILEINFO));
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        CHECK(fixed->dwSignature == VS_FFI_SIGNATURE);
        CHECK(fixed->dwFileVersionMS == versionHigh);
        CHECK(fixed->dwFileVersionLS == versionLow);
        CHECK(fixed->dwProductVersionMS == versionHigh);
        CHECK(fixed->dwProductVersionLS == versionLow);
        CHECK(fixed->dwFileFlags == 0);   // no debug, pre-release or patched build
        CHECK(fixed->dwFileOS == VOS_NT_WINDOWS32);
        CHECK(fixed->dwFileType == VFT_APP);

        // One translation: Japanese, code page 932.
        REQUIRE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
        // Each translation is a pair of WORDs, language and code page. A length of 4 bytes means
        // exactly one pair; two would give 8.
        REQUIRE(length == 2 * sizeof(WORD));
        CHECK(static_cast<const WORD*>(value)[0] == MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
        CHECK(static_cast<const WORD*>(value)[1] == 932);

        // The block holds UTF-16; the A function gives it back in the ANSI code page, here 932, so
        // a text that the resource compiler read in another code page comes back different.
        const std::pair<const char*, std::string> texts[] = {
            { "FileDescription", c.description },
            { "FileVersion", ZEMBRIK_VERSION_TEXT },
            { "LegalCopyright", "Copyright (c) 2026 the Zembrik authors" },
            { "OriginalFilename", c.fileName },
            { "ProductName", "Zembrik" },
            { "ProductVersion", ZEMBRIK_VERSION_TEXT },
        };
        // Checked before any text is compared, so a run under another code page stops here and
        // does not report each Japanese text as wrong.
        REQUIRE(GetACP() == 932);
        for (const auto& [name, expected] : texts) {
            INFO(name);
            // The key is the translation in hexadecimal: 0411 for Japanese and 03A4 for the code
            // page, 3 * 256 + 164 = 932.
            const std::string query = std::string("\\StringFileInfo\\041103A4\\") + name;
            REQUIRE(VerQueryValueA(block.data(), query.c_str(), &value, &length));
            // The value ends with a null character, where the std::string stops, so the terminator
            // is not part of the comparison.
            CHECK(std::string(static_cast<const char*>(value)) == expected);
        }
    }
}
