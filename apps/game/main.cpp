// The game executable. Until the game and its window exist it runs the headless frame loop for a while and exits.
//
//     korveld [--frames N] [--seconds S]

#include "engine/core/Log.h"
#include "engine/null/RealTimeRunner.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace
{
template <class T> bool ParseNumber(std::string_view text, T& out)
{
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end;
}
} // namespace

int main(int argc, char** argv)
{
    using korveld::engine::Log;
    korveld::engine::RealTimeRunner::Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--frames" && hasValue && ParseNumber(argv[i + 1], options.maxFrames) && options.maxFrames >= 0)
        {
            options.maxSeconds = 0.0;
            ++i;
        }
        else if (arg == "--seconds" && hasValue && ParseNumber(argv[i + 1], options.maxSeconds) &&
                 options.maxSeconds > 0.0)
        {
            ++i;
        }
        else
        {
            std::fprintf(stderr, "usage: korveld [--frames N] [--seconds S]\n");
            return 2;
        }
    }

    Log::Info("Korveld: no game yet, running the headless host");
    korveld::engine::RealTimeRunner runner;
    const auto frames = runner.Run(options);
    runner.GetLoop().NotifyQuit();
    Log::Info("Korveld: headless host ran " + std::to_string(frames) + " frames");
    return 0;
}
