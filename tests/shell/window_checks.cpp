// Checks that the in-process and the process-level tests share: the main window and its controls
// as they are right after the start.
#include "window_checks.h"

#include <doctest/doctest.h>

#include "design.h"
#include "pixels.h"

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
