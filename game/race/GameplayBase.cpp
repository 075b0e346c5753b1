/*
 * Drives one race: it owns the racers, steps them on a fixed tick and passes results to the client
 * through callbacks. Init wires in the collaborators, racers are then added live or from replays,
 * SetupPlayers loads them, ResetToStart places them and StartRace sets the callbacks. From there
 * RunFixedStep advances the racers and the frame counter, while RunFrameUpdate fades racers and
 * reports running split gaps. The focused racer is a plain pointer into the owned list, and much
 * of the behaviour turns on whether that racer is live.
 */
#include "game/race/GameplayBase.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/scene/Handle.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/model/TrackDefinition.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/physics/ISkierVisuals.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/IRaceArea.h"
#include "game/race/IRaceCamera.h"
#include "game/course/IRaceCourse.h"
#include "game/race/IRaceServices.h"
#include "game/race/ISkierAppearence.h"
#include "game/race/PlayerLogicBase.h"
#include "game/race/SkierFactory.h"
#include "game/race/input/InputStream.h"
#include "game/race/input/LogText.h"

#include <algorithm>
#include <limits>

namespace korveld
{

using engine::Log;
using engine::Result;
using engine::Vector2;
using engine::Vector3;

GameplayBase::~GameplayBase() = default;

void GameplayBase::Init(const RaceSetup& setup)
{
    CameraManager = setup.CameraManager;
    TrackRenderer = setup.TrackRenderer;
    Factory = setup.Factory;
    mSegmentManager = setup.SegmentManager;
    // MakeGhost decodes replays with this step and RaceTime multiplies by it, so it has to equal
    // the step SetLoopFixedStep gives the loop clock.
    mWorld.FixedStep = FIXED_STEP;
    mWorld.Physics = setup.Physics;
    mWorld.Terrain = setup.Terrain;
    mWorld.FrameClock = setup.LoopClock;
    mLoopClock = setup.LoopClock;
    mPlayers.clear();
    // The old focus pointed into the list just cleared, so it has to go with it.
    mFocusedPlayer = nullptr;
    mRaceStarted = false;
    mFrame = 0;
    mPaused = true;
    if (CameraManager != nullptr)
    {
        CameraManager->SetData(TrackRenderer, this);
    }
    if (mSegmentManager != nullptr)
    {
        mSegmentManager->InitFinishSpline();
    }
    SetLoopFixedStep();
}

void GameplayBase::SetLoopFixedStep()
{
    if (mLoopClock != nullptr)
    {
        mLoopClock->SetFixedDeltaTime(FIXED_STEP);
        // The race's steps fall on the same loop frames however long the set-up took: a driver that steers once a
        // loop frame then races the same run every time.
        mLoopClock->DropFixedRemainder();
    }
}

std::string GameplayBase::LoggedInPlayerName() const
{
    return mServices != nullptr ? mServices->LoggedInPlayerName() : std::string();
}

std::int32_t GameplayBase::CurrentSeason() const
{
    return mServices != nullptr ? mServices->CurrentSeason() : 0;
}

// Refuses a second live racer as well as an id that is already in the list; both refusals leave
// the list and the focus unchanged.
bool GameplayBase::AddLivePlayer(const std::string& playerId, const std::string& playerName,
                                 std::shared_ptr<TrackPlayerSettings> playerSettings)
{
    for (const auto& player : mPlayers)
    {
        if (player->IsLive)
        {
            Log::Error("live player already exists");
            return false;
        }
        if (player->PlayerId == playerId)
        {
            return false;
        }
    }
    const std::int32_t season = CurrentSeason();
    const bool experimental = mServices != nullptr && mServices->ExperimentalPhysics();
    SkierPhysicsBase* prefab =
        Factory != nullptr ? Factory->GetSkierPrefab(RaceType(), SkierFactory::LIVE_VERSION, experimental) : nullptr;
    if (!playerSettings)
    {
        playerSettings = std::make_shared<TrackPlayerSettings>();
    }
    RacerSetup racer;
    racer.Prefab = prefab;
    racer.Settings = std::move(playerSettings);
    racer.PlayerId = playerId;
    racer.PlayerName = playerName;
    racer.IsLive = true;
    racer.IsVisible = true;
    racer.Season = season;
    mPlayers.push_back(CreatePlayer(std::move(racer)));
    // The live racer takes the focus even from a ghost, since live input, crash resets and
    // settings updates reach only the focused racer.
    SetFocusedPlayer(mPlayers.back().get());
    return true;
}

// Ghosts are hidden only when a live racer has the focus and the services ask for it. With a ghost
// in focus, hiding would leave nothing to watch.
bool GameplayBase::GhostsVisible() const
{
    if (mFocusedPlayer != nullptr && mFocusedPlayer->IsLive)
    {
        return !(mServices != nullptr && mServices->HideRaceGhost());
    }
    return true;
}

// Builds a racer from a recorded input stream. Returns null when the stream is invalid or no
// prefab exists for its physics version; the callers skip a null, so one unusable replay does not
// hold up the others.
std::unique_ptr<PlayerLogicBase> GameplayBase::MakeGhost(const ReplayData& replay, const char* invalidMessage,
                                                         bool visible)
{
    auto stream = std::make_unique<InputStream>(replay.InputStreamData, mWorld.FixedStep);
    stream->SetMode(InputStream::EMode::Replay);
    if (!stream->IsValid())
    {
        Log::Error(invalidMessage + replay.PlayerName);
        return nullptr;
    }
    // The cast widens the subtraction to 64 bits, so it cannot overflow. The difference is only
    // logged and rejects nothing.
    Log::Info("replay finish time diff = " +
              std::to_string(static_cast<std::int64_t>(stream->FinishTimeMsec()) - replay.FinishTimeMsec));
    // A replay runs on the physics version stored in its stream, because the same inputs under
    // other physics could end in a different run. The experimental variant is not requested here,
    // whatever the services say.
    const auto version = static_cast<std::int32_t>(stream->PhysicsVersion());
    SkierPhysicsBase* prefab = Factory != nullptr ? Factory->GetSkierPrefab(RaceType(), version, false) : nullptr;
    if (prefab == nullptr)
    {
        Log::Info("Physics Version " + std::to_string(stream->PhysicsVersion()) + " is not available, skipping ghost");
        return nullptr;
    }
    RacerSetup ghost;
    ghost.Prefab = prefab;
    // The settings have to be taken before the next line moves the stream away.
    ghost.Settings = stream->GetPlayerSettings();
    ghost.Stream = std::move(stream);
    ghost.PlayerId = replay.PlayerId;
    ghost.PlayerName = replay.PlayerName;
    ghost.IsLive = false;
    ghost.IsVisible = visible;
    // The recorded time is kept beside the simulated one: HasPlayerWon ranks with it, and the end
    // report of a watched replay carries it.
    ghost.ExpectedFinishTimeMsec = replay.FinishTimeMsec;
    ghost.Season = replay.Season;
    return CreatePlayer(std::move(ghost));
}

// Swaps the ghosts for a new set. A live racer in focus is moved out of the list and back in at
// the front; only its owning pointer moves, so its address, and with it mFocusedPlayer, stays
// valid.
void GameplayBase::SetReplays(const std::vector<ReplayData>& replays)
{
    PlayerLogicBase* keeper = (mFocusedPlayer != nullptr && mFocusedPlayer->IsLive) ? mFocusedPlayer : nullptr;
    std::unique_ptr<PlayerLogicBase> kept;
    for (auto& player : mPlayers)
    {
        if (player.get() == keeper)
        {
            kept = std::move(player);
            continue;
        }
        // The focus is dropped before the racer is destroyed, so that the camera is told to let go
        // of it too.
        if (player.get() == mFocusedPlayer)
        {
            SetFocusedPlayer(static_cast<PlayerLogicBase*>(nullptr));
        }
        player->Remove();
    }
    mPlayers.clear();
    if (kept)
    {
        mPlayers.push_back(std::move(kept));
    }
    // Evaluated once before the first new ghost is made, so the whole set gets the same
    // visibility.
    const bool visible = GhostsVisible();
    for (const ReplayData& replay : replays)
    {
        if (auto ghost = MakeGhost(replay, InvalidReplayMessage(), visible))
        {
            mPlayers.push_back(std::move(ghost));
        }
    }
    if (mFocusedPlayer == nullptr && !mPlayers.empty())
    {
        SetFocusedPlayer(mPlayers.front().get());
    }
}

// Adds a ghost to the racers already there. An unusable replay changes neither the list nor the
// focus.
void GameplayBase::AddReplayPlayer(const ReplayData& replay, bool focus, bool wasLive)
{
    auto ghost = MakeGhost(replay, InvalidAddedReplayMessage(), GhostsVisible());
    if (!ghost)
    {
        return;
    }
    ghost->WasLive = wasLive;
    mPlayers.push_back(std::move(ghost));
    if (focus || mFocusedPlayer == nullptr)
    {
        SetFocusedPlayer(mPlayers.back().get());
    }
}

void GameplayBase::RemoveLivePlayer()
{
    mFocusedPlayer = nullptr;
    for (auto it = mPlayers.rbegin(); it != mPlayers.rend(); ++it)
    {
        if ((*it)->IsLive)
        {
            (*it)->Remove();
            // A reverse iterator's base() lies one past its element, and erase needs the element
            // itself, hence the extra step. For the last of three racers, it.base() is index 3 and
            // std::next(it).base() is index 2.
            mPlayers.erase(std::next(it).base());
            break;
        }
    }
    // The front racer takes over the focus; with an empty list this same call clears the camera's
    // player.
    SetFocusedPlayer(mPlayers.empty() ? nullptr : mPlayers.front().get());
}

// The search runs from the back, so when several racers share the id, the one added last is
// removed and the others stay. An unknown id removes nothing.
void GameplayBase::RemoveReplayPlayer(const std::string& playerId)
{
    for (auto it = mPlayers.rbegin(); it != mPlayers.rend(); ++it)
    {
        if ((*it)->PlayerId == playerId)
        {
            // The focus is cleared whichever racer holds it, so after a removal the front racer is
            // in focus.
            SetFocusedPlayer(static_cast<PlayerLogicBase*>(nullptr));
            (*it)->Remove();
            mPlayers.erase(std::next(it).base());
            break;
        }
    }
    if (!mPlayers.empty() && mFocusedPlayer == nullptr)
    {
        SetFocusedPlayer(mPlayers.front().get());
    }
}

// The focus goes first, so that neither the driver nor the camera refers to a racer while it is
// torn down.
void GameplayBase::RemoveAllPlayers()
{
    SetFocusedPlayer(static_cast<PlayerLogicBase*>(nullptr));
    for (auto& player : mPlayers)
    {
        player->Remove();
    }
    mPlayers.clear();
}

void GameplayBase::SetFocusedPlayer(PlayerLogicBase* player)
{
    // Stored before the camera check, so a driver without a camera still has a focused racer and
    // only the camera hand-over is skipped.
    mFocusedPlayer = player;
    if (CameraManager == nullptr)
    {
        Log::Error("CameraManager is null");
        return;
    }
    CameraManager->SetPlayer(player);
}

// The first racer with this name wins; an unknown name leaves the focus as it is.
void GameplayBase::SetFocusedPlayer(std::string_view playerName)
{
    for (const auto& player : mPlayers)
    {
        if (player->PlayerName == playerName)
        {
            SetFocusedPlayer(player.get());
            return;
        }
    }
}

void GameplayBase::SetFocusedPlayer(int idx)
{
    // An index outside the list is a caller error; the focus stays as it is.
    if (idx < 0 || static_cast<std::size_t>(idx) >= mPlayers.size())
    {
        Log::Error("focus index out of range: " + std::to_string(idx));
        return;
    }
    SetFocusedPlayer(mPlayers[static_cast<std::size_t>(idx)].get());
}

// Cycles through the racers while a replay is watched. A live racer in focus keeps it, as its
// input would otherwise stop being recorded.
void GameplayBase::FocusNextPlayer()
{
    if (mFocusedPlayer == nullptr || mFocusedPlayer->IsLive || mPlayers.empty())
    {
        return;
    }
    for (std::size_t i = 0; i < mPlayers.size(); ++i)
    {
        if (mPlayers[i].get() == mFocusedPlayer)
        {
            // The modulo wraps at the end of the list: with three racers, index 2 leads to (2 + 1)
            // % 3 = 0.
            mFocusedPlayer = mPlayers[(i + 1) % mPlayers.size()].get();
            return;
        }
    }
}

SkierPhysicsBase* GameplayBase::FocusedPhysics() const
{
    return mFocusedPlayer != nullptr ? mFocusedPlayer->Physics() : nullptr;
}

// Looks at the focused racer alone, so a live racer out of focus gives false. A true result also
// means that mFocusedPlayer is not null, which the callers rely on.
bool GameplayBase::HasLivePlayer() const
{
    return mFocusedPlayer != nullptr && mFocusedPlayer->IsLive;
}

PlayerLogicBase* GameplayBase::GetByPlayerId(std::string_view playerId) const
{
    for (const auto& player : mPlayers)
    {
        if (player->PlayerId == playerId)
        {
            return player.get();
        }
    }
    return nullptr;
}

// Loads the racers one after another. The first failure ends the loop and is returned, and the
// racers after it are not set up.
engine::Task<Result<void>> GameplayBase::SetupPlayers()
{
    Log::Info("start loading player assets");
    // The driver or its racer list may change while a racer loads: nothing is touched after a suspension before
    // the driver and the racer are known to be still there.
    engine::Handle<GameplayBase> self(this);
    for (std::size_t i = 0; i < mPlayers.size(); ++i)
    {
        PlayerLogicBase* player = mPlayers[i].get();
        Result<void> setup = co_await player->Setup();
        if (!self)
        {
            co_return Result<void>::Fail("race driver destroyed while the racers were set up");
        }
        // The list may have shrunk or the slot may hold another racer by now, so both index and
        // pointer are checked. The old pointer is only compared, not followed, until the match is
        // certain. The check on self has to come first, since even reading mPlayers needs a living
        // driver.
        if (i >= mPlayers.size() || mPlayers[i].get() != player)
        {
            co_return Result<void>::Fail("racers changed while they were set up");
        }
        if (!setup)
        {
            co_return setup;
        }
        player->Reset();
    }
    Log::Info("finished loading player assets");
    co_return Result<void>::Ok();
}

// An empty list counts as loaded, which is why RunFrameUpdate tests the focus separately.
bool GameplayBase::PlayersLoaded() const
{
    return std::all_of(mPlayers.begin(), mPlayers.end(), [](const auto& player) { return player->Loaded(); });
}

void GameplayBase::ResetToStart()
{
    Log::Info("ResetToStart: " + std::to_string(mPlayers.size()) + " players");
    for (const auto& player : mPlayers)
    {
        if (!player->Loaded())
        {
            Log::Error("player " + player->PlayerName + " not loaded.");
            // Without a skier model there is nothing to place; the racer stays as it is until it is set up.
            continue;
        }
        player->Reset();
    }
    // StartRace turns calls away while this flag is set, so clearing it is what allows another
    // run.
    mRaceStarted = false;
    mFrame = 0;
    mPaused = false;
    // This is a second pass so that no racer is prewarmed before the others are reset and the
    // frame counter is back at 0.
    for (const auto& player : mPlayers)
    {
        if (player->Loaded())
        {
            player->Prewarm();
            player->Prewarm();
        }
    }
    Log::Info("ResetToStart: done");
}

void GameplayBase::PreparePlayer()
{
    if (mSegmentManager == nullptr || !mSegmentManager->PlayStartBeep())
    {
        Log::Warning("start area not set");
    }
}

// A call during a started race is ignored together with its callbacks, and those of the first call
// stay in force.
void GameplayBase::StartRace(RaceFinishedCallback raceFinishedCallback, SplitTimeCallback splitTimeCallback,
                             SplitTimeUpdateCallback splitTimeUpdateCallback, CrashCallback crashCallback,
                             JumpDistanceCallback jumpDistanceCallback, FlagMissedCallback flagMissedCallback)
{
    if (mRaceStarted)
    {
        Log::Warning("StartRace called, but already started");
        return;
    }
    Log::Info("StartRace");
    mRaceStarted = true;
    mRaceFinishedCallback = std::move(raceFinishedCallback);
    mSplitTimeCallback = std::move(splitTimeCallback);
    mSplitTimeUpdateCallback = std::move(splitTimeUpdateCallback);
    mCrashCallback = std::move(crashCallback);
    mJumpDistanceCallback = std::move(jumpDistanceCallback);
    mFlagMissedCallback = std::move(flagMissedCallback);
    // Live input is stored by frame number and race time is computed from it, so counting has to
    // begin anew with the race.
    mFrame = 0;
    mPaused = false;
    // Loop time may have built up since Init while the racers were loading, so the remainder is
    // dropped again just before the first race tick.
    SetLoopFixedStep();

    const bool hideGhosts = mServices != nullptr && mServices->HideRaceGhost();
    const bool focusedLive = mFocusedPlayer != nullptr && mFocusedPlayer->IsLive;
    for (const auto& player : mPlayers)
    {
        // Visibility is decided afresh, as focus or setting may have changed since the ghosts were
        // made. With a live racer in focus and hiding on, ghosts disappear; with a replay in
        // focus, everyone shows.
        player->Visible = !focusedLive || player->IsLive || !hideGhosts;
        if (SkierPhysicsBase* physics = player->Physics())
        {
            if (ISkierVisuals* visuals = physics->GetSkierVisuals())
            {
                visuals->Init();
            }
            physics->SetSimulationPhase(SkierPhysicsBase::ESimulationPhase::Starting);
        }
    }
    if (mSegmentManager != nullptr)
    {
        mSegmentManager->PlayStartSounds();
    }
}

// Runs one tick. No racer steps until all are loaded, so none gets ahead of the others; the frame
// counter depends on mRaceStarted alone.
void GameplayBase::RunFixedStep()
{
    if (PlayersLoaded())
    {
        // Index-based: a racer's report may lead a client to change the list; stepping stops at the new end.
        for (std::size_t i = 0; i < mPlayers.size(); ++i)
        {
            mPlayers[i]->FixedStep();
        }
    }
    if (mRaceStarted)
    {
        // Counted after the racers have stepped: with a 0.02 s step, RaceTime is 0 during the
        // first race tick and 0.02 after it.
        ++mFrame;
        if (RaceTime() > PlayerLogicBase::FINISH_TIME_MAX_SEC)
        {
            // Cleared callbacks make this a single report; the racers keep stepping.
            ReportRaceEnd(RaceEndReason::Cancelled, PlayerLogicBase::FINISH_TIME_MAX_MSEC);
        }
    }
}

void GameplayBase::RunFrameUpdate()
{
    if (!PlayersLoaded() || mFocusedPlayer == nullptr)
    {
        return;
    }
    for (const auto& player : mPlayers)
    {
        float alpha = 1.0f;
        if (player.get() != mFocusedPlayer)
        {
            const float d = Vector3::Distance(mFocusedPlayer->LastPlayerPos, player->LastPlayerPos);
            // Racers near the focused one fade out so that they do not cover it: alpha is 0 up to
            // a distance of 1, (3 - 1) / 4 = 0.5 at 3, and 1 from 5 on.
            alpha = engine::Mathf::Clamp01((d - 1.0f) / 4.0f);
        }
        if (player->SkierOutfit != nullptr)
        {
            player->SkierOutfit->SetAlpha(alpha);
        }
    }
    UpdateSplittimes();
}

// Reports the running gap at checkpoints that just one of two racers has reached. Race time stands
// in for the missing split, so the gap grows every tick until the trailing racer gets there. The
// sign is focused minus other: negative means the focused racer leads. Checkpoints both have
// passed are not reported here.
void GameplayBase::UpdateSplittimes()
{
    if (mFocusedPlayer == nullptr || mPlayers.size() != 2)
    {
        return;
    }
    const PlayerLogicBase* focused = mFocusedPlayer;
    const PlayerLogicBase* other = mPlayers[0].get() == focused ? mPlayers[1].get() : mPlayers[0].get();
    const std::int32_t f = focused->CurrentSplittimeIdx;
    const std::int32_t o = other->CurrentSplittimeIdx;
    const float t = RaceTime();
    auto split = [](const PlayerLogicBase* player, std::int32_t k)
    {
        return k >= 0 && static_cast<std::size_t>(k) < player->SplitTimes.size()
                   ? static_cast<float>(player->SplitTimes[static_cast<std::size_t>(k)])
                   : -1.0f;
    };
    if (!mSplitTimeUpdateCallback)
    {
        return;
    }
    if (o < f)
    {
        // The focused racer leads. With its index at 2 and the other's at 1, only checkpoint 2 is
        // reported; a split of 31.0 at race time 31.4 gives -0.4.
        for (std::int32_t k = o + 1; k <= f; ++k)
        {
            mSplitTimeUpdateCallback(k, split(focused, k) - t);
        }
    }
    else if (f < o)
    {
        // The other racer leads, so the roles swap: its split of 20.0 at race time 20.5 gives
        // +0.5.
        for (std::int32_t k = f + 1; k <= o; ++k)
        {
            mSplitTimeUpdateCallback(k, t - split(other, k));
        }
    }
}

// Lists the gaps from the given racer's view in checkpoint order, negative where it is ahead.
// Entries up to the lower of the two indices are final, the rest still run with race time. With
// the player at index 2 and the other at 0, entry 0 is a difference of two splits, and entries 1
// and 2 are the player's split minus race time. The result is empty for null, a lone racer or more
// than two racers.
std::vector<float> GameplayBase::GetSplittimeDiffsForPlayer(const PlayerLogicBase* player) const
{
    std::vector<float> diffs;
    if (player == nullptr || mPlayers.size() <= 1)
    {
        return diffs;
    }
    if (mPlayers.size() > 2)
    {
        Log::Error("This function is not yet compatible with more than 2 players");
        return diffs;
    }
    const PlayerLogicBase* other = nullptr;
    for (const auto& candidate : mPlayers)
    {
        if (candidate.get() != player)
        {
            other = candidate.get();
        }
    }
    if (other == nullptr)
    {
        return diffs;
    }
    auto split = [](const PlayerLogicBase* racer, std::int32_t k)
    {
        return k >= 0 && static_cast<std::size_t>(k) < racer->SplitTimes.size()
                   ? racer->SplitTimes[static_cast<std::size_t>(k)]
                   : -1.0;
    };
    const std::int32_t p = player->CurrentSplittimeIdx;
    const std::int32_t o = other->CurrentSplittimeIdx;
    const float t = RaceTime();
    for (std::int32_t i = 0; i <= std::min(p, o); ++i)
    {
        // The subtraction is done in double and narrowed last, so a small gap between two long
        // times loses little precision.
        diffs.push_back(static_cast<float>(split(player, i) - split(other, i)));
    }
    if (p > o)
    {
        for (std::int32_t k = o + 1; k <= p; ++k)
        {
            diffs.push_back(static_cast<float>(split(player, k)) - t);
        }
    }
    else if (o > p)
    {
        for (std::int32_t k = p + 1; k <= o; ++k)
        {
            diffs.push_back(t - static_cast<float>(split(other, k)));
        }
    }
    return diffs;
}

// Gives one entry per checkpoint of the track, null where no racer has a time yet, and an empty
// list without a track. The pointers are borrowed from mPlayers and end with their racers.
std::vector<PlayerLogicBase*> GameplayBase::GetLeadingPlayersForCheckpoints() const
{
    std::size_t count = 0;
    if (TrackRenderer != nullptr && TrackRenderer->GetTrackDefinition() != nullptr)
    {
        count = TrackRenderer->GetTrackDefinition()->Checkpoints().size();
    }
    std::vector<PlayerLogicBase*> leaders(count, nullptr);
    for (std::size_t i = 0; i < count; ++i)
    {
        double best = std::numeric_limits<double>::max();
        for (const auto& player : mPlayers)
        {
            if (i < player->SplitTimes.size())
            {
                const double time = player->SplitTimes[i];
                // Zero or negative times count as not set. The strict comparison leaves a tie with
                // the racer that comes first in the list.
                if (time > 0.0 && time < best)
                {
                    best = time;
                    leaders[i] = player.get();
                }
            }
        }
    }
    return leaders;
}

bool GameplayBase::HasPlayerWon(const SkierPhysicsBase* player) const
{
    const PlayerLogicBase* winner = nullptr;
    std::int32_t best = std::numeric_limits<std::int32_t>::max();
    for (const auto& racer : mPlayers)
    {
        // The later of the two times counts, so a ghost recorded at 61200 ms ranks with 61200 even
        // if its simulation finishes at 61180. On equal results the earlier racer in the list
        // wins.
        const std::int32_t time = std::max(racer->ExpectedFinishTimeMsec, racer->FinishTimeMsec);
        if (time < best)
        {
            best = time;
            winner = racer.get();
        }
    }
    // The test on player is needed: a winner without physics would otherwise match a null
    // argument.
    return winner != nullptr && player != nullptr && winner->Physics() == player;
}

// A live racer in focus ends the race alone, without waiting for the ghosts. While it is still on
// the course, RaceFinishedForAll is false as well, so the second branch serves watched replays,
// where everyone has to finish.
void GameplayBase::CheckForRaceFinished()
{
    if (mFocusedPlayer != nullptr && mFocusedPlayer->HasFinished && mFocusedPlayer->IsLive)
    {
        const RaceEndReason reason =
            mFocusedPlayer->InvalidRun() ? RaceEndReason::FinishedWithCrashOrFlagMiss : RaceEndReason::Finished;
        // The finish time is passed by value and mFocusedPlayer is not read afterwards, because
        // the client may change the racers from inside the report.
        ReportRaceEnd(reason, mFocusedPlayer->FinishTimeMsec);
        if (mSegmentManager != nullptr)
        {
            mSegmentManager->PlayFinishSound(true);
        }
    }
    else if (RaceFinishedForAll())
    {
        ReportRaceEnd(RaceEndReason::ReplayFinished,
                      mFocusedPlayer != nullptr ? mFocusedPlayer->ExpectedFinishTimeMsec : 0);
    }
}

// GetLivePlayerReplay hands out no run with a crash or a missed flag, so one that turns up in a
// ghost marks the replay as broken and ends the race. With a live racer in focus the check is
// skipped, and a failing ghost does not stop that racer's run.
void GameplayBase::CheckForCrashedReplay()
{
    if (mFocusedPlayer != nullptr && mFocusedPlayer->IsLive)
    {
        return;
    }
    for (const auto& player : mPlayers)
    {
        if (player->InvalidRun())
        {
            Log::Warning(std::string("invalid replay, crash=") + LogText::Bool(player->CrashedAtLeastOnce) +
                         ", missed=" + LogText::Bool(player->MissedAtLeastOneFlag));
            // Cleared before the report, since StartRace called from inside the callback would be
            // refused otherwise. The return after the report matters too: the client may have
            // changed the list, and the loop could not go on over it.
            mRaceStarted = false;
            ReportRaceEnd(RaceEndReason::ReplayCrashed, 0);
            return;
        }
    }
}

void GameplayBase::ReportRaceEnd(RaceEndReason reason, std::int32_t timeMsec)
{
    // The callbacks are cleared before the report, so a client that starts a new race from inside it keeps the
    // callbacks it sets.
    RaceFinishedCallback report = std::move(mRaceFinishedCallback);
    // Moving the callback out need not leave the member empty; setting it to null here is what
    // turns a second report into a no-op.
    DisableCallbacks();
    if (report)
    {
        report(reason, timeMsec);
    }
}

void GameplayBase::DisableCallbacks()
{
    mRaceFinishedCallback = nullptr;
    mSplitTimeCallback = nullptr;
    mSplitTimeUpdateCallback = nullptr;
    mCrashCallback = nullptr;
    mFlagMissedCallback = nullptr;
}

// Stores the input under the current frame number, so repeated calls between two ticks address the
// same frame. Calls before the start, after the finish or with a ghost in focus are dropped, which
// keeps them out of the recording.
void GameplayBase::SetLiveInput(float xAxis, float yAxis, bool jumpKey)
{
    if (mRaceStarted && mFocusedPlayer != nullptr && mFocusedPlayer->IsLive && !mFocusedPlayer->HasFinished &&
        mFocusedPlayer->Stream)
    {
        mFocusedPlayer->Stream->SetInput(mFrame, xAxis, yAxis, jumpKey);
    }
}

void GameplayBase::SetLivePlayerStartFactor(float startFactor)
{
    if (HasLivePlayer() && mFocusedPlayer->Stream)
    {
        mFocusedPlayer->Stream->SetStartFactor(startFactor);
    }
}

void GameplayBase::ResetAfterCrash()
{
    if (HasLivePlayer())
    {
        mFocusedPlayer->ResetAfterCrash();
    }
}

void GameplayBase::SetLivePlayerSettings(const TrackPlayerSettings& settings)
{
    if (HasLivePlayer())
    {
        mFocusedPlayer->UpdateSettings(settings);
    }
}

// Packs a run into a record that MakeGhost can turn back into a racer. The encoded inputs carry
// the run, not positions, so playing it back means simulating it again.
ReplayData GameplayBase::MakeReplay(const PlayerLogicBase& player, std::string playerName) const
{
    ReplayData replay;
    replay.PlayerId = player.PlayerId;
    replay.PlayerName = std::move(playerName);
    replay.FinishTimeMsec = player.FinishTimeMsec;
    replay.InputStreamData = player.Stream ? player.Stream->GetEncodedData() : std::string();
    replay.Weather = TrackRenderer != nullptr ? TrackRenderer->GetWeather() : WeatherType::Sun;
    replay.Season = CurrentSeason();
    return replay;
}

// Gives nothing when the run has a crash or a missed flag, or when no live racer has the focus.
std::optional<ReplayData> GameplayBase::GetLivePlayerReplay() const
{
    if (!HasLivePlayer() || mFocusedPlayer->InvalidRun())
    {
        return std::nullopt;
    }
    return MakeReplay(*mFocusedPlayer, LoggedInPlayerName());
}

// Unlike GetLivePlayerReplay, this includes invalid runs. The suffix on the name tells live runs
// and ghosts apart.
std::vector<ReplayData> GameplayBase::GetAllReplays() const
{
    std::vector<ReplayData> replays;
    for (const auto& player : mPlayers)
    {
        replays.push_back(
            MakeReplay(*player, player->IsLive ? LoggedInPlayerName() + "-live" : player->PlayerName + "-ghost"));
    }
    return replays;
}

// When the logged-in player appears more than once, the names alone would not tell the entries
// apart, so the racer marked WasLive gets the suffix. With a single entry under that id the name
// stands as it is.
std::vector<std::string> GameplayBase::GetReplayPlayerNames() const
{
    const std::string ownId = mServices != nullptr ? mServices->LoggedInPlayerId() : std::string();
    const auto own =
        std::count_if(mPlayers.begin(), mPlayers.end(), [&](const auto& player) { return player->PlayerId == ownId; });
    std::vector<std::string> names;
    for (const auto& player : mPlayers)
    {
        names.push_back(player->WasLive && own > 1 ? player->PlayerName + " (You)" : player->PlayerName);
    }
    return names;
}

bool GameplayBase::RaceFinishedFocused() const
{
    return mFocusedPlayer != nullptr && mFocusedPlayer->HasFinished;
}

// An empty list counts as finished.
bool GameplayBase::RaceFinishedForAll() const
{
    return std::all_of(mPlayers.begin(), mPlayers.end(), [](const auto& player) { return player->HasFinished; });
}

// Computed from the tick count, so it is independent of the frame rate: frame 150 at 0.02 s gives
// 3.0 s. Multiplying each time, instead of adding up steps, keeps rounding errors from piling up.
float GameplayBase::RaceTime() const
{
    return static_cast<float>(mFrame) * mWorld.FixedStep;
}

float GameplayBase::SpeedMps() const
{
    const SkierPhysicsBase* physics = FocusedPhysics();
    return physics != nullptr ? physics->GetSpeedMps() : 0.0f;
}

std::int32_t GameplayBase::CheckPlayerSegment(const Vector3& position, std::int32_t lastSegmentId) const
{
    if (mSegmentManager == nullptr)
    {
        return -1;
    }
    // Segments are looked up in plan view: the height is dropped and world z becomes the second
    // coordinate, as for the finish gates below.
    return mSegmentManager->GetSegmentId(Vector2(position.x, position.z), lastSegmentId);
}

void GameplayBase::SetFinishZoom(float finishZoom)
{
    if (CameraManager != nullptr)
    {
        CameraManager->SetFinishZoom(finishZoom);
    }
}

std::shared_ptr<FinishController> GameplayBase::CreateFinishController()
{
    return mSegmentManager != nullptr ? mSegmentManager->CreateFinishController(*this) : nullptr;
}

std::shared_ptr<FinishController> GameplayBase::CreateFinishController(std::int32_t segmentId)
{
    return mSegmentManager != nullptr ? mSegmentManager->CreateFinishController(*this, segmentId) : nullptr;
}

std::int32_t GameplayBase::GetAreaVersion() const
{
    std::int32_t version = 0;
    if (mServices == nullptr || !mServices->GetAreaVersion(version))
    {
        Log::Error("could not get area version");
        // A failed call may have written to version, so the failure path returns a plain 0.
        return 0;
    }
    return version;
}

// True means that the segment has a finish area, even if its position cannot be found. Both gates
// are then (0, 0), as they are set to zero before anything else.
bool GameplayBase::IsInFinishSegment(std::int32_t segmentId, Vector2& leftFinishGate, Vector2& rightFinishGate) const
{
    leftFinishGate = Vector2::Zero();
    rightFinishGate = Vector2::Zero();
    if (mSegmentManager == nullptr || !mSegmentManager->HasObjectGroup(segmentId))
    {
        return false;
    }
    const std::int32_t finishId = mSegmentManager->GetFinishAreaId(segmentId);
    if (finishId < 0)
    {
        return false;
    }
    Vector3 position;
    Vector3 forward;
    Vector3 right;
    if (mSegmentManager->GetFinishPosition(finishId, position, forward, right))
    {
        // The gates lie 6 units to each side of the finish position: at x = 100 with right = (1,
        // 0, 0) they are at x = 94 and x = 106.
        const Vector3 left3 = position - right * 6.0f;
        const Vector3 right3 = position + right * 6.0f;
        leftFinishGate = Vector2(left3.x, left3.z);
        rightFinishGate = Vector2(right3.x, right3.z);
    }
    return true;
}

// Removing the racers also clears the camera's player, so the camera manager has to be alive
// still. The renderer pointer is set to null at the end, which lets a second call pass without
// touching it.
void GameplayBase::Release()
{
    RemoveAllPlayers();
    if (TrackRenderer != nullptr)
    {
        TrackRenderer->Release();
        TrackRenderer->DestroyRenderer();
        TrackRenderer = nullptr;
    }
}

// Unlike ReportRaceEnd, this leaves the callbacks set, so a further call reports again.
void GameplayBase::RaceFinishedCallbackInvoke(RaceEndReason reason, std::int32_t timeMsec)
{
    if (mRaceFinishedCallback)
    {
        mRaceFinishedCallback(reason, timeMsec);
    }
}

void GameplayBase::SplitTimeCallbackInvoke(bool focusedPlayer, float raceTime)
{
    if (mSplitTimeCallback)
    {
        mSplitTimeCallback(focusedPlayer, raceTime);
    }
}

void GameplayBase::CrashCallbackInvoke()
{
    if (mCrashCallback)
    {
        mCrashCallback();
    }
}

void GameplayBase::JumpDistanceCallbackInvoke(float distance)
{
    if (mJumpDistanceCallback)
    {
        mJumpDistanceCallback(distance);
    }
}

// ReportRaceEnd clears this callback before it reports, so a flag missed while the racers keep
// stepping after the end goes unreported.
void GameplayBase::FlagMissedCallbackInvoke()
{
    if (mFlagMissedCallback)
    {
        mFlagMissedCallback();
    }
}

} // namespace korveld
