/*
 * Joins the failed expression, its place and any message into one line, logs it as an error and
 * ends the process.
 */
#include "engine/core/Assert.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <string>

namespace korveld::engine::detail
{

void AssertFailed(const char* expression, const char* file, int line, std::string_view message)
{
    std::string text = "assertion failed: ";
    text += expression;
    text += " (";
    text += file;
    text += ":";
    text += std::to_string(line);
    text += ")";
    if (!message.empty())
    {
        text += ": ";
        text += message;
    }
    // Logging comes first because std::abort never returns.
    Log::Error(text);
    std::abort();
}

} // namespace korveld::engine::detail
