/*
 * Brings the server up in one fixed sequence and hands back an object ready to serve. Start loads
 * the configuration, migrates the data file, loads the modules, binds the socket, creates the
 * worker pool and seeds the data, each step using results of earlier ones. The services object is
 * shared by reference with the front and the page routes, so values filled in later, such as the
 * pool and the public address, are reached through it. A failing step returns its error, and the
 * half-built app is destroyed on the way out.
 */
#include "server/core/ServerApp.h"

#include "engine/core/Log.h"
#include "server/core/HttpFront.h"
#include "server/core/InstallationWriter.h"
#include "server/core/PageRoutes.h"
#include "server/core/ServerServices.h"
#include "server/runtime/ModuleSources.h"
#include "server/seed/Seeder.h"
#include "server/store/Database.h"
#include "server/store/Migrations.h"

#include <system_error>

namespace korveld::server
{

namespace
{

// Joins the entries with commas and no spaces: "a" and "b" give "a,b", and an empty list gives an
// empty string.
std::string JoinAdmins(const std::vector<std::string>& admins)
{
    std::string out;
    for (const std::string& admin : admins)
    {
        if (!out.empty())
        {
            out.push_back(',');
        }
        out += admin;
    }
    return out;
}

engine::Result<void> EnsureFolder(const std::filesystem::path& folder)
{
    // A bare file name has an empty parent path, which means the current folder, so there is
    // nothing to create.
    if (folder.empty())
    {
        return engine::Result<void>::Ok();
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
    {
        std::filesystem::create_directories(folder, error);
        if (error)
        {
            return engine::Result<void>::Fail("could not create " + folder.string() + ": " + error.message());
        }
        // Narrows the folder to its owner when it was created here; a folder that already existed
        // keeps its mode.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    return engine::Result<void>::Ok();
}

} // namespace

ServerApp::~ServerApp()
{
    // Also runs when Start gives up early, at which point mFront may still be null; Stop checks
    // for that.
    Stop();
}

const std::string& ServerApp::PublicUrl() const
{
    // Start fills in an empty address once the port is known, so the value is final after Start
    // has succeeded. The reference lives as long as the app.
    return mServices->Config.PublicUrl;
}

engine::Result<std::unique_ptr<ServerApp>> ServerApp::Start(const ServerOptions& options)
{
    using R = engine::Result<std::unique_ptr<ServerApp>>;
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<ServerApp> app(new ServerApp());
    app->mServices = std::make_unique<ServerServices>();
    ServerServices& services = *app->mServices;

    const std::filesystem::path configFile = options.ConfigFile.empty()
                                                 ? options.Defaults.ConfigFolder / ServerConfig::DEFAULT_FILE_NAME
                                                 : options.ConfigFile;
    auto config = ServerConfig::Load(configFile, options.Defaults);
    if (!config)
    {
        return R::Fail(config.Error());
    }
    services.Config = std::move(config).Value();
    // A reference, not a copy: the public address set further down has to show up in
    // services.Config.
    ServerConfig& cfg = services.Config;
    if (options.TestMode)
    {
        // Checked before the data file is opened or a socket bound, so a refused test mode leaves
        // both untouched.
        if (!cfg.IsLoopback())
        {
            return R::Fail("test mode needs a loopback address, not " + cfg.Address);
        }
        services.Test = std::make_unique<TestControls>();
        engine::Log::Warning("test mode: fault switches are on");
    }
    // These settings are copied into atomics because they may change while requests run; the
    // loaded configuration keeps the values from the file.
    services.TokenExpirySec = cfg.TokenExpirySec;
    services.RefreshTokenExpirySec = cfg.RefreshTokenExpirySec;
    services.LegacyBannedReply = cfg.LegacyBannedReply;
    services.Tokens = std::make_unique<SessionTokens>(cfg.SessionKey, cfg.RefreshKey);

    if (auto made = EnsureFolder(cfg.Data.parent_path()); !made)
    {
        return R::Fail(made.Error());
    }
    {
        // The inner block closes this connection before the pool is created. Migrations come first
        // so that the workers start on the current schema.
        auto db = Database::Open(cfg.Data, cfg.BusyTimeoutMs);
        if (!db)
        {
            return R::Fail(db.Error());
        }
        auto migrated = Migrations::Apply(*db.Value());
        if (!migrated)
        {
            return R::Fail(migrated.Error());
        }
    }
    auto sources = ModuleSources::LoadFolder(cfg.Modules);
    if (!sources)
    {
        return R::Fail(sources.Error());
    }
    app->mSources = std::make_unique<ModuleSources>(std::move(sources).Value());
    // Bound before the workers start, so the modules know the address clients reach the server under.
    app->mFront = std::make_unique<HttpFront>(services);
    PageRoutes::Register(app->mFront->Routes(), services);
    auto port = app->mFront->Bind();
    if (!port)
    {
        return R::Fail(port.Error());
    }
    // The port really bound, which differs from the configured one when that is 0.
    app->mPort = port.Value();
    if (cfg.PublicUrl.empty())
    {
        const std::string host = cfg.Address == "0.0.0.0" || cfg.Address == "::" ? "127.0.0.1" : cfg.Address;
        cfg.PublicUrl = "http://" + host + ":" + std::to_string(app->mPort);
    }
    const std::map<std::string, std::string> env = {
        {"KORVELD_ADMINS", JoinAdmins(cfg.Admins)},
        {"KORVELD_PUBLIC_URL", cfg.PublicUrl},
        {"KORVELD_TEST_MODE", options.TestMode ? "1" : "0"},
    };
    auto pool = WorkerPool::Create(cfg.Threads, cfg.Data, cfg.BusyTimeoutMs, *app->mSources, env, services.Clock);
    if (!pool)
    {
        return R::Fail(pool.Error());
    }
    services.Pool = std::move(pool).Value();

    // First start: seed data and the game's installation settings (a missing settings file also gets the guest
    // account a new password, since the file is the only place that password is kept).
    std::error_code missing;
    const bool writeInstallation = !std::filesystem::exists(cfg.InstallationSettings, missing);
    {
        WorkerPool::Lease worker = services.Pool->Acquire();
        // Runs on each start, while the last argument tells the seeder whether a settings file is
        // to follow. Its result feeds the writer below, so seeding has to come first.
        auto seeded = Seeder::Run(*worker->Db, *worker->Lua, cfg.Source, cfg.BcryptCost, services.Clock.NowMs(),
                                  writeInstallation);
        if (!seeded)
        {
            return R::Fail(seeded.Error());
        }
        if (writeInstallation)
        {
            if (auto made = EnsureFolder(cfg.InstallationSettings.parent_path()); !made)
            {
                return R::Fail(made.Error());
            }
            // A failure here fails the start. If the file is still missing next time,
            // writeInstallation is true again and the step is repeated.
            auto written = InstallationWriter::Write(cfg.InstallationSettings, cfg, seeded.Value());
            if (!written)
            {
                return R::Fail("could not write the installation settings: " + written.Error());
            }
            engine::Log::Info("installation settings written to " + cfg.InstallationSettings.string());
        }
    }
    return R::Ok(std::move(app));
}

void ServerApp::Run()
{
    mFront->Run();
}

void ServerApp::Stop()
{
    // May run twice, once from the caller and once from the destructor, so stopping the front must
    // tolerate repetition.
    if (mFront)
    {
        mFront->Stop();
    }
}

} // namespace korveld::server
