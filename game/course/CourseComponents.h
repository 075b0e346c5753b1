#pragma once

namespace korveld
{

/// Registers the course components with the scene file registry: the anchors (StartPosition, FinishPosition,
/// PoiPosition), the start and finish areas with the run-out path, the gate poles with their bending simulations and
/// the race renderers. Field names are the members' names, except the areas' anchor id, stored as "id" like the world's
/// registration. Call once at start-up before course scenes or templates are read; calling it again is harmless.
void RegisterCourseComponents();

} // namespace korveld
