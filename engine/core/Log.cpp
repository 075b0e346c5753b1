/*
 * Sends each log line to stderr and then to the registered sinks, in the order they were added.
 * One process-wide state holds the sinks, the stderr switch and the mutex that guards both.
 * LogCapture plugs into this as a sink: it mutes or echoes stderr, stores copies of the lines and
 * puts the earlier setting back when it dies.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace korveld::engine
{

namespace
{
struct LogState
{
    std::mutex mutex;
    std::vector<ILogSink*> sinks;
    bool stderrEnabled = true;
};

LogState& State()
{
    // Never destroyed: worker threads and static destructors may still log at exit.
    static LogState* state = new LogState();
    return *state;
}
} // namespace

void Log::Info(std::string_view text)
{
    Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text)
{
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text)
{
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text)
{
    // A sink that logs from inside Write would deadlock on the mutex (or recurse without end): such nested lines go
    // to stderr only.
    thread_local bool inWrite = false;
    LogState& state = State();
    const std::string_view prefix = Prefix(level);
    if (inWrite)
    {
        // This thread holds the mutex already, so the flag can be read.
        if (state.stderrEnabled)
        {
            std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(prefix.size()), prefix.data(),
                         static_cast<int>(text.size()), text.data());
        }
        return;
    }
    // Held while the sinks run, so lines from different threads never interleave. A sink must not
    // add or remove sinks or switch stderr from its Write, because those calls lock this same
    // non-recursive mutex.
    std::lock_guard lock(state.mutex);
    inWrite = true;
    if (state.stderrEnabled)
    {
        // The explicit lengths matter: a string_view need not end in a zero byte.
        std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(prefix.size()), prefix.data(),
                     static_cast<int>(text.size()), text.data());
    }
    for (ILogSink* sink : state.sinks)
    {
        sink->Write(level, text);
    }
    inWrite = false;
}

void Log::AddSink(ILogSink& sink)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Sinks are compared by address; a second entry would deliver every line twice.
    if (std::find(state.sinks.begin(), state.sinks.end(), &sink) == state.sinks.end())
    {
        state.sinks.push_back(&sink);
    }
}

void Log::RemoveSink(ILogSink& sink)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    std::erase(state.sinks, &sink);
}

bool Log::SetStderrEnabled(bool enabled)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    const bool previous = state.stderrEnabled;
    state.stderrEnabled = enabled;
    return previous;
}

std::string_view Log::Prefix(LogLevel level)
{
    switch (level)
    {
    case LogLevel::Info:
        return "[info] ";
    case LogLevel::Warning:
        return "[warning] ";
    case LogLevel::Error:
        return "[error] ";
    }
    // Reached only by a value outside the enumerators.
    return "[?] ";
}

// Captures may nest if they die in reverse order of creation, since each restores the stderr
// setting it found.
LogCapture::LogCapture(bool echo)
{
    mPreviousStderr = Log::SetStderrEnabled(echo);
    Log::AddSink(*this);
}

LogCapture::~LogCapture()
{
    // Taking the log's mutex here waits for a line in progress on another thread, so no Write can
    // reach this object once its members are destroyed.
    Log::RemoveSink(*this);
    Log::SetStderrEnabled(mPreviousStderr);
}

void LogCapture::Write(LogLevel level, std::string_view text)
{
    // Copies the text, as the view may not outlive the call.
    mLines.push_back(LogLine{level, std::string(text)});
}

std::size_t LogCapture::Count(LogLevel level) const
{
    return static_cast<std::size_t>(
        std::count_if(mLines.begin(), mLines.end(), [level](const LogLine& l) { return l.level == level; }));
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const
{
    return std::any_of(mLines.begin(), mLines.end(),
                       [&](const LogLine& l)
                       { return l.level == level && l.text.find(fragment) != std::string::npos; });
}

bool LogCapture::Contains(std::string_view fragment) const
{
    return std::any_of(mLines.begin(), mLines.end(),
                       [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}

// Compares the whole text without the level prefix, which only stderr output carries.
bool LogCapture::HasLine(LogLevel level, std::string_view text) const
{
    return std::any_of(mLines.begin(), mLines.end(),
                       [&](const LogLine& l) { return l.level == level && l.text == text; });
}

} // namespace korveld::engine
