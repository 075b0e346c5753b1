#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"

#include <vector>

namespace korveld
{

class Take;

/// A scripted camera flight: takes played one after the other, optionally looping.
class Sequence : public engine::Component
{
public:
    KV_COMPONENT_CLONE(Sequence)

    /// Takes in playing order (scene references, not owned).
    std::vector<Take*> Takes;
    /// Whether playing time wraps around at the end.
    bool Loop = false;

    /// Sum of the takes' durations in seconds, computed on first use (while it is 0) and then kept, also when the
    /// takes change later.
    float Duration();
    /// Camera position and look target at `time` seconds. Without takes it logs "Sequence <name> has no takes" and
    /// answers false, leaving both outputs untouched; a take without a location or target answers false too.
    bool GetLocationTarget(float time, engine::Vector3& position, engine::Vector3& target);

    void RemapReferences(const engine::CloneContext& context) override;

private:
    float mDuration = 0.0f;
};

} // namespace korveld
