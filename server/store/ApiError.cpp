/*
 * Translates the API's error codes into HTTP statuses through a single switch without state, in
 * which several codes may share one status.
 */
#include "server/store/ApiError.h"

namespace korveld::server
{

int HttpStatusOf(ApiCode code)
{
    switch (code)
    {
    case ApiCode::Ok:
        return 200;
    case ApiCode::Cancelled:
        return 499;
    case ApiCode::InvalidArgument:
    case ApiCode::FailedPrecondition:
    case ApiCode::OutOfRange:
        return 400;
    case ApiCode::DeadlineExceeded:
        return 504;
    case ApiCode::NotFound:
        return 404;
    case ApiCode::AlreadyExists:
    case ApiCode::Aborted:
        return 409;
    case ApiCode::PermissionDenied:
        return 403;
    case ApiCode::ResourceExhausted:
        return 429;
    case ApiCode::Unimplemented:
        return 501;
    case ApiCode::Unavailable:
        return 503;
    case ApiCode::Unauthenticated:
        return 401;
    // Unknown, Internal and DataLoss end here, as does a number outside the enum, so the caller
    // gets a status in every case.
    default:
        return 500;
    }
}

} // namespace korveld::server
