// What a process holds, measured from outside it.
#include "process_resources.h"

#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

std::int64_t CommittedPrivateBytes(HANDLE process)
{
    std::int64_t sum = 0;
    MEMORY_BASIC_INFORMATION region;
    const char* address = nullptr;
    while (VirtualQueryEx(process, address, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            sum += static_cast<std::int64_t>(region.RegionSize);
        address = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    }
    return sum;
}

struct WindowCount {
    DWORD processId;
    std::int64_t count;
};

BOOL CALLBACK CountChild(HWND, LPARAM parameter)
{
    ++reinterpret_cast<WindowCount*>(parameter)->count;
    return TRUE;
}

// EnumChildWindows walks all descendants, not only the direct children.
BOOL CALLBACK CountTopLevel(HWND window, LPARAM parameter)
{
    WindowCount& windows = *reinterpret_cast<WindowCount*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == windows.processId) {
        ++windows.count;
        EnumChildWindows(window, CountChild, parameter);
    }
    return TRUE;
}

std::int64_t WindowsOf(DWORD processId)
{
    WindowCount windows{ processId, 0 };
    EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&windows));
    return windows.count;
}

// The GDI handle table: 65,536 entries of 24 bytes, the object's type in the byte at offset 14.
// Wine keeps every GDI object of the process there (stock objects included) and sets the type to
// 0 when the object is deleted, so the entries with a non-zero type are the live objects. The
// table hangs off the 64-bit PEB (GdiSharedHandleTable), also for a 32-bit process: under WoW64
// the 32-bit PEB's field stays empty, and the way to the 64-bit PEB is the thread's 32-bit TEB,
// whose GdiBatchCount holds the address of its 64-bit TEB. The program and the tests that
// measure it are built for the same word size.
constexpr std::size_t PEB64_GDI_HANDLE_TABLE_OFFSET = 0xF8;
constexpr std::size_t TEB32_GDI_BATCH_COUNT_OFFSET = 0xF70;
constexpr std::size_t TEB64_PEB_OFFSET = 0x60;
constexpr std::size_t GDI_HANDLE_COUNT = 0x10000;
constexpr std::size_t GDI_ENTRY_SIZE = 24;
constexpr std::size_t GDI_ENTRY_TYPE_OFFSET = 14;

// Reads an address of `size` bytes (4 or 8) in the other process; 0 if it cannot, or if the
// address lies beyond what this process can reach.
std::uintptr_t ReadAddress(HANDLE process, std::uintptr_t at, std::size_t size)
{
    std::uint64_t value = 0;   // little-endian: a 4-byte read fills the low half
    if (!ReadProcessMemory(process, reinterpret_cast<const void*>(at), &value, size, nullptr) ||
        value > UINTPTR_MAX)
        return 0;
    return static_cast<std::uintptr_t>(value);
}

struct ThreadBasics {
    NTSTATUS exitStatus;
    void* tebBaseAddress;
    CLIENT_ID clientId;
    KAFFINITY affinityMask;
    LONG priority;
    LONG basePriority;
};

std::uintptr_t Peb64Of(HANDLE process, DWORD threadId)
{
    if constexpr (sizeof(void*) == 8) {
        PROCESS_BASIC_INFORMATION basic = {};
        if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0)
            return 0;
        return reinterpret_cast<std::uintptr_t>(basic.PebBaseAddress);
    }
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId);
    if (!thread)
        return 0;
    ThreadBasics basic = {};
    const NTSTATUS status = NtQueryInformationThread(thread, ThreadBasicInformation, &basic, sizeof basic, nullptr);
    CloseHandle(thread);
    if (status != 0)
        return 0;
    const std::uintptr_t teb64 =
        ReadAddress(process, reinterpret_cast<std::uintptr_t>(basic.tebBaseAddress) + TEB32_GDI_BATCH_COUNT_OFFSET, 4);
    return teb64 ? ReadAddress(process, teb64 + TEB64_PEB_OFFSET, 8) : 0;
}

std::int64_t GdiObjectsOf(HANDLE process, DWORD threadId)
{
    const std::uintptr_t peb = Peb64Of(process, threadId);
    const std::uintptr_t table = peb ? ReadAddress(process, peb + PEB64_GDI_HANDLE_TABLE_OFFSET, 8) : 0;
    if (!table)
        return -1;
    std::vector<unsigned char> entries(GDI_HANDLE_COUNT * GDI_ENTRY_SIZE);
    if (!ReadProcessMemory(process, reinterpret_cast<const void*>(table), entries.data(), entries.size(), nullptr))
        return -1;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < GDI_HANDLE_COUNT; ++i)
        count += entries[i * GDI_ENTRY_SIZE + GDI_ENTRY_TYPE_OFFSET] != 0;
    return count;
}

struct Signal {
    const char* name;
    std::int64_t ProcessResources::*value;
    std::int64_t bound;   // the growth allowed after the warm-up
};

const Signal SIGNALS[] = {
    { "committed private bytes", &ProcessResources::privateBytes, 64 * 1024 },
    { "windows", &ProcessResources::windows, 0 },
    { "GDI objects", &ProcessResources::gdiObjects, 0 },
};

}

ProcessResources MeasureResources(HANDLE process, DWORD processId, DWORD threadId)
{
    return { CommittedPrivateBytes(process), WindowsOf(processId), GdiObjectsOf(process, threadId) };
}

std::string GrowthBeyondBounds(const ProcessResources& warm, const ProcessResources& end)
{
    std::string verdict;
    for (const Signal& signal : SIGNALS) {
        const std::int64_t growth = end.*signal.value - warm.*signal.value;
        if (growth > signal.bound) {
            char text[160];
            std::snprintf(text, sizeof text, "%s%s grew by %lld (from %lld to %lld; allowed %lld)",
                          verdict.empty() ? "" : "; ", signal.name, static_cast<long long>(growth),
                          static_cast<long long>(warm.*signal.value), static_cast<long long>(end.*signal.value),
                          static_cast<long long>(signal.bound));
            verdict += text;
        }
    }
    return verdict;
}

std::string Describe(const ProcessResources& resources)
{
    char text[160];
    std::snprintf(text, sizeof text, "%lld committed private bytes, %lld windows, %lld GDI objects",
                  static_cast<long long>(resources.privateBytes), static_cast<long long>(resources.windows),
                  static_cast<long long>(resources.gdiObjects));
    return text;
}
