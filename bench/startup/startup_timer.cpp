// Times the start of Windows programs: from CreateProcess to the first painted window, that is,
// until the process shows a top-level window and its thread answers a message, which a program
// that paints in UpdateWindow before its message loop does only after that first painting.
// Usage: startup_timer RUNS PROGRAM...   Runs the programs in turn, RUNS times each after one
// warm-up start each, closes every window with WM_CLOSE, and prints per program the median and
// the fastest start in milliseconds.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM parameter)
{
    WindowSearch& s = *reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == s.processId && IsWindowVisible(window)) {
        s.found = window;
        return FALSE;
    }
    return TRUE;
}

HWND VisibleWindowOf(DWORD processId)
{
    WindowSearch search{ processId, nullptr };
    EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Milliseconds to the first painted window, or a negative value if the program never showed one.
double TimeOneStart(const std::string& program)
{
    std::string commandLine = "\"" + program + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const double start = Now();
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    HWND window = nullptr;
    while (!window && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT && Now() - start < 30000) {
        window = VisibleWindowOf(process.dwProcessId);
        if (!window)
            Sleep(1);
    }
    double elapsed = -1;
    if (window && SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, nullptr))
        elapsed = Now() - start;
    if (window)
        PostMessageA(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return elapsed;
}

}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_timer RUNS PROGRAM...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<std::string> programs(argv + 2, argv + argc);
    std::vector<std::vector<double>> times(programs.size());
    for (int run = -1; run < runs; ++run)
        for (std::size_t i = 0; i < programs.size(); ++i) {
            double elapsed = TimeOneStart(programs[i]);
            if (elapsed < 0) {
                std::fprintf(stderr, "%s showed no window\n", programs[i].c_str());
                return 1;
            }
            if (run >= 0)   // the first start of each warms the caches and the wineserver
                times[i].push_back(elapsed);
        }
    for (std::size_t i = 0; i < programs.size(); ++i) {
        std::vector<double>& t = times[i];
        std::sort(t.begin(), t.end());
        std::printf("%s median %.2f fastest %.2f\n", programs[i].c_str(), t[t.size() / 2], t.front());
    }
    return 0;
}
