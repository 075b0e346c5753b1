#pragma once

#include <string_view>

namespace korveld::engine::detail
{

/// Logs "assertion failed: <expression> (<file>:<line>): <message>" as an error and aborts.
[[noreturn]] void AssertFailed(const char* expression, const char* file, int line, std::string_view message);

} // namespace korveld::engine::detail

/// Checks a programmer's contract: when `cond` is false, logs the expression, place and `message` and aborts.
/// On in debug and sanitizer builds (KORVELD_ASSERTS, set by the build), compiled out elsewhere: `cond` must have no
/// side effects. Bad input is never an assertion: guard it and answer a failure (KV_GUARD).
///     KV_ASSERT(index < mItems.size(), "item index out of range");
#if defined(KORVELD_ASSERTS) && KORVELD_ASSERTS
#define KV_ASSERT(cond, message)                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
        {                                                                                                              \
            ::korveld::engine::detail::AssertFailed(#cond, __FILE__, __LINE__, (message));                             \
        }                                                                                                              \
    } while (false)
#else
#define KV_ASSERT(cond, message)                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        (void)sizeof(!(cond));                                                                                         \
    } while (false)
#endif
