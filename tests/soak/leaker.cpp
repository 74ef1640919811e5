// The soak tests' fixture for their own resource checks: a window with the program's boxes and
// button that leaks on every press of the button what its command line names ("memory",
// "windows" or "gdi"), so that the tests can show that their measurements see each kind of leak.
#include <windows.h>

#include <cstring>

#include "shell/design.h"

namespace {

enum class Leak { Memory, Windows, Gdi };

struct LeakName {
    const char* name;
    Leak kind;
};

const LeakName LEAK_NAMES[] = {
    { "memory", Leak::Memory },
    { "windows", Leak::Windows },
    { "gdi", Leak::Gdi },
};

Leak Kind = Leak::Memory;
int Presses;

// Small next to the bound of the check, which a leak passes only by adding up over the presses.
constexpr SIZE_T LEAKED_BYTES = 1024;

void LeakOnce(HWND window)
{
    ++Presses;
    switch (Kind) {
    case Leak::Memory:
        // Written to, as a leaked buffer would be.
        std::memset(HeapAlloc(GetProcessHeap(), 0, LEAKED_BYTES), Presses, LEAKED_BYTES);
        break;
    case Leak::Windows:
        CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 1, 1, window, nullptr, GetModuleHandleA(nullptr), nullptr);
        break;
    case Leak::Gdi:
        CreateSolidBrush(RGB(Presses & 0xFF, 0, 0));
        break;
    }
}

LRESULT CALLBACK LeakerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        for (const design::Control& control : design::CONTROLS)
            CreateWindowExA(0, control.className, control.text, control.style, control.x, control.y, control.width,
                            control.height, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)),
                            GetModuleHandleA(nullptr), nullptr);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == design::CONTROLS[design::BUTTON_INDEX].id)
            LeakOnce(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    for (const LeakName& leak : LEAK_NAMES)
        if (std::strcmp(commandLine, leak.name) == 0)
            Kind = leak.kind;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = LeakerProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = "ZembrikSoakLeaker";
    RegisterClassA(&windowClass);
    CreateWindowExA(0, windowClass.lpszClassName, "", design::WINDOW_STYLE, 600, 300, design::OUTER_WIDTH,
                    design::OUTER_HEIGHT, nullptr, nullptr, instance, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
