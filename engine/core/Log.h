#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{

/// Severity of a log line.
enum class LogLevel
{
    Info,
    Warning,
    Error,
};

/// Receiver of log lines. Sinks are called on the thread that logs, one line at a time (the log serialises calls).
/// A line logged from inside a sink goes to stderr only, never back to the sinks.
class ILogSink
{
public:
    virtual ~ILogSink() = default;
    /// One line, without a trailing newline.
    virtual void Write(LogLevel level, std::string_view text) = 0;
};

/// The process log: three levels, any number of sinks. The default stderr sink writes "[info] ", "[warning] " or
/// "[error] " followed by the text; it can be muted (tests, tools writing their own output). Thread-safe.
class Log
{
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    /// Adds a sink (not owned; it must be removed before it dies). Adding one twice has no effect.
    static void AddSink(ILogSink& sink);
    static void RemoveSink(ILogSink& sink);
    /// Switches the default stderr sink on or off (on at start-up). Answers the previous setting.
    static bool SetStderrEnabled(bool enabled);

    /// Prefix of the stderr sink for a level ("[info] " ...).
    static std::string_view Prefix(LogLevel level);
};

/// One recorded log line.
struct LogLine
{
    LogLevel level = LogLevel::Info;
    std::string text;
};

/// Test sink: records the level and text of every line logged while it lives (RAII). While a capture lives the
/// stderr sink is muted unless `echo` is true, so expected errors do not clutter test output.
class LogCapture final : public ILogSink
{
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Write(LogLevel level, std::string_view text) override;

    /// Every line so far, in order.
    const std::vector<LogLine>& Lines() const { return mLines; }
    /// Number of lines at `level`.
    std::size_t Count(LogLevel level) const;
    /// True when some line at `level` contains `fragment`.
    bool Contains(LogLevel level, std::string_view fragment) const;
    /// True when some line at any level contains `fragment`.
    bool Contains(std::string_view fragment) const;
    /// True when some line at `level` equals `text` exactly.
    bool HasLine(LogLevel level, std::string_view text) const;
    /// Forgets the lines recorded so far.
    void Clear() { mLines.clear(); }

private:
    std::vector<LogLine> mLines;
    bool mPreviousStderr = true;
};

} // namespace korveld::engine

/// Guard: when `cond` is false, logs `message` as an error and returns `retval` from the calling function.
///     KV_GUARD(index < mItems.size(), nullptr, "item index out of range");
#define KV_GUARD(cond, retval, message)                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
        {                                                                                                              \
            ::korveld::engine::Log::Error(message);                                                                    \
            return retval;                                                                                             \
        }                                                                                                              \
    } while (false)

/// Guard for functions returning void.
#define KV_GUARD_VOID(cond, message)                                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
        {                                                                                                              \
            ::korveld::engine::Log::Error(message);                                                                    \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)
