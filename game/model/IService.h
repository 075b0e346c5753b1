#pragma once

namespace korveld
{

/// Marker base of every service kept in the service registry (keyed by the service's exact class).
class IService
{
public:
    virtual ~IService() = default;
};

} // namespace korveld
