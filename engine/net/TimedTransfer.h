#pragma once

#include "engine/async/Task.h"
#include "engine/net/HttpClient.h"

#include <functional>
#include <memory>
#include <optional>

namespace korveld::engine
{

/// Sends `request` on `http` and waits for it on the frame loop, polling the client once per frame, until it ends
/// or `timeoutSeconds` have passed on the clock `now` (a clock that only moves forward; the loop's real time in
/// the application, a manual one in tests). Answers the transfer's result, or none when it ran into the time-out;
/// the transfer is aborted then, and also when the waiting task goes away.
Task<std::optional<HttpClient::ResponseResult>> SendWithTimeout(std::shared_ptr<HttpClient> http,
                                                                HttpRequest request, std::function<double()> now,
                                                                double timeoutSeconds);

} // namespace korveld::engine
