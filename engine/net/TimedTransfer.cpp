#include "engine/net/TimedTransfer.h"

#include "engine/async/Scheduler.h"

namespace korveld::engine
{

namespace
{
/// Aborts a transfer still running when the waiting task goes away (its frame is destroyed).
struct TransferGuard
{
    std::shared_ptr<HttpClient> http;
    std::uint64_t id = 0;
    bool active = true;
    ~TransferGuard()
    {
        if (active && http)
        {
            http->Abort(id);
        }
    }
};
} // namespace

Task<std::optional<HttpClient::ResponseResult>> SendWithTimeout(std::shared_ptr<HttpClient> http,
                                                                HttpRequest request, std::function<double()> now,
                                                                double timeoutSeconds)
{
    const double deadline = now() + timeoutSeconds;
    HttpClient::Transfer transfer = http->Send(std::move(request));
    TransferGuard guard{http, transfer.id};
    while (!transfer.operation.IsDone())
    {
        http->Poll(0);
        if (transfer.operation.IsDone())
        {
            break;
        }
        if (now() >= deadline)
        {
            http->Abort(transfer.id);
            guard.active = false;
            co_return std::nullopt;
        }
        co_await NextFrame();
    }
    guard.active = false;
    co_return transfer.operation.GetResult();
}

} // namespace korveld::engine
