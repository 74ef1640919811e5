// The command's usage, its help and the line that points to it, as a module of their own that
// the build runs once: the package carries the texts, and its module, which the page carries
// too, carries neither them nor the code that writes them.
#include <cstdint>

#include "batch/batch_options.h"

#define EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

// The name that the usage and the help give: the package's command.
const char PROGRAM_NAME[] = "zembrik";

char Text[TEXT_ROOM];

}  // namespace

EXPORT("text") char* TextAddress()
{
    return Text;
}

// Each writes its text to Text and returns its length.
EXPORT("usage_text") std::int32_t UsageText()
{
    return static_cast<std::int32_t>(WriteUsage(PROGRAM_NAME, Text));
}

EXPORT("help_text") std::int32_t HelpText()
{
    return static_cast<std::int32_t>(WriteHelp(PROGRAM_NAME, "", Text));
}

EXPORT("try_help_text") std::int32_t TryHelpText()
{
    return static_cast<std::int32_t>(WriteTryHelp(PROGRAM_NAME, Text));
}
