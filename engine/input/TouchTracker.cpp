/*
 * Turns raw finger events into per-frame touches with small reusable ids. `BeginFrame` has to run
 * before a frame's events: it drops finished touches and makes the current positions the base for
 * movement. Touches and finger records are parallel vectors, so an index means the same finger in
 * both and they must grow and shrink together.
 */
#include "engine/input/TouchTracker.h"

#include <algorithm>

namespace korveld::engine
{

void TouchTracker::BeginFrame()
{
    // Runs backwards so that erasing does not shift entries still to be visited; erasing in place
    // keeps the touches in the order they went down.
    for (size_t i = mTouches.size(); i-- > 0;)
    {
        if (mTouches[i].phase == TouchPhase::Ended || mTouches[i].phase == TouchPhase::Canceled)
        {
            mTouches.erase(mTouches.begin() + static_cast<std::ptrdiff_t>(i));
            mFingers.erase(mFingers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (size_t i = 0; i < mTouches.size(); ++i)
    {
        mTouches[i].deltaPosition = Vector2::Zero();
        mFingers[i].frameStart = mTouches[i].position;
        // The finger was lifted in the frame it began, so its end is reported now, one frame
        // later.
        if (mFingers[i].pendingEnd)
        {
            mTouches[i].phase = TouchPhase::Ended;
            mFingers[i].pendingEnd = false;
        }
        else
        {
            mTouches[i].phase = TouchPhase::Stationary;
        }
    }
}

int TouchTracker::FindFinger(int64_t rawId) const
{
    for (size_t i = 0; i < mFingers.size(); ++i)
    {
        // A finger whose end is already reported is finished; its raw id may come back as a new touch.
        if (mFingers[i].rawId == rawId && mTouches[i].phase != TouchPhase::Ended &&
            mTouches[i].phase != TouchPhase::Canceled && !mFingers[i].pendingEnd)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Touches that ended in this frame still occupy their ids until the next `BeginFrame`. With ids 0
// and 2 in use, the result is 1.
int TouchTracker::LowestFreeFingerId() const
{
    int id = 0;
    while (std::any_of(mTouches.begin(), mTouches.end(), [id](const Touch& t) { return t.fingerId == id; }))
    {
        ++id;
    }
    return id;
}

void TouchTracker::Down(int64_t rawId, Vector2 position)
{
    // A repeated down counts as a move. `Move` in turn calls `Down` for an unknown finger, but the
    // two cannot loop, as each passes on only the case the other handles itself.
    if (FindFinger(rawId) >= 0)
    {
        Move(rawId, position);
        return;
    }
    Touch touch;
    touch.fingerId = LowestFreeFingerId();
    touch.position = position;
    touch.phase = TouchPhase::Began;
    mTouches.push_back(touch);
    mFingers.push_back({rawId, position, false});
}

void TouchTracker::Move(int64_t rawId, Vector2 position)
{
    const int index = FindFinger(rawId);
    if (index < 0)
    {
        Down(rawId, position);
        return;
    }
    Touch& touch = mTouches[static_cast<size_t>(index)];
    touch.position = position;
    if (touch.phase != TouchPhase::Began)
    {
        // Measured from the start of the frame, not from the last event: from x = 10, moves to 14
        // and then 20 give 10. A touch still in `Began` keeps zero movement.
        touch.deltaPosition = position - mFingers[static_cast<size_t>(index)].frameStart;
        touch.phase = TouchPhase::Moved;
    }
}

void TouchTracker::Up(int64_t rawId, Vector2 position)
{
    const int index = FindFinger(rawId);
    if (index < 0)
    {
        return;
    }
    Touch& touch = mTouches[static_cast<size_t>(index)];
    Finger& finger = mFingers[static_cast<size_t>(index)];
    touch.position = position;
    // Setting `Ended` here would hide `Began` from the game, so a quick tap spreads over two
    // frames.
    if (touch.phase == TouchPhase::Began)
    {
        finger.pendingEnd = true;
        return;
    }
    touch.deltaPosition = position - finger.frameStart;
    touch.phase = TouchPhase::Ended;
}

void TouchTracker::Cancel(int64_t rawId)
{
    // A tap waiting for its delayed end is not found here and still finishes as `Ended`;
    // `CancelAll` cancels it as well.
    const int index = FindFinger(rawId);
    if (index >= 0)
    {
        mTouches[static_cast<size_t>(index)].phase = TouchPhase::Canceled;
    }
}

void TouchTracker::CancelAll()
{
    for (size_t i = 0; i < mTouches.size(); ++i)
    {
        if (mTouches[i].phase != TouchPhase::Ended)
        {
            mTouches[i].phase = TouchPhase::Canceled;
            mFingers[i].pendingEnd = false;
        }
    }
}

} // namespace korveld::engine
