#include "engine/ui/BaseRaycaster.h"

#include <algorithm>

namespace korveld::engine
{

namespace
{
std::vector<BaseRaycaster*>& Registry()
{
    // Never destroyed, so raycasters torn down during static destruction still find it.
    static auto* raycasters = new std::vector<BaseRaycaster*>();
    return *raycasters;
}
} // namespace

const std::vector<BaseRaycaster*>& BaseRaycaster::All()
{
    return Registry();
}

void BaseRaycaster::OnEnable()
{
    Registry().push_back(this);
}

void BaseRaycaster::OnDisable()
{
    std::erase(Registry(), this);
}

} // namespace korveld::engine
