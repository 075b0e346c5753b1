#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korveld
{

/// The four kinds of failure of a game-server request that the client tells apart.
enum class ENakamaErrorKind
{
    /// The server answered with an error (its message text is kept).
    ServerError,
    /// The request could not be completed: no connection, a time-out, a lost or truncated transfer, or a 5xx
    /// answer whose body is not the server's JSON (a proxy's HTML page).
    Transport,
    /// The connection object or the session was absent on our side when the request was to be made.
    MissingObject,
    /// Anything else, for example a reply the client cannot read.
    Other,
};

/// Name of a failure kind for log lines ("ServerError", "Transport", "MissingObject", "Other").
std::string_view NakamaErrorKindName(ENakamaErrorKind kind);

/// One failed game-server request.
struct NakamaError
{
    ENakamaErrorKind Kind = ENakamaErrorKind::Other;
    /// The server's message for a server error, otherwise a readable description. Never holds a token or key.
    std::string Message;
    /// The server's error code (gRPC numbering) of a server error, else 0.
    int Code = 0;
    /// HTTP status of the answer, 0 when none arrived.
    long HttpStatus = 0;
};

/// A value or a `NakamaError`.
template <class T> class [[nodiscard]] NakamaResult
{
public:
    static NakamaResult Ok(T value)
    {
        NakamaResult r;
        r.mValue.emplace(std::move(value));
        return r;
    }
    static NakamaResult Fail(NakamaError error)
    {
        NakamaResult r;
        r.mError = std::move(error);
        return r;
    }
    static NakamaResult Fail(ENakamaErrorKind kind, std::string message, long httpStatus = 0, int code = 0)
    {
        return Fail(NakamaError{kind, std::move(message), code, httpStatus});
    }

    bool IsOk() const { return mValue.has_value(); }
    explicit operator bool() const { return IsOk(); }
    const T& Value() const&
    {
        assert(mValue.has_value());
        return *mValue;
    }
    T&& Value() &&
    {
        assert(mValue.has_value());
        return std::move(*mValue);
    }
    const NakamaError& Error() const { return mError; }

private:
    std::optional<T> mValue;
    NakamaError mError;
};

/// The value of a request that answers nothing but its completion.
struct NakamaDone
{
};

/// The account as the server describes it (the parts the game reads).
struct NakamaAccount
{
    std::string UserId;
    std::string Username;
    /// The account's e-mail address (personal data: kept in memory only, never logged).
    std::string Email;
    /// When the e-mail address was verified; empty while it is not.
    std::string VerifyTime;
};

/// Names one storage object to read.
struct NakamaStorageObjectId
{
    std::string Collection;
    std::string Key;
    std::string UserId;
};

/// A stored object as read back.
struct NakamaStorageObject
{
    std::string Collection;
    std::string Key;
    std::string UserId;
    /// The value, a JSON object text.
    std::string Value;
    std::string Version;
};

/// One object to write; no version and no permissions, so the server's defaults apply.
struct NakamaWriteStorageObject
{
    std::string Collection;
    std::string Key;
    std::string Value;
};

/// The server's acknowledgement of one written object.
struct NakamaStorageAck
{
    std::string Collection;
    std::string Key;
    std::string Version;
    std::string UserId;
};

/// One listed notification as the server sends it.
struct NakamaNotification
{
    std::string Id;
    std::string Subject;
    std::string Content;
    std::int64_t Code = 0;
    std::string SenderId;
    /// Creation time text (RFC 3339).
    std::string CreateTime;
};

} // namespace korveld
