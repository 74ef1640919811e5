// Checks that the in-process and the process-level tests share: the main window and its controls
// as they are right after the start. They work on a window of this process or of another.
// Below them, the driving of the real program from another process, which the process-level and
// the soak tests share.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// A window's text through WM_GETTEXT, which also asks another process's control.
std::string WindowText(HWND window);

// Class name, title, outer size, class style, styles, the focus, each child control (class,
// identifier, place, size, text at start, styles, looks), the labels and the line "=0ミリ秒".
void CheckWindowAtStart(HWND window);

// Long enough for a first start that has to bring up the wineserver; a window normally shows
// within a tenth of a second.
constexpr DWORD PATIENCE_MS = 30000;
// For input and what it does: handled within milliseconds.
constexpr DWORD INPUT_PATIENCE_MS = 5000;

// The Windows path of the executable that an environment variable names by its Unix path (Wine
// shows the Unix root as drive Z:). ZEMBRIK_EXE names the program.
std::string ExecutablePath(const char* variable = "ZEMBRIK_EXE");

void PumpMessages();

// Polls until the condition holds; false if it does not within the patience.
bool WaitUntil(const std::function<bool()>& condition, DWORD patience = PATIENCE_MS);

// A started copy of the program (or of another executable). Whatever a test does, the process
// does not outlive it.
class Program {
public:
    explicit Program(const std::string& arguments = "", int showState = -1,
                     const std::string& path = ExecutablePath());
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD Id() const { return info_.dwProcessId; }
    DWORD ThreadId() const { return info_.dwThreadId; }
    HANDLE Handle() const { return info_.hProcess; }

    // The process's exit code once it has ended; STILL_ACTIVE if it does not end in time.
    DWORD ExitCode();

private:
    PROCESS_INFORMATION info_ = {};
};

// The top-level windows of a class, of one process or (processId 0) of every process.
std::vector<HWND> TopLevelWindows(const char* className, DWORD processId);

// A visible top-level window of the class, once its thread takes messages: a window is shown
// after its WM_CREATE (and a message box after its WM_INITDIALOG) has made its children.
HWND WaitForWindow(DWORD processId, const char* className);

// The result line that the program must show for the three texts, from the conversion core.
std::string LineFor(const std::string& hours, const std::string& minutes, const std::string& seconds);

// The main window's child control of the design table's row `index`.
HWND Control(HWND window, int index);

// The painted client area equals the reference with this result line.
void CheckPicture(HWND window, const std::string& line);

// A click with the real mouse, at the middle of a window; afterwards the pointer rests in the
// screen's bottom-right corner.
void Click(HWND window);

// Clicks into a box, deletes its text and types a new one on the keyboard.
void TypeInto(const Program& program, HWND box, const std::string& text);

// A start that finds another copy: the message and nothing else, then, after OK, exit code 0.
void CheckRefusal(Program& program);

// WM_CLOSE ends the process with exit code 0.
void CheckClosesWithZero(Program& program, HWND window);
