#pragma once

#include "game/model/IService.h"

namespace korveld
{

/// The game-server client (server choice, login, registration, session, RPC calls, player storage,
/// notifications). The controller registry only stores the instance it is given and hands it to every controller's
/// Init; the operations are declared by the backend client that implements it.
class IBackendService : public IService
{
public:
    ~IBackendService() override = default;
};

} // namespace korveld
