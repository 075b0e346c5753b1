/*
 * Carries one racer, live or ghost, from skier model creation through each race step to removal.
 * Setup copies the template, prepares the input stream, loads the outfit and binds the physics;
 * Reset then activates the model and clears the run. During the race TickPhysics advances the
 * skier, and FinishStep reports jumps, crashes and invalid ghost runs to the driver. The physics
 * holds a raw pointer to the stream, so the stream must stay alive while the model uses it.
 */
#include "game/race/PlayerLogicBase.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/model/TrackDefinition.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/physics/ISkierVisuals.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/GameplayBase.h"
#include "game/course/IRaceCourse.h"
#include "game/race/IRaceServices.h"
#include "game/race/ISkierAppearence.h"
#include "game/race/input/InputStream.h"

#include <charconv>

namespace korveld
{

using engine::Log;
using engine::Result;

// Settings is never null afterwards, which Reset and UpdateSettings rely on when they dereference
// it.
PlayerLogicBase::PlayerLogicBase(GameplayBase& gameplay, RacerSetup setup)
    : Stream(std::move(setup.Stream)), IsLive(setup.IsLive), WasLive(setup.IsLive), PlayerId(std::move(setup.PlayerId)),
      PlayerName(std::move(setup.PlayerName)),
      Settings(setup.Settings ? std::move(setup.Settings) : std::make_shared<TrackPlayerSettings>()),
      Gameplay(&gameplay), ExpectedFinishTimeMsec(setup.ExpectedFinishTimeMsec), Visible(setup.IsVisible),
      mPlayerPrefab(setup.Prefab), mSeason(setup.Season)
{
    std::size_t checkpoints = 0;
    if (gameplay.TrackRenderer != nullptr && gameplay.TrackRenderer->GetTrackDefinition() != nullptr)
    {
        checkpoints = gameplay.TrackRenderer->GetTrackDefinition()->Checkpoints().size();
    }
    // One slot per checkpoint, -1 meaning no time yet. The size is fixed here, so the course
    // definition must be loaded before racers are created; otherwise the list is empty.
    SplitTimes.assign(checkpoints, -1.0);
}

PlayerLogicBase::~PlayerLogicBase() = default;

SkierPhysicsBase* PlayerLogicBase::Physics() const
{
    return PlayerInstance.Get();
}

std::uint32_t PlayerLogicBase::CurrentFrame() const
{
    return Gameplay->Frame();
}

float PlayerLogicBase::FixedStepLength() const
{
    return Gameplay->World().FixedStep;
}

// Reads the digits after the last dot: "1.4.27" gives 27, and "27" alone also works. An empty
// part, trailing text as in "1.4.27b" or a number beyond 32 bits returns false and leaves `build`
// untouched.
bool PlayerLogicBase::ParseAppVersion(const std::string& version, std::uint32_t& build)
{
    const std::size_t dot = version.rfind('.');
    const std::string_view part =
        dot == std::string::npos ? std::string_view(version) : std::string_view(version).substr(dot + 1);
    std::uint32_t value = 0;
    const auto result = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || result.ec != std::errc() || result.ptr != part.data() + part.size())
    {
        return false;
    }
    build = value;
    return true;
}

