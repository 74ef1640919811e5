// Pictures of the main window's client area: as the screen shows it, and as it should look.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;   // top row first, 0x00RRGGBB
};

// The client area as it is on the screen now, child controls included.
Picture CaptureClient(HWND window);

// The client area as the program paints it: the stock gray brush, the three labels and the result
// line drawn by TextOutA in a device context's default attributes.
Picture DrawExpectedClient(int width, int height, const char* resultLine);

// Shows, beside the main window, a window with the gray class background and the child controls
// created from the design table with their texts at start, and waits until each of the main
// window's controls looks exactly like its counterpart. Gives up as WaitForClientPicture does.
bool WaitForControlsAsDesigned(HWND window, std::string& difference);

// Has the window painted and waits until its client area, outside the child controls, equals the
// expected picture. Gives up once the screen has stayed unchanged for 700 ms without matching;
// then `difference` says where it differs.
bool WaitForClientPicture(HWND window, const char* resultLine, std::string& difference);
