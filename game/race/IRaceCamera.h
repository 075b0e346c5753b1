#pragma once

namespace korveld
{

class GameplayBase;
class IRaceCourse;
class PlayerLogicBase;

/// What the race driver tells the game camera.
class IRaceCamera
{
public:
    virtual ~IRaceCamera() = default;

    /// Stores the course and the driver for the camera modes.
    virtual void SetData(IRaceCourse* trackRenderer, GameplayBase* gamePlay) = 0;
    /// Makes `player` (or none) the camera's target.
    virtual void SetPlayer(PlayerLogicBase* player) = 0;
    /// Stores the zoom of the tower view for a finished focused racer.
    virtual void SetFinishZoom(float /*finishZoom*/) {}
};

} // namespace korveld
