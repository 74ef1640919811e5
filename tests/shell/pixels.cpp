// Pictures of the main window's client area: as the screen shows it, and as it should look.
#include "pixels.h"

#include <cstdio>
#include <functional>

#include "design.h"
#include "window_checks.h"

namespace {

// A 32-bpp top-down DIB section selected into a memory DC.
struct Canvas {
    HDC context = nullptr;
    HBITMAP bitmap = nullptr;
    // The bitmap that a new memory DC comes with. It is kept so that the destructor can select it
    // back before it deletes ours.
    HGDIOBJ previous = nullptr;
    // Points into the memory of the DIB section, which belongs to the bitmap: valid until the
    // bitmap is deleted, and not freed separately.
    std::uint32_t* bits = nullptr;
    int width, height;

    Canvas(int width, int height) : width(width), height(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows run top-down, so pixel (x, y) is bits[y * width + x],
        // the order that Picture keeps.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        context = CreateCompatibleDC(nullptr);
        void* memory = nullptr;
        bitmap = CreateDIBSection(context, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        bits = static_cast<std::uint32_t*>(memory);
        previous = SelectObject(context, bitmap);
    }
    ~Canvas()
    {
        // The order matters: a bitmap cannot be properly deleted while it is selected into a DC,
        // so the old one goes back first.
        SelectObject(context, previous);
        DeleteObject(bitmap);
        DeleteDC(context);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Picture Take()
    {
        // GDI may hold drawing calls back in a batch. Without the flush, the direct read of the
        // memory below could miss the last of them.
        GdiFlush();
        // At 32 bits per pixel each row is a whole number of DWORDs, so there is no padding and
        // width * height pixels lie in one run.
        Picture picture{ width, height, std::vector<std::uint32_t>(bits, bits + width * height) };
        for (std::uint32_t& pixel : picture.pixels)
            pixel &= 0xFFFFFF;   // the top byte of a 32-bpp DIB carries nothing
        return picture;
    }
};

// The rectangles of the direct children in the window's client coordinates, the same that index
// the pixels of a Picture.
std::vector<RECT> ChildRects(HWND window)
{
    std::vector<RECT> rects;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect;
        GetWindowRect(child, &rect);
        // GetWindowRect gives screen coordinates; nullptr stands for the screen here, and the RECT
        // is passed as its two corner points.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        rects.push_back(rect);
    }
    return rects;
}

// Right and bottom edges are exclusive, as usual for a RECT: a control at x 50 with width 50
// covers columns 50 to 99.
bool Inside(const std::vector<RECT>& rects, int x, int y)
{
    for (const RECT& rect : rects)
        if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)
            return true;
    return false;
}

// Where the two pictures differ, among the pixels that are inside the rectangles (or outside all of
// them); empty when they agree there.
std::string Difference(const Picture& seen, const Picture& expected, const std::vector<RECT>& rects,
                       bool inside)
{
    char text[160];
    // Sizes come first, because one index serves both pixel arrays below.
    if (seen.width != expected.width || seen.height != expected.height) {
        std::snprintf(text, sizeof text, "client area %dx%d, expected %dx%d", seen.width, seen.height,
                      expected.width, expected.height);
        return text;
    }
    int count = 0;
    // The bounding box starts inside out, so the first differing pixel sets all four edges: at
    // (60,12) it becomes (60,12)-(60,12), and later ones widen it.
    int left = seen.width, top = seen.height, right = -1, bottom = -1;
    std::uint32_t firstSeen = 0, firstExpected = 0;
    for (int y = 0; y < seen.height; ++y)
        for (int x = 0; x < seen.width; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * seen.width + x;
            if (Inside(rects, x, y) != inside || seen.pixels[i] == expected.pixels[i])
                continue;
            if (count++ == 0) {
                firstSeen = seen.pixels[i];
                firstExpected = expected.pixels[i];
            }
            left = x < left ? x : left;
            right = x > right ? x : right;
            top = y < top ? y : top;
            bottom = y > bottom ? y : bottom;
        }
    if (count == 0)
        return {};
    std::snprintf(text, sizeof text, "%d pixels differ within (%d,%d)-(%d,%d); first %06X, expected %06X",
                  count, left, top, right, bottom, static_cast<unsigned>(firstSeen),
                  static_cast<unsigned>(firstExpected));
    return text;
}

// The screen lags the program: after painting, Wine copies the window to the X server when the
// program's thread goes idle. So the picture is taken again and again until it matches, and only a
// picture that has stopped changing counts as wrong.
bool WaitForMatch(HWND window, const std::function<std::string(const Picture&)>& differenceOf,
                  std::string& difference)
{
    UpdateWindow(window);   // returns once WM_PAINT has been handled, also for another process
    // WM_NULL does nothing, but the call returns only when the window's thread has answered it or
    // 5 seconds have passed.
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
    // Starts as 0x0 and without pixels, so the first picture that does not match counts as a
    // change and starts the 700 ms anew.
    Picture last;
    DWORD lastChange = GetTickCount();
    for (;;) {
        Picture seen = CaptureClient(window);
        difference = differenceOf(seen);
        if (difference.empty())
            return true;
        if (seen.width != last.width || seen.height != last.height || seen.pixels != last.pixels) {
            last = std::move(seen);
            // The tick count wraps after about 49 days; the unsigned subtraction in the check
            // still gives the right time across the wrap.
            lastChange = GetTickCount();
        } else if (GetTickCount() - lastChange > 700) {
            return false;
        }
        PumpMessages();
        Sleep(15);
    }
}

// The default procedure erases the background with the class brush, which gives the gray around
// the controls.
LRESULT CALLBACK ReferenceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A popup without border or caption is all client area, so the size passed is the client size, and
// the controls sit at the coordinates of the design table.
HWND CreateReferenceWindow(int clientWidth, int clientHeight)
{
    // Differs from the program's own class name, so a search for design::CLASS_NAME does not find
    // this window.
    static const char className[] = "ZembrikTestReference";
    // Runs at the first call only: the class stays registered for the life of the process, and
    // registering the name again would fail.
    static const ATOM registered = [] {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = ReferenceProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        windowClass.lpszClassName = className;
        return RegisterClassA(&windowClass);
    }();
    (void)registered;
    // Away from where the system puts the main window, and shown without taking the activation.
    HWND reference = CreateWindowExA(0, className, "", WS_POPUP, 500, 400, clientWidth, clientHeight,
                                     nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // For a child window the menu parameter carries the control's id.
    for (const design::Control& control : design::CONTROLS)
        CreateWindowExA(0, control.className, control.text, control.style, control.x, control.y,
                        control.width, control.height, reference,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), GetModuleHandleA(nullptr),
                        nullptr);
    ShowWindow(reference, SW_SHOWNOACTIVATE);
    UpdateWindow(reference);
    return reference;
}

}

