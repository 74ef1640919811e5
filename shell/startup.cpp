// Start-up: the single-instance guard, the main window's class and creation, the message loop.
#include "shell/startup.h"

#include "shell/main_window.h"

HINSTANCE AppInstance;

static const char MainClassName[] = "Zembrik";
static const char MainWindowTitle[] = "ZembrikVer1.0";
static const char AlreadyRunningText[] =
    "\x91\xBD\x8F\x64\x8B\x4E\x93\xAE\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42";   // 多重起動しています。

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
    // Any top-level window of the class counts, whichever process owns it; the other copy is
    // neither brought to the front nor sent anything.
    if (FindWindowA(MainClassName, NULL)) {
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
