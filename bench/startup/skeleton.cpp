// What the program's start-up is measured against: a bare Win32 program with one empty window of
// the same size, built with the same toolchain and flags, and the same version block.
#include <windows.h>

static LRESULT CALLBACK SkeletonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showState)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = SkeletonProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
    windowClass.lpszClassName = "StartupSkeleton";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "StartupSkeleton", "Skeleton", WS_VISIBLE | WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 200, 200, NULL, NULL, instance, NULL);
    ShowWindow(window, showState);
    UpdateWindow(window);
    MSG message = {};
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return (int)message.wParam;
}
