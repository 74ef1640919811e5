// Checks that the in-process and the process-level tests share: the main window and its controls
// as they are right after the start. They work on a window of this process or of another.
#pragma once

#include <windows.h>

#include <string>

// A window's text through WM_GETTEXT, which also asks another process's control.
std::string WindowText(HWND window);

// Class name, title, outer size, class style, styles, the focus, each child control (class,
// identifier, place, size, text at start, styles, looks), the labels and the line "=0ミリ秒".
void CheckWindowAtStart(HWND window);
