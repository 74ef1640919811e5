// The main window: its controls, painting and the Calculate button.
#pragma once

#include <windows.h>

#include "conversion/duration_conversion.h"

constexpr int ID_HOURS_EDIT = 1;
constexpr int ID_MINUTES_EDIT = 2;
constexpr int ID_SECONDS_EDIT = 3;
constexpr int ID_CALC_BUTTON = 4;

// The boxes' texts as last read (each "0" at start) and the painted result line.
extern char HoursText[zembrik::TEXT_BUFFER_SIZE];
extern char MinutesText[zembrik::TEXT_BUFFER_SIZE];
extern char SecondsText[zembrik::TEXT_BUFFER_SIZE];
extern char ResultText[zembrik::TEXT_BUFFER_SIZE];

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Reads the three boxes, computes the total and has the whole client area repainted.
void RunCalculation(HWND window);
