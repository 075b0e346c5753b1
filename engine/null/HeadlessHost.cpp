#include "engine/null/HeadlessHost.h"

namespace korveld::engine
{

HeadlessHost::HeadlessHost() : mLoop(mClock)
{
    mLoop.RenderHooks().Add([this] { ++mRenderedFrames; });
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::Step(double deltaSeconds)
{
    if (deltaSeconds > 0.0)
    {
        mClock.Advance(deltaSeconds);
    }
    mLoop.RunFrame();
}

void HeadlessHost::StepFrames(int count, double deltaSeconds)
{
    for (int i = 0; i < count; ++i)
    {
        Step(deltaSeconds);
    }
}

} // namespace korveld::engine
