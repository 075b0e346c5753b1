#pragma once

/// Inside a component's field function: a property reached through a getter and a setter.
///     KV_PROPERTY(archive, "intensity", light.GetIntensity(), light.SetIntensity);
#define KV_PROPERTY(archive, key, getter, setter)                                                                      \
    do                                                                                                                 \
    {                                                                                                                  \
        auto kvValue = getter;                                                                                         \
        (archive).Field(key, kvValue);                                                                                 \
        if ((archive).IsReading())                                                                                     \
            setter(kvValue);                                                                                           \
    } while (false)

namespace korveld::engine
{

/// Registers the engine's own component types with the scene file registry (renderers, lights, cameras,
/// colliders, terrain). Called once at start-up, before any scene is read; calling it again is harmless.
void RegisterEngineComponents();

} // namespace korveld::engine
