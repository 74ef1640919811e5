// The window as designed, written down once more for the tests: names, texts, places and styles
// that the program must show. Texts are code page 932 bytes.
#pragma once

#include <windows.h>

namespace design {

constexpr char CLASS_NAME[] = "Zembrik";
constexpr char TITLE[] = "ZembrikVer1.0";
constexpr int OUTER_WIDTH = 200;
constexpr int OUTER_HEIGHT = 200;
constexpr DWORD WINDOW_STYLE = WS_VISIBLE | WS_OVERLAPPEDWINDOW;
constexpr UINT CLASS_STYLE = CS_HREDRAW | CS_VREDRAW;

constexpr char INITIAL_LINE[] = "=0\x83\x7E\x83\x8A\x95\x62";   // =0ミリ秒
constexpr char OUT_OF_RANGE_LINE[] = "=\x94\xCD\x88\xCD\x8A\x4F";   // =範囲外
constexpr char ALREADY_RUNNING[] =
    "\x91\xBD\x8F\x64\x8B\x4E\x93\xAE\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42";   // 多重起動しています。

struct Control {
    const char* className;   // as the platform reports it
    const char* text;        // at start
    DWORD style;             // as passed at creation
    int x, y, width, height;
    int id;
};

// In creation order, which is also the order of the children from GetWindow(GW_CHILD).
constexpr Control CONTROLS[] = {
    { "Edit", "0", WS_CHILD | WS_VISIBLE | WS_BORDER, 50, 10, 50, 20, 1 },
    { "Edit", "0", WS_CHILD | WS_VISIBLE | WS_BORDER, 50, 40, 50, 20, 2 },
    { "Edit", "0", WS_CHILD | WS_VISIBLE | WS_BORDER, 50, 70, 50, 20, 3 },
    { "Button", "\x8C\x76\x8E\x5A", WS_CHILD | WS_VISIBLE, 70, 100, 50, 25, 4 },   // 計算
};
constexpr int BUTTON_INDEX = 3;

struct Label {
    int x, y;
    const char* text;
};

constexpr Label LABELS[] = {
    { 5, 10, "\x8E\x9E\x81\x81" },   // 時＝
    { 5, 40, "\x95\xAA\x81\x81" },   // 分＝
    { 5, 70, "\x95\x62\x81\x81" },   // 秒＝
};
constexpr int RESULT_X = 40;
constexpr int RESULT_Y = 140;

}
