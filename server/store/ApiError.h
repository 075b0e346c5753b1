#pragma once

#include <string>

namespace korveld::server
{

/// gRPC status codes the API answers with; the HTTP status follows from the code (`HttpStatusOf`).
enum class ApiCode
{
    Ok = 0,
    Cancelled = 1,
    Unknown = 2,
    InvalidArgument = 3,
    DeadlineExceeded = 4,
    NotFound = 5,
    AlreadyExists = 6,
    PermissionDenied = 7,
    ResourceExhausted = 8,
    FailedPrecondition = 9,
    Aborted = 10,
    OutOfRange = 11,
    Unimplemented = 12,
    Internal = 13,
    Unavailable = 14,
    DataLoss = 15,
    Unauthenticated = 16,
};

/// A refused request: its code and the message the caller sees.
struct ApiError
{
    ApiCode Code = ApiCode::Internal;
    std::string Message;
};

/// The HTTP status of a code, as the gateway maps them (3, 9, 11 → 400; 5 → 404; 6, 10 → 409; 7 → 403;
/// 8 → 429; 12 → 501; 14 → 503; 4 → 504; 16 → 401; anything else 500).
int HttpStatusOf(ApiCode code);

} // namespace korveld::server
