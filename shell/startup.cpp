// Start-up: the single-instance guard, the main window's class and creation, the message loop.
#include "shell/startup.h"

#include "shell/main_window.h"

HINSTANCE AppInstance;

static const char MainClassName[] = "Zembrik";
static const char MainWindowTitle[] = "ZembrikVer1.0";
static const char AlreadyRunningText[] =
    "\x91\xBD\x8F\x64\x8B\x4E\x93\xAE\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42";   // 多重起動しています。
static const char InstanceMutexName[] = "Zembrik.SingleInstance";

// Held from the start until the process ends, when the system closes it; a copy that refuses to
// start lets go of it before it says so.
static HANDLE InstanceMutex;

// The window probe alone lets two copies started at the same moment both run: each looks before
// either has made its window (two back-to-back starts showed two windows in 50 of 50 tries). Of
// the copies that create the named mutex, exactly one finds it new, however close their starts.
// The mutex comes first, before this copy can have a window; then any top-level window of the
// class counts too, whichever process owns it.
static bool TakeMutexAndFindAnotherCopy()
{
    // WinMain entered again in a process that holds the mutex (the in-process tests do that) is
    // not another copy by the mutex.
    if (!InstanceMutex) {
        InstanceMutex = CreateMutexA(NULL, FALSE, InstanceMutexName);
        if (GetLastError() == ERROR_ALREADY_EXISTS)
            return true;
    }
    return FindWindowA(MainClassName, NULL) != NULL;
}

ATOM RegisterMainWindowClass()
{
    WNDCLASSA windowClass = {};
    // The whole client area is redrawn whenever the width or height changes.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = AppInstance;
    // Loaded at its own size, 32 x 32; without the resource the class simply has no icon.
    windowClass.hIcon = (HICON)LoadImageA(AppInstance, "OICON", IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR);
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
    windowClass.lpszClassName = MainClassName;
    return RegisterClassA(&windowClass);
}

HWND CreateMainWindow()
{
    // 200 x 200 is the outer size, frame included.
    return CreateWindowExA(0, MainClassName, MainWindowTitle, WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                           CW_USEDEFAULT, CW_USEDEFAULT, 200, 200, NULL, NULL, AppInstance, NULL);
}

// The previous instance and the command line are ignored: the program takes no arguments.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showState)
{
    // The other copy is neither brought to the front nor sent anything.
    if (TakeMutexAndFindAnotherCopy()) {
        // Whichever check refused, a refusing copy holds no mutex while its message box is open:
        // else it would keep the name alive, and a start after the other copy has gone would
        // refuse with no copy running.
        CloseHandle(InstanceMutex);
        InstanceMutex = NULL;
        MessageBoxA(NULL, AlreadyRunningText, NULL, MB_OK);
        return 0;
    }
    AppInstance = instance;
    if (!RegisterMainWindowClass())
        return 0;
    HWND window = CreateMainWindow();
    // Without a window nothing could ever end the loop below: the process would stay, hidden.
    if (!window)
        return 0;
    ShowWindow(window, showState);
    UpdateWindow(window);
    // No dialog-style keys (Tab, Enter) and no accelerators: the boxes and the button are
    // reached with the mouse.
    MSG message = {};
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return (int)message.wParam;
}
