#pragma once

#include <string>
#include <utility>

namespace korveld
{

/// The result of every backend operation: whether it reached its goal and a text. On success the text is the
/// reply's payload (an RPC's JSON text, a stored value, "" for a notification delete) or "ok"; on failure it is a
/// readable error text (one of the client's fixed texts or the server's or transport's own message).
class BackendReply
{
public:
    BackendReply(bool success, std::string message) : mSuccess(success), mMessage(std::move(message)) {}

    /// The operation reached its goal.
    bool Success() const { return mSuccess; }
    /// The payload on success, the error text on failure.
    const std::string& Message() const { return mMessage; }

private:
    bool mSuccess = false;
    std::string mMessage;
};

/// The answer of controller operations that report a result record: success flag and text.
struct DefaultResult
{
    bool Success = false;
    std::string Message;
};

} // namespace korveld