engine::Task<Result<void>> PlayerLogicBase::Setup()
{
    Log::Info("setting up player " + PlayerName);
    if (PlayerInstance)
    {
        // A repeated setup starts from a fresh copy, so the old model and its outfit go first.
        Remove();
    }
    if (mPlayerPrefab == nullptr || mPlayerPrefab->GetGameObject() == nullptr)
    {
        co_return Result<void>::Fail("no skier template for player " + PlayerName);
    }
    engine::GameObject* copy = engine::Instantiate(*mPlayerPrefab->GetGameObject(), Gameplay->GetTransform());
    SkierPhysicsBase* physics = copy != nullptr ? copy->GetComponent<SkierPhysicsBase>() : nullptr;
    if (physics == nullptr)
    {
        if (copy != nullptr)
        {
            engine::Destroy(copy);
        }
        co_return Result<void>::Fail("could not copy the skier template for player " + PlayerName);
    }
    // The copy stays inactive until Reset, so a half-prepared skier is not shown while its outfit
    // loads.
    copy->SetActive(false);
    PlayerInstance = physics;
    SkierOutfit = copy->GetComponentInChildren<ISkierAppearence>(true);

    if (IsLive)
    {
        // A live racer gets a new recording on every setup, tagged with the step and physics
        // version it is driven with; a ghost keeps the stream it was constructed with.
        Stream = std::make_unique<InputStream>(Gameplay->World().FixedStep);
        Stream->SetPlayerSettings(Settings);
        Stream->SetPhysicsVersion(static_cast<std::uint32_t>(physics->PhysicsVersion));
        const std::string appVersion = Gameplay->Services() != nullptr ? Gameplay->Services()->AppVersion() : "";
        std::uint32_t build = 0;
        if (ParseAppVersion(appVersion, build))
        {
            Stream->SetAppVersion(build);
        }
        else if (!appVersion.empty())
        {
            Log::Warning("app version has no build number, recording 0");
        }
    }
    if (Stream)
    {
        Stream->ResetSearchIndex();
    }

    if (IRaceServices* services = Gameplay->Services())
    {
        // This object may be destroyed while the outfit loads. The weak pointer detects that, and
        // the name is copied because no member may be touched once it has expired.
        const std::weak_ptr<bool> life = mLife;
        const std::string name = PlayerName;
        Result<void> outfit = co_await services->SetupOutfit(*this);
        if (life.expired())
        {
            co_return Result<void>::Fail("player " + name + " was removed during setup");
        }
        if (!outfit)
        {
            co_return outfit;
        }
    }
    // The model may have been removed while the outfit loaded.
    physics = PlayerInstance.Get();
    if (physics == nullptr)
    {
        co_return Result<void>::Fail("skier model of player " + PlayerName + " was removed during setup");
    }

    // The stream has to be final by now, since the physics receives its raw pointer.
    physics->Init(Gameplay, this, Stream.get());
    physics->SetToStart();
    physics->SetPlayerSettings(*Settings);
    LastPlayerPos = physics->GetPosition();

    ClearRun();
    // Set only after every step has succeeded; an earlier exit must not mark the racer as loaded.
    mLoaded = true;
    co_return Result<void>::Ok();
}

// Returns the run's results to their unstarted values and leaves settings, stream and model alone.
// Split times are refilled in place, so their count still matches the checkpoints.
void PlayerLogicBase::ClearRun()
{
    CrashedAtLeastOnce = false;
    MissedAtLeastOneFlag = false;
    HasFinished = false;
    LastSegmentId = -1;
    FinishFrame = FRAME_NOT_FINISHED;
    FinishTimeMsec = FINISH_TIME_MAX_MSEC;
    mLastSplineIndex = -1;
    CurrentSplittimeIdx = -1;
    std::fill(SplitTimes.begin(), SplitTimes.end(), -1.0);
}

// Returns the physics only when a race step was made; null tells the caller there is no race
// progress to evaluate, even if a live skier has just settled.
SkierPhysicsBase* PlayerLogicBase::TickPhysics()
{
    SkierPhysicsBase* physics = Physics();
    if (physics == nullptr)
    {
        return nullptr;
    }
    if (!Gameplay->RaceStarted())
    {
        // Before the start only the live racer's skier settles; ghosts wait for the start.
        if (IsLive)
        {
            physics->PhysicsUpdate();
        }
        return nullptr;
    }
    physics->PhysicsUpdate();
    return physics;
}

