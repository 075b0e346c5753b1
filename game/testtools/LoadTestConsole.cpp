/*
 * Turns console commands into simulated players that are created, stepped and retired frame by
 * frame. The generate, login, delete and user-count commands only check the text fields and store
 * a batch or a ramp; the work happens in Update, which steps the players first, then the ramp, the
 * statistics and the batches. They share the one list TestUsers, and players leaving it move to
 * mDropped so that the totals still count them. New players are handed the visualizer's
 * aggregator, if there is one.
 */
#include "game/testtools/LoadTestConsole.h"

#include "engine/core/Log.h"

#include <charconv>
#include <cmath>

namespace korveld
{

using engine::Log;

namespace
{
// The end pointer is compared because from_chars stops at the first character it cannot use: 12 is
// accepted, while 12a, a leading space and a number too large for int are not. Negative numbers
// pass, so callers have to deal with them.
std::optional<int> ParseInt(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
    {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseNumber(const std::string& text)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads inf and nan, which would spoil the shares computed from a duration.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
    {
        return std::nullopt;
    }
    return value;
}
} // namespace

void StatsVisualizer::Update(float deltaSeconds)
{
    // The timer starts at zero, so the first call refreshes at once. After that the rows stay as
    // they are until RefreshTime has passed.
    mTimer -= deltaSeconds;
    if (mTimer > 0.0f)
    {
        return;
    }
    mTimer = RefreshTime;
    if (!Aggregator)
    {
        return;
    }
    const std::vector<StatsAggregator::Data> series = Aggregator->GetAll();
    for (std::size_t i = 0; i < series.size(); ++i)
    {
        if (Data.size() < i + 1)
        {
            Data.emplace_back();
        }
        Data[i] = {series[i].Name, series[i].GlidingMin(WINDOW), series[i].GlidingMax(WINDOW),
                   series[i].GlidingAvg(WINDOW)};
    }
}

NakamaLoadTests::NakamaLoadTests(LoadTestUser::Setup setup, std::uint64_t seed, StatsVisualizer* visualizer)
    : mSetup(std::move(setup)), mSeed(seed), mVisualizer(visualizer)
{
}

NakamaLoadTests::~NakamaLoadTests() = default;

std::shared_ptr<StatsAggregator> NakamaLoadTests::CurrentAggregator() const
{
    return mVisualizer ? mVisualizer->Aggregator : nullptr;
}

// Needs a list to be present. The number in the name is the list's size, so a new list starts
// again at 0, and a login batch with the same prefix repeats the names of an earlier generate
// batch. mMade keeps counting across lists, which varies the seed from player to player: with seed
// 2 and five players made before, it is 2 * 1000003 + 5 = 2000011.
LoadTestUser& NakamaLoadTests::AddUser(const std::string& prefix)
{
    auto& users = *TestUsers;
    const std::string name = prefix + "-" + std::to_string(users.size());
    users.push_back(std::make_unique<LoadTestUser>(name, LOADTEST_PASSWORD, mSetup,
                                                   mSeed * 1000003u + mMade++, CurrentAggregator().get()));
    return *users.back();
}

void NakamaLoadTests::OnGenerateClick()
{
    const auto count = ParseInt(InputUserCount);
    const auto duration = ParseNumber(InputDuration);
    if (count && duration)
    {
        mBatches.push_back({BatchKind::Generate, InputUsername, *count, *duration});
    }
}

void NakamaLoadTests::OnLoginClick()
{
    const auto count = ParseInt(InputUserCount);
    const auto duration = ParseNumber(InputDuration);
    if (count && duration)
    {
        mBatches.push_back({BatchKind::Login, InputUsername, *count, *duration});
    }
}

void NakamaLoadTests::OnDeleteClick()
{
    const auto duration = ParseNumber(InputDuration);
    if (duration)
    {
        mBatches.push_back({BatchKind::Delete, "", 0, *duration});
    }
}

void NakamaLoadTests::OnStartTest()
{
    ReplaceList();
    if (mVisualizer)
    {
        mVisualizer->Aggregator = std::make_shared<StatsAggregator>();
    }
}

void NakamaLoadTests::OnSetUserCount()
{
    const auto count = ParseInt(InputUserCount);
    const auto duration = ParseNumber(InputDuration);
    if (!TestUsers || !count || !duration || *count < 0)
    {
        return;
    }
    mTargetUserCount = *count;
    // The current size becomes the starting point, so a new command given during a ramp carries on
    // from the players present.
    mStartUserCount = static_cast<int>(TestUsers->size());
    mRemainingTime = static_cast<float>(*duration);
    mChangeDuration = static_cast<float>(*duration);
    mRamping = true;
}

void NakamaLoadTests::OnStopTest()
{
    if (TestUsers)
    {
        for (auto& user : *TestUsers)
        {
            user->SimActive = false;
        }
    }
}

void NakamaLoadTests::Update(float deltaSeconds, double gameTime)
{
    if (TestUsers)
    {
        int busy = 0;
        for (auto& user : *TestUsers)
        {
            user->Update(deltaSeconds);
            busy += user->IsIdle() ? 0 : 1;
        }
        SliderWorkload = TestUsers->empty() ? 0.0f : static_cast<float>(busy) / static_cast<float>(TestUsers->size());
        UpdateSim(deltaSeconds);
        CurrentUserCount = std::to_string(TestUsers->size());
    }
    if (mVisualizer)
    {
        mVisualizer->Update(deltaSeconds);
    }
    // After an erase the next batch slides into position i, so the index moves on only when the
    // batch stays.
    for (std::size_t i = 0; i < mBatches.size();)
    {
        if (StepBatch(mBatches[i], gameTime))
        {
            ++i;
        }
        else
        {
            mBatches.erase(mBatches.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void NakamaLoadTests::UpdateSim(float deltaSeconds)
{
    auto& users = *TestUsers;
    // Only a ramp that was asked for changes the list: the players of a batch stay.
    if (!mRamping || static_cast<int>(users.size()) == mTargetUserCount)
    {
        return;
    }
    mRemainingTime = std::max(0.0f, mRemainingTime - deltaSeconds);
    // A ramp of no length reaches its target at once.
    const float t = mChangeDuration > 0.0f ? 1.0f - mRemainingTime / mChangeDuration : 1.0f;
    // Works out the size the list should have by now and takes the difference from its real size.
    // Going from 10 to 30 players over 4 s, t is 0.25 after 1 s, the wanted size is 10 + 5 = 15,
    // and with 10 present 5 are added. A long frame is therefore caught up in one go.
    const int n = mStartUserCount + static_cast<int>(t * static_cast<float>(mTargetUserCount - mStartUserCount)) -
                  static_cast<int>(users.size());
    if (n > 0)
    {
        Log::Info("user change = " + std::to_string(n) + ", remaining: " + std::to_string(mRemainingTime) +
                  ", t = " + std::to_string(t));
        for (int i = 0; i < n; ++i)
        {
            AddUser(InputUsername).SimActive = true;
        }
    }
    else if (n < 0)
    {
        for (int i = 0; i < -n && !users.empty(); ++i)
        {
            mDropped.push_back(std::move(users.back()));
            users.pop_back();
        }
    }
    if (static_cast<int>(users.size()) == mTargetUserCount)
    {
        Log::Info("user count change done");
    }
}

bool NakamaLoadTests::StepBatch(Batch& batch, double now)
{
    if (!batch.Started)
    {
        // The first step only sets the clock and prepares the list; players are added or cleaned
        // up from the next frame on.
        batch.Started = true;
        batch.Start = now;
        if (batch.Kind != BatchKind::Delete)
        {
            ReplaceList();
        }
        else if (!TestUsers)
        {
            return false;
        }
        return true;
    }
    // A list exists by now: the first step either made one or, for a delete without a list, ended
    // the batch.
    auto& users = *TestUsers;
    const double share = batch.Duration > 0.0 ? (now - batch.Start) / batch.Duration : 1.0;
    if (batch.Kind == BatchKind::Delete)
    {
        if (batch.Next >= users.size())
        {
            return false;
        }
        // Rounded down, this is how many players are due: with 50 players, a duration of 10 s and
        // 0.3 s passed, 1.5 becomes 1. The clock restarts only when someone is due, since
        // restarting it every frame would keep short frames at zero.
        const int a = static_cast<int>(share * static_cast<double>(users.size()));
        if (a > 0)
        {
            batch.Start = now;
            for (int i = 0; i < a && batch.Next < users.size(); ++i)
            {
                users[batch.Next++]->QCleanup();
            }
        }
        return true;
    }
    if (static_cast<int>(users.size()) >= batch.Count)
    {
        return false;
    }
    // The same pacing for new players, scaled by Count. A duration of zero gives a share of 1, so
    // the whole batch is made in one frame.
    const int n = static_cast<int>(share * batch.Count);
    if (n > 0)
    {
        if (batch.Kind == BatchKind::Generate)
        {
            Log::Info("adding " + std::to_string(n) + " users");
        }
        batch.Start = now;
        for (int i = 0; i < n; ++i)
        {
            LoadTestUser& user = AddUser(batch.Prefix);
            if (batch.Kind == BatchKind::Generate)
            {
                user.QRegister();
            }
            else
            {
                user.QLogin();
            }
        }
    }
    return true;
}

void NakamaLoadTests::ReplaceList()
{
    if (TestUsers)
    {
        for (auto& user : *TestUsers)
        {
            mDropped.push_back(std::move(user));
        }
    }
    TestUsers.emplace();
}

std::int64_t NakamaLoadTests::Sum(std::int64_t (*figure)(const LoadTestUser&)) const
{
    std::int64_t sum = 0;
    // A player is owned either by mDropped or by the list, so none is counted twice.
    for (const auto& user : mDropped)
    {
        sum += figure(*user);
    }
    for (std::size_t i = 0; TestUsers && i < TestUsers->size(); ++i)
    {
        sum += figure(*(*TestUsers)[i]);
    }
    return sum;
}

int NakamaLoadTests::Errors() const
{
    return static_cast<int>(Sum([](const LoadTestUser& user) -> std::int64_t { return user.Errors(); }));
}

int NakamaLoadTests::Timeouts() const
{
    return static_cast<int>(Sum([](const LoadTestUser& user) -> std::int64_t { return user.Timeouts(); }));
}

std::int64_t NakamaLoadTests::ActionsStarted() const
{
    return Sum([](const LoadTestUser& user) { return user.ActionsStarted(); });
}

} // namespace korveld
