// Start-up: the single-instance guard, the main window's class and creation, the message loop.
#pragma once

#include <windows.h>

// The application instance, stored by WinMain before the main window is created.
extern HINSTANCE AppInstance;

// The class "Zembrik" with MainWndProc; 0 when it cannot be registered.
ATOM RegisterMainWindowClass();

// The 200 x 200 main window "ZembrikVer1.0", created visible; NULL on failure.
HWND CreateMainWindow();

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showState);
