/*
 * Test doubles for a race's surroundings answer from public fields that a test fills in, and
 * several count the calls they receive. Each gate added is stored twice, as a control point in
 * Track and as a flag pair in Gates, and gate centres are read back from the flag pairs. In the
 * area, a segment id finds its entry in Groups, whose FinishId is in turn the key into Finishes.
 */
#include "tests/support/race/FakeRaceWorld.h"

#include "engine/math/Mathf.h"
#include "game/race/PlayerLogicBase.h"

#include <algorithm>

namespace korveld::test
{

using engine::Vector2;
using engine::Vector3;

int FakeCourse::AddGate(float z, bool checkpoint, float halfWidth, TrackDefinition::EGateType type)
{
    // The control point takes the full width, the poles half of it each side: a halfWidth of 2
    // passes 4 here and puts the poles at x = 2 and x = -2.
    const int cp =
        Track.AddControlPoint(Vector3(0.0f, 0.0f, z), Vector3::Up(), type, checkpoint, 2.0f * halfWidth, 0.0f);
    FlagPair gate;
    gate.Set(nullptr, nullptr, Vector3(halfWidth, 0.0f, z), Vector3(-halfWidth, 0.0f, z), Track.GetCp(cp), false);
    Gates.push_back(gate);
    // This index counts entries in Gates, as GatePosition and GetGatePose expect; it is not the
    // control point index cp.
    return static_cast<int>(Gates.size()) - 1;
}

float FakeCourse::GetSplinePosFromWorldPos(const Vector3& position, std::int32_t& startIndex) const
{
    // The incoming value is ignored and replaced by z cut to a whole number, not by a gate index.
    // With Length 3000, z = 1500 gives 1500 here and 0.5 as the result; positions before the start
    // give 0, those past Length give 1.
    startIndex = static_cast<std::int32_t>(position.z);
    return engine::Mathf::Clamp01(position.z / Length);
}

Vector3 FakeCourse::GatePosition(std::int32_t index) const
{
    // A negative index becomes a huge unsigned one, so at() throws for it just as for one past the
    // end.
    const FlagPair& gate = Gates.at(static_cast<std::size_t>(index));
    return (gate.PositionLeft() + gate.PositionRight()) * 0.5f;
}

std::int32_t FakeArea::GetSegmentId(const Vector2& position2d, std::int32_t /*lastSegmentId*/) const
{
    // Calling an empty std::function would throw, hence the test first.
    return SegmentAt ? SegmentAt(position2d) : 0;
}

bool FakeArea::PlayStartBeep()
{
    if (!HasStartArea)
    {
        return false;
    }
    ++StartBeeps;
    return true;
}

bool FakeArea::PlayStartSounds()
{
    if (!HasStartArea)
    {
        return false;
    }
    ++StartSounds;
    return true;
}

void FakeArea::PlayFinishSound(bool /*isWin*/)
{
    if (HasFinishArea)
    {
        ++FinishSounds;
    }
}

std::shared_ptr<FinishController> FakeArea::CreateFinishController(ISkierRaceContext& /*gamePlay*/)
{
    // Both overloads share this counter.
    ++FinishControllers;
    return nullptr;
}

std::shared_ptr<FinishController> FakeArea::CreateFinishController(ISkierRaceContext& /*gamePlay*/,
                                                                   std::int32_t /*segmentId*/)
{
    ++FinishControllers;
    return nullptr;
}

bool FakeArea::HasObjectGroup(std::int32_t segmentId) const
{
    return Groups.count(segmentId) != 0;
}

std::int32_t FakeArea::GetFinishAreaId(std::int32_t segmentId) const
{
    auto it = Groups.find(segmentId);
    // -1 also comes back for a listed group that kept its default FinishId; HasObjectGroup tells
    // the two apart.
    return it == Groups.end() ? -1 : it->second.FinishId;
}

bool FakeArea::GetFinishPosition(std::int32_t finishId, Vector3& position, Vector3& forward, Vector3& right) const
{
    auto it = Finishes.find(finishId);
    if (it == Finishes.end())
    {
        // The three outputs keep the caller's values on failure.
        return false;
    }
    position = it->second.Position;
    forward = it->second.Forward;
    right = it->second.Right;
    return true;
}

std::vector<std::vector<Vector2>> FakeArea::GetEdgePolylines(std::int32_t segmentId) const
{
    auto it = Groups.find(segmentId);
    return it == Groups.end() ? std::vector<std::vector<Vector2>>{} : it->second.Edges;
}

bool FakeServices::GetAreaVersion(std::int32_t& version) const
{
    if (!AreaVersion)
    {
        return false;
    }
    version = *AreaVersion;
    return true;
}

engine::Task<engine::Result<void>> FakeServices::SetupOutfit(PlayerLogicBase& racer)
{
    // Counted before the name check, so failed loads are included.
    ++OutfitCalls;
    if (std::find(FailingOutfits.begin(), FailingOutfits.end(), racer.PlayerName) != FailingOutfits.end())
    {
        co_return engine::Result<void>::Fail("outfit of " + racer.PlayerName + " failed to load");
    }
    co_return engine::Result<void>::Ok();
}

ReplayData MakeReplay(const std::string& encoded, const std::string& playerId, std::int32_t finishTimeMsec,
                      std::int32_t season)
{
    ReplayData replay;
    replay.InputStreamData = encoded;
    replay.PlayerId = playerId;
    replay.PlayerName = "ghost " + playerId;
    replay.FinishTimeMsec = finishTimeMsec;
    replay.Season = season;
    return replay;
}

} // namespace korveld::test
