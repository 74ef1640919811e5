// What a process holds, measured from outside it in ways that Wine answers: its committed private
// memory, its windows and its GDI objects. (Wine 8 answers GetGuiResources and the PrivateUsage of
// GetProcessMemoryInfo with 0, so checks built on those could never fail.)
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct ProcessResources {
    std::int64_t privateBytes = 0;   // committed, private: the heaps, stacks and other allocations
    std::int64_t windows = 0;        // top-level windows of the process and all their descendants
    std::int64_t gdiObjects = 0;     // entries in use in the process's GDI handle table
};

// The process handle needs PROCESS_QUERY_INFORMATION and PROCESS_VM_READ; the thread is one of
// the process's, alive.
ProcessResources MeasureResources(HANDLE process, DWORD processId, DWORD threadId);

// A soak's verdict on the growth from `warm` (after the warm-up) to `end`: the signals that grew
// beyond their bound, each with its figures; empty when all stayed flat.
std::string GrowthBeyondBounds(const ProcessResources& warm, const ProcessResources& end);

// The figures of one measurement, for the test's output.
std::string Describe(const ProcessResources& resources);
