#pragma once

namespace httplib
{
class Server;
}

namespace korveld::server
{

struct ServerServices;

/// The plain pages on the HTTP front: account pages (password reset, address confirmation, user-name check), the
/// news feed with its images, the advert images and the bundle host.
class PageRoutes
{
public:
    static void Register(httplib::Server& server, ServerServices& services);
};

} // namespace korveld::server
