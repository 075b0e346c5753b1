#pragma once

namespace korveld::engine
{

/// Repeats of a held key or direction: fires when it goes down (or changes to another `key`), again after
/// `delay` seconds, then every `interval` seconds while it stays held.
class KeyRepeat
{
public:
    /// Whether the key fires at `now` (unscaled seconds); `key` tells apart keys that share one repeat.
    bool Fires(bool held, float now, float delay, float interval, int key = 0)
    {
        if (!held)
        {
            mHeld = false;
            return false;
        }
        if (!mHeld || mKey != key)
        {
            mHeld = true;
            mKey = key;
            mNext = now + delay;
            return true;
        }
        if (now >= mNext)
        {
            mNext = now + interval;
            return true;
        }
        return false;
    }
    /// Forgets the press (the key was released where this repeat did not look).
    void Release() { mHeld = false; }

private:
    bool mHeld = false;
    int mKey = 0;
    float mNext = 0.0f;
};

} // namespace korveld::engine
