#pragma once

#include "engine/core/Assert.h"

#include <optional>
#include <string>
#include <utility>

namespace korveld::engine
{

/// Outcome of an operation that can fail: either a value or an error message. Failures are values in this code
/// base; exceptions are not used for control flow.
///
///     Result<int> r = Parse(text);
///     if (!r) { Log::Error(r.Error()); return; }
///     Use(r.Value());
template <class T> class [[nodiscard]] Result
{
public:
    /// A success holding `value`.
    static Result Ok(T value) { return Result(std::move(value)); }
    /// A failure with a human-readable `message` (should not be empty; an empty one is kept as given).
    static Result Fail(std::string message)
    {
        Result r;
        r.mError = std::move(message);
        return r;
    }

    /// True for a success.
    bool IsOk() const { return mValue.has_value(); }
    explicit operator bool() const { return IsOk(); }

    /// The value. Contract: IsOk(); reading the value of a failure is a programmer error, caught by KV_ASSERT.
    const T& Value() const&
    {
        KV_ASSERT(mValue.has_value(), "Value() of a failed Result: " + mError);
        return *mValue;
    }
    T& Value() &
    {
        KV_ASSERT(mValue.has_value(), "Value() of a failed Result: " + mError);
        return *mValue;
    }
    T&& Value() &&
    {
        KV_ASSERT(mValue.has_value(), "Value() of a failed Result: " + mError);
        return std::move(*mValue);
    }
    /// The value, or `fallback` for a failure.
    T ValueOr(T fallback) const& { return mValue ? *mValue : std::move(fallback); }

    /// The error message; empty for a success.
    const std::string& Error() const { return mError; }

private:
    Result() = default;
    explicit Result(T value) : mValue(std::move(value)) {}

    std::optional<T> mValue;
    std::string mError;
};

/// Outcome of an operation that answers no value.
template <> class [[nodiscard]] Result<void>
{
public:
    static Result Ok() { return Result(true, {}); }
    static Result Fail(std::string message) { return Result(false, std::move(message)); }

    bool IsOk() const { return mOk; }
    explicit operator bool() const { return mOk; }
    /// The error message; empty for a success.
    const std::string& Error() const { return mError; }

private:
    Result(bool ok, std::string error) : mOk(ok), mError(std::move(error)) {}

    bool mOk = false;
    std::string mError;
};

} // namespace korveld::engine
