// zembrik-cli.exe under Wine gives the totals that the window shows: the texts that the window
// tests type into the boxes, as operands and as lines of standard input, each answered with the
// conversion core's total (out-of-range where the window shows =範囲外), lines ending in CR LF.
// ZEMBRIK_CLI_EXE names the program by its Unix path.
#include <doctest/doctest.h>

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "conversion/duration_conversion.h"
#include "shell/typed_durations.h"
#include "shell/window_checks.h"

using namespace zembrik;

namespace {

struct Run {
    DWORD exitCode = STILL_ACTIVE;
    std::string output, errors;
};

std::string ReadAll(HANDLE pipe)
{
    std::string bytes;
    char block[4096];
    DWORD got;
    while (ReadFile(pipe, block, sizeof block, &got, nullptr) && got > 0)
        bytes.append(block, got);
    return bytes;
}

// Starts the program with the arguments, gives it the input on standard input and collects what
// it writes. The inputs here are far smaller than a pipe's buffer, so writing all of the input
// before reading cannot block.
Run RunProgram(const std::string& arguments, const std::string& input)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE inputRead, inputWrite, outputRead, outputWrite, errorsRead, errorsWrite;
    REQUIRE(CreatePipe(&inputRead, &inputWrite, &inherit, 0));
    REQUIRE(CreatePipe(&outputRead, &outputWrite, &inherit, 0));
    REQUIRE(CreatePipe(&errorsRead, &errorsWrite, &inherit, 0));
    // Only the child's ends are inherited.
    SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errorsRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead;
    startup.hStdOutput = outputWrite;
    startup.hStdError = errorsWrite;
    std::string commandLine = "\"" + ExecutablePath("ZEMBRIK_CLI_EXE") + "\" " + arguments;
    PROCESS_INFORMATION info = {};
    REQUIRE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                           &info));
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    CloseHandle(errorsWrite);

    DWORD written = 0;
    if (!input.empty())
        WriteFile(inputWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    CHECK(written == input.size());
    CloseHandle(inputWrite);
    Run run;
    run.output = ReadAll(outputRead);
    run.errors = ReadAll(errorsRead);
    CloseHandle(outputRead);
    CloseHandle(errorsRead);
    if (WaitForSingleObject(info.hProcess, PATIENCE_MS) == WAIT_OBJECT_0)
        GetExitCodeProcess(info.hProcess, &run.exitCode);
    else
        TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return run;
}

// The line that the program must print for the texts: the core's total.
std::string AnswerFor(const TypedDuration& d)
{
    std::optional<std::int32_t> total = TotalMilliseconds(d.hours, d.minutes, d.seconds);
    return (total ? std::to_string(*total) : "out-of-range") + "\r\n";
}

}   // namespace

TEST_CASE("the typed durations as operands")
{
    for (const TypedDuration& d : TYPED_DURATIONS) {
        INFO(d.why);
        const Run run = RunProgram("\"" + std::string(d.hours) + "\" \"" + d.minutes + "\" \"" + d.seconds + "\"", "");
        CHECK(run.output == AnswerFor(d));
        CHECK(run.errors == "");
        CHECK(run.exitCode == (TotalMilliseconds(d.hours, d.minutes, d.seconds) ? 0u : 1u));
    }
}

TEST_CASE("the typed durations as lines of standard input")
{
    std::string input, expected;
    bool allTotals = true;
    for (const TypedDuration& d : TYPED_DURATIONS) {
        for (const char* text : {d.hours, d.minutes, d.seconds}) {
            INFO(text);
            REQUIRE(std::string(text).find(',') == std::string::npos);   // each a plain CSV field
            REQUIRE(text[0] != '"');
        }
        input += std::string(d.hours) + "," + d.minutes + "," + d.seconds + "\r\n";
        expected += AnswerFor(d);
        allTotals = allTotals && TotalMilliseconds(d.hours, d.minutes, d.seconds);
    }
    const Run run = RunProgram("", input);
    CHECK(run.output == expected);
    CHECK(run.errors == "");
    CHECK(run.exitCode == (allTotals ? 0u : 1u));
}
