// The main window: its controls, painting and the Calculate button.
#include "shell/main_window.h"

#include "shell/startup.h"

using zembrik::FormatResultText;
using zembrik::TEXT_BUFFER_SIZE;
using zembrik::TotalMilliseconds;

// Zero-filled, the four buffers take no room in the program's file; WM_CREATE gives them their
// first texts, "0" and "=0ミリ秒", before anything reads them.
char HoursText[TEXT_BUFFER_SIZE];
char MinutesText[TEXT_BUFFER_SIZE];
char SecondsText[TEXT_BUFFER_SIZE];
char ResultText[TEXT_BUFFER_SIZE];

static HWND HoursEdit;
static HWND MinutesEdit;
static HWND SecondsEdit;

static const char CalcButtonText[] = "\x8C\x76\x8E\x5A";   // 計算

// The boxes carry no edit style bits: single-line, no horizontal scrolling, so typing stops at
// the box's edge. The button carries none either: a plain push button, not a default one.
struct ControlRow {
    const char* className;
    const char* text;
    DWORD style;
    int x, y, width, height;
    int id;
    HWND* handle;   // where the box's handle is kept; the button's is not needed
};

static const ControlRow Controls[] = {
    { "EDIT", HoursText, WS_CHILD | WS_VISIBLE | WS_BORDER, 50, 10, 50, 20, ID_HOURS_EDIT, &HoursEdit },
    { "EDIT", MinutesText, WS_CHILD | WS_VISIBLE | WS_BORDER, 50, 40, 50, 20, ID_MINUTES_EDIT, &MinutesEdit },
    { "EDIT", SecondsText, WS_CHILD | WS_VISIBLE | WS_BORDER, 50, 70, 50, 20, ID_SECONDS_EDIT, &SecondsEdit },
    { "BUTTON", CalcButtonText, WS_CHILD | WS_VISIBLE, 70, 100, 50, 25, ID_CALC_BUTTON, nullptr },
};

struct PaintedText {
    int x, y;
    const char* text;
};

// Each label stands at the height of its box. The labels' '＝' is the full-width sign, while the
// result line begins with the one-byte '='.
static const PaintedText PaintedTexts[] = {
    { 5, 10, "\x8E\x9E\x81\x81" },   // 時＝
    { 5, 40, "\x95\xAA\x81\x81" },   // 分＝
    { 5, 70, "\x95\x62\x81\x81" },   // 秒＝
    { 40, 140, ResultText },
};

static void CreateControls(HWND window)
{
    for (char* text : { HoursText, MinutesText, SecondsText }) {
        text[0] = '0';
        text[1] = '\0';
    }
    FormatResultText(0, ResultText);
    for (const ControlRow& row : Controls) {
        HWND control = CreateWindowExA(0, row.className, row.text, row.style, row.x, row.y, row.width,
                                       row.height, window, (HMENU)(INT_PTR)row.id, AppInstance, NULL);
        if (row.handle)
            *row.handle = control;
    }
}

// The device context stays as BeginPaint gives it: system font, black text on an opaque white
// background, so each text stands in a white box on the gray class background.
static void PaintTexts(HWND window)
{
    PAINTSTRUCT paint;
    HDC context = BeginPaint(window, &paint);
    for (const PaintedText& painted : PaintedTexts)
        TextOutA(context, painted.x, painted.y, painted.text, lstrlenA(painted.text));
    EndPaint(window, &paint);
}

void RunCalculation(HWND window)
{
    // 255 makes GetWindowTextA keep at most 254 bytes and the NUL; a longer text is cut.
    GetWindowTextA(HoursEdit, HoursText, TEXT_BUFFER_SIZE);
    GetWindowTextA(MinutesEdit, MinutesText, TEXT_BUFFER_SIZE);
    GetWindowTextA(SecondsEdit, SecondsText, TEXT_BUFFER_SIZE);
    FormatResultText(TotalMilliseconds(HoursText, MinutesText, SecondsText), ResultText);
    // The background is erased too, so that a shorter line leaves nothing of a longer one.
    InvalidateRect(window, NULL, TRUE);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateControls(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        PaintTexts(window);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == ID_CALC_BUTTON)   // whatever the notification code
            RunCalculation(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
