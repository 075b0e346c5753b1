#pragma once

#include "game/backend/StatsAggregator.h"
#include "game/testtools/LoadTestUser.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld
{

/// Per-request figures of a load test for display: for every request name the smallest, largest and mean of the
/// last 20 durations (seconds), refreshed every `RefreshTime` seconds from the shared aggregator.
class StatsVisualizer
{
public:
    struct Visuals
    {
        std::string Name;
        /// Minimum, maximum and mean of the last `WINDOW` durations.
        float Min = 0.0f;
        float Max = 0.0f;
        float Avg = 0.0f;
    };
    static constexpr int WINDOW = 20;

    /// One frame of `deltaSeconds`.
    void Update(float deltaSeconds);

    std::shared_ptr<StatsAggregator> Aggregator;
    float RefreshTime = 5.0f;
    std::vector<Visuals> Data;

private:
    float mTimer = 0.0f;
};

/// The load-test console: registers, logs in or asks to delete batches of test accounts spread over a duration,
/// and ramps the number of simulated players up or down over a duration. Commands read the console's text
/// fields; a field that is not a number makes its command do nothing. Driven once per frame with the frame's
/// length and the game time; the players' requests overlap on the network, everything else runs on this thread.
class NakamaLoadTests
{
public:
    /// Password of every simulated player.
    static constexpr const char* LOADTEST_PASSWORD = "8305917264";

    /// Players stand on `setup`; player i's behaviour is seeded from `seed` and i. The display may be null.
    NakamaLoadTests(LoadTestUser::Setup setup, std::uint64_t seed, StatsVisualizer* visualizer);
    ~NakamaLoadTests();

    void OnGenerateClick();
    void OnLoginClick();
    void OnDeleteClick();
    /// A new empty player list and, with a display, fresh statistics.
    void OnStartTest();
    /// Ramps the player count to the count field over the duration field.
    void OnSetUserCount();
    /// The players finish their queued actions and plan no more.
    void OnStopTest();

    /// One frame: every player's step, the workload, the ramp, the batches (at the frame's end).
    void Update(float deltaSeconds, double gameTime);

    std::string InputUsername = "loadtest";
    std::string InputUserCount = "0";
    std::string InputDuration = "0";
    float SliderWorkload = 0.0f;
    std::string CurrentUserCount = "0";
    /// None until a command makes the list.
    std::optional<std::vector<std::unique_ptr<LoadTestUser>>> TestUsers;

    /// Sums over every player made by this console, those dropped from the list included.
    int Errors() const;
    int Timeouts() const;
    std::int64_t ActionsStarted() const;

private:
    enum class BatchKind
    {
        Generate,
        Login,
        Delete,
    };
    struct Batch
    {
        BatchKind Kind = BatchKind::Generate;
        std::string Prefix;
        int Count = 0;
        double Duration = 0.0;
        double Start = 0.0;
        std::size_t Next = 0;
        bool Started = false;
    };

    void UpdateSim(float deltaSeconds);
    /// A new empty player list; the old players are no longer driven.
    void ReplaceList();
    std::int64_t Sum(std::int64_t (*figure)(const LoadTestUser&)) const;
    /// False when the batch is done.
    bool StepBatch(Batch& batch, double now);
    LoadTestUser& AddUser(const std::string& prefix);
    std::shared_ptr<StatsAggregator> CurrentAggregator() const;

    LoadTestUser::Setup mSetup;
    std::uint64_t mSeed;
    StatsVisualizer* mVisualizer;
    int mTargetUserCount = 0;
    int mStartUserCount = 0;
    float mRemainingTime = 0.0f;
    float mChangeDuration = 0.0f;
    bool mRamping = false;
    std::vector<Batch> mBatches;
    /// Players dropped from the list: no longer driven, kept until the console goes (their calls stay valid).
    std::vector<std::unique_ptr<LoadTestUser>> mDropped;
    std::uint64_t mMade = 0;
};

} // namespace korveld
