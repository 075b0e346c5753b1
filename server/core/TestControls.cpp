/*
 * Parses fault descriptions from JSON, keeps the armed ones in a list to be looked up by target,
 * and keeps a bounded log of requests. One mutex guards the faults, the log and the stopping flag.
 * Lookups and log reads hand out copies, so a caller goes on working after the lock is released. A
 * stalled request sleeps on the condition variable that shutdown signals, and the flag is not
 * reset here, so stalls begun after shutdown return at once.
 */
#include "server/core/TestControls.h"

namespace korveld::server
{

std::optional<Fault> Fault::FromJson(const nlohmann::json& json, std::string& error)
{
    if (!json.is_object())
    {
        error = "a fault is a JSON object";
        return std::nullopt;
    }
    Fault fault;
    fault.Target = json.value("target", "");
    if (fault.Target.empty() || fault.Target.size() > 128)
    {
        error = "\"target\" must name an RPC id or an endpoint";
        return std::nullopt;
    }
    const std::string kind = json.value("kind", "");
    if (kind == "error")
    {
        fault.What = Kind::Error;
    }
    else if (kind == "stall")
    {
        fault.What = Kind::Stall;
    }
    else if (kind == "drop")
    {
        fault.What = Kind::Drop;
    }
    else if (kind == "malformed")
    {
        fault.What = Kind::Malformed;
    }
    else if (kind == "truncated")
    {
        fault.What = Kind::Truncated;
    }
    else if (kind == "count")
    {
        fault.What = Kind::Count;
    }
    else
    {
        error = "\"kind\" must be error, stall, drop, malformed, truncated or count";
        return std::nullopt;
    }
    // Reads one optional integer: an absent key counts as success and leaves the default in `out`;
    // otherwise `out` is written only after the type and both bounds (inclusive) have passed.
    auto number = [&](const char* key, int& out, int low, int high)
    {
        auto it = json.find(key);
        if (it == json.end())
        {
            return true;
        }
        if (!it->is_number_integer() || it->get<int>() < low || it->get<int>() > high)
        {
            error = std::string("\"") + key + "\" is out of range";
            return false;
        }
        out = it->get<int>();
        return true;
    };
    // The chain stops at the first failing key, so `error` names that one.
    if (!number("times", fault.Times, 0, 1000000) || !number("status", fault.Status, 0, 599) ||
        !number("code", fault.Code, 1, 16) || !number("stall_ms", fault.StallMs, 0, 600000) ||
        !number("delta", fault.Delta, -1000, 1000))
    {
        return std::nullopt;
    }
    fault.Message = json.value("message", fault.Message);
    fault.Html = json.value("html", false);
    return fault;
}

void TestControls::Arm(Fault fault)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // One fault per target: a new one replaces the old.
    std::erase_if(mFaults, [&](const Fault& armed) { return armed.Target == fault.Target; });
    mFaults.push_back(std::move(fault));
}

void TestControls::ClearFaults()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFaults.clear();
}

std::optional<Fault> TestControls::Take(const std::string& target)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mFaults.begin(); it != mFaults.end(); ++it)
    {
        if (it->Target != target)
        {
            continue;
        }
        // Copied before the count changes and before the erase, which invalidates `it`. With Times
        // 2 the first call returns a copy showing 2 and leaves 1; the second returns 1 and removes
        // the fault. Times 0 skips the decrement and stays armed.
        Fault fault = *it;
        if (it->Times > 0 && --it->Times == 0)
        {
            mFaults.erase(it);
        }
        return fault;
    }
    return std::nullopt;
}

void TestControls::Record(const std::string& method, const std::string& path, const std::string& rpc,
                          const std::string& payload, int status)
{
    nlohmann::json entry = {{"method", method}, {"path", path}, {"status", status}};
    if (!rpc.empty())
    {
        entry["rpc"] = rpc;
        entry["payload"] = payload;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mRequests.push_back(std::move(entry));
    // Entries are added one at a time under the lock, so dropping one, the oldest, is enough to
    // get back to the limit.
    if (mRequests.size() > MAX_LOGGED)
    {
        mRequests.pop_front();
    }
}

nlohmann::json TestControls::Requests() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& entry : mRequests)
    {
        list.push_back(entry);
    }
    return list;
}

void TestControls::ClearRequests()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRequests.clear();
}

void TestControls::Stall(int ms)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // The wait gives up the mutex while it sleeps, so other calls go on meanwhile. The predicate
    // keeps a spurious wake-up from ending the stall early.
    mWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return mStopping; });
}

void TestControls::Shutdown()
{
    {
        // Set under the mutex so that a thread between testing the flag and falling asleep cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
}

} // namespace korveld::server
