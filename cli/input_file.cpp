// Standard input as a file on disk.
#include "cli/input_file.h"

#include <cerrno>

#ifdef _WIN32
#include <bit>
#include <io.h>
#include <windows.h>
#else
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32

// Describes standard input as a disk file and reads it at offsets the caller names, with one set
// of functions for Windows and another for POSIX. StandardInputFile refuses pipes and terminals,
// and otherwise gives the current offset and size. ReadInputAt returns the bytes read, 0 at the
// end, or -1 with error set. SetInputOffset places the descriptor's own position, which reads move
// on Windows but not on POSIX.
static HANDLE InputHandle()
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(0));
}

bool StandardInputFile(InputFile& file)
{
    HANDLE input = InputHandle();
    LARGE_INTEGER size, offset;
    if (GetFileType(input) != FILE_TYPE_DISK || !GetFileSizeEx(input, &size))
        return false;
    // A move of zero bytes from the current position leaves it in place and reports it.
    LARGE_INTEGER nowhere = {};
    if (!SetFilePointerEx(input, nowhere, &offset, FILE_CURRENT))
        return false;
    file.offset = static_cast<std::uint64_t>(offset.QuadPart);
    file.size = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

// ReadFile with the offset in an OVERLAPPED on a handle opened for plain reads, as a shell's
// redirection opens it, reads there and waits; the system serializes the calls on one handle,
// each of which copies from the cache.
long ReadInputAt(char* to, std::size_t length, std::uint64_t offset, int& error)
{
    OVERLAPPED at = {};
    // The offset is split in two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (ReadFile(InputHandle(), to, static_cast<DWORD>(length), &read, &at))
        return static_cast<long>(read);
    // With an OVERLAPPED, a read starting at the end fails with this code, so it is turned into
    // the 0 that pread gives.
    if (GetLastError() == ERROR_HANDLE_EOF)
        return 0;
    error = EIO;
    return -1;
}

void SetInputOffset(std::uint64_t offset)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    SetFilePointerEx(InputHandle(), to, nullptr, FILE_BEGIN);
}

unsigned AvailableProcessors()
{
    DWORD_PTR process, system;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return 1;
    // One bit per processor allowed to this process: a mask of 1011 gives 3.
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
}

#else

bool StandardInputFile(InputFile& file)
{
    struct stat facts;
    if (fstat(0, &facts) != 0 || !S_ISREG(facts.st_mode))
        return false;
    off_t offset = lseek(0, 0, SEEK_CUR);
    if (offset < 0)
        return false;
    file.offset = static_cast<std::uint64_t>(offset);
    file.size = static_cast<std::uint64_t>(facts.st_size);
    return true;
}

long ReadInputAt(char* to, std::size_t length, std::uint64_t offset, int& error)
{
    ssize_t read;
    // A signal can interrupt the call before any byte is read; the same offset is simply tried
    // again.
    do
        read = pread(0, to, length, static_cast<off_t>(offset));
    while (read < 0 && errno == EINTR);
    if (read < 0)
        error = errno;
    return static_cast<long>(read);
}

void SetInputOffset(std::uint64_t offset)
{
    lseek(0, static_cast<off_t>(offset), SEEK_SET);
}

unsigned AvailableProcessors()
{
    cpu_set_t set;
    // This also fails where the kernel's mask is wider than cpu_set_t.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

#endif