void PlayerLogicBase::Reset()
{
    const PlayerOutfitDefinition& outfit = Settings->PlayerOutfit;
    Log::Info("resetting player " + PlayerName + ", Country: " + outfit.CountryCode +
              ", Nr: " + std::to_string(outfit.StartNumber));
    if (Stream)
    {
        if (IsLive)
        {
            // Only a live recording is emptied; a ghost's inputs are the run it has to replay
            // again from the beginning.
            Stream->Clear();
        }
        Stream->ResetSearchIndex();
    }
    if (SkierPhysicsBase* physics = Physics())
    {
        physics->SetToStart();
        LastPlayerPos = physics->GetPosition();
        physics->GetGameObject()->SetActive(true);
    }
    ClearRun();
}

// The outfit is released before the model is destroyed, because the appearance component sits on
// that model. A second call finds no physics and merely clears the fields again.
void PlayerLogicBase::Remove()
{
    if (SkierPhysicsBase* physics = Physics())
    {
        if (SkierOutfit != nullptr)
        {
            SkierOutfit->ReleaseOutfit();
        }
        physics->Cleanup();
        engine::Destroy(physics->GetGameObject());
    }
    SkierOutfit = nullptr;
    PlayerInstance.Reset();
    mLoaded = false;
}

void PlayerLogicBase::UpdateSettings(const TrackPlayerSettings& settings)
{
    // Only these three ski values are taken over; outfit and start number stay. The settings
    // object is shared, so every other holder sees the change too.
    Settings->SkiSettings.Edges = settings.SkiSettings.Edges;
    Settings->SkiSettings.Glide = settings.SkiSettings.Glide;
    Settings->SkiSettings.Turning = settings.SkiSettings.Turning;
    if (Stream)
    {
        Stream->SetPlayerSettings(Settings);
    }
    if (SkierPhysicsBase* physics = Physics())
    {
        physics->SetPlayerSettings(*Settings);
    }
}

float PlayerLogicBase::Progress()
{
    const SkierPhysicsBase* physics = Physics();
    if (physics == nullptr || Gameplay->TrackRenderer == nullptr)
    {
        return 0.0f;
    }
    // The call updates the sample index, so each search continues from the last one; ClearRun sets
    // it back to -1.
    return Gameplay->TrackRenderer->GetSplinePosFromWorldPos(physics->GetPosition(), mLastSplineIndex);
}

void PlayerLogicBase::Prewarm()
{
    SkierPhysicsBase* physics = Physics();
    if (physics == nullptr)
    {
        return;
    }
    // Calls the physics directly instead of through TickPhysics, so ghosts also get this one step
    // before the start.
    physics->PhysicsUpdate();
    if (ISkierVisuals* visuals = physics->GetSkierVisuals())
    {
        visuals->RefreshVisuals();
    }
}

// Works on the state the physics step has just produced, so it belongs after that step.
void PlayerLogicBase::FinishStep(bool checkReplayAfterCrash)
{
    SkierPhysicsBase* physics = Physics();
    if (physics == nullptr)
    {
        return;
    }
    LastPlayerPos = physics->GetPosition();
    if (Gameplay->FocusedPlayer() == this)
    {
        const float jump = physics->GetJumpDistance();
        // Strictly greater: a jump of exactly 5 m is not reported.
        if (jump > GameplayBase::JUMP_REPORT_DISTANCE)
        {
            Gameplay->JumpDistanceCallbackInvoke(jump);
        }
    }
    if (physics->IsCrashing())
    {
        CrashedAtLeastOnce = true;
        if (IsLive)
        {
            Gameplay->CrashCallbackInvoke();
        }
        if (checkReplayAfterCrash && !IsLive)
        {
            Gameplay->CheckForCrashedReplay();
        }
    }
    // Checked apart from crashing, because a ghost's run can be invalid without a crash in this
    // step.
    if (!IsLive && InvalidRun())
    {
        Gameplay->CheckForCrashedReplay();
    }
}

} // namespace korveld