// The client rectangle starts at (0,0), so its right and bottom are the width and height of the
// picture.
Picture CaptureClient(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    Canvas canvas(client.right, client.bottom);
    HDC screen = GetDC(window);
    BitBlt(canvas.context, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    ReleaseDC(window, screen);
    return canvas.Take();
}

// A new memory DC draws black text in the system font on an opaque white background, so each text
// stands in a white box on the gray.
Picture DrawExpectedClient(int width, int height, const char* resultLine)
{
    Canvas canvas(width, height);
    RECT all = { 0, 0, width, height };
    FillRect(canvas.context, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    for (const design::Label& label : design::LABELS)
        TextOutA(canvas.context, label.x, label.y, label.text, lstrlenA(label.text));
    TextOutA(canvas.context, design::RESULT_X, design::RESULT_Y, resultLine, lstrlenA(resultLine));
    return canvas.Take();
}

// The controls are left out of the comparison, so what has been typed into them does not matter
// here. The expected picture is drawn at the size of the captured one, so only pixels can differ.
bool WaitForClientPicture(HWND window, const char* resultLine, std::string& difference)
{
    const std::vector<RECT> children = ChildRects(window);
    return WaitForMatch(
        window,
        [&](const Picture& seen) {
            return Difference(seen, DrawExpectedClient(seen.width, seen.height, resultLine), children, false);
        },
        difference);
}

bool WaitForControlsAsDesigned(HWND window, std::string& difference)
{
    RECT client;
    GetClientRect(window, &client);
    HWND reference = CreateReferenceWindow(client.right, client.bottom);
    const std::vector<RECT> children = ChildRects(window);
    // The reference is captured anew in each round, since its own painting can reach the screen
    // late too.
    bool matched = WaitForMatch(
        window, [&](const Picture& seen) { return Difference(seen, CaptureClient(reference), children, true); },
        difference);
    // Destroyed whether or not the controls matched, so that it does not stay on screen for later
    // tests.
    DestroyWindow(reference);
    return matched;
}
