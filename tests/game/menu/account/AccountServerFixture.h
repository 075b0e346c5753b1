#pragma once

// The menu the content builder writes, started as the game starts it against the local game server: the
// installation settings the server wrote, the game-server client in the menu scene and the online controllers the
// bootstrap registers, on user folders that survive a restart of the game. Tests drive the login page and the
// screens behind it with scripted mouse and keyboard input.

#include "engine/net/HttpClient.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/backend/NakamaV2Service.h"
#include "game/backend/controllers/BackendControllers.h"
#include "game/core/ConfigService.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/InstallationSettings.h"
#include "game/core/MenuManager.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/menu/AccountScreenComponents.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/ServerDB.h"
#include "game/model/StoreDB.h"
#include "apps/contentbuilder/CoreContent.h"
#include "tests/support/menu/MenuTestHost.h"
#include "tests/support/server/SuiteServer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace korveld::menutest
{

class AccountServerFixture : public test::SuiteServer<>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ServerError().empty()) << ServerError();
        mSaved = std::filesystem::temp_directory_path() /
                 ("korveld-account-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(mSaved);
        mInstallation = InstallationSettings::LoadFromFile(sServer->InstallationFile());
        ASSERT_FALSE(mInstallation.Servers.empty());
    }
    void TearDown() override
    {
        mMenu.reset();
        mHttp.reset();
        std::filesystem::remove_all(mSaved);
    }

    /// Starts the game: the user folders of the previous start (none on the first), the installation settings,
    /// the client and the online controllers, the menu's bootstrap up to the login page.
    void Start()
    {
        Quit();
        mMenu = std::make_unique<MenuTestHost>([](engine::GameObject&, MenuManager&) {});
        const engine::AppFolders& folders = engine::Platform::Get().Folders();
        if (std::filesystem::exists(mSaved))
        {
            std::filesystem::copy(mSaved / "data", folders.data, std::filesystem::copy_options::recursive |
                                                                     std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy(mSaved / "config", folders.config,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        InstallationSettings::Install(mInstallation);
        // The constants read from the installation settings (the guest account), as a state made after them has.
        StateService::Get().AppConfig = AppConfig();
        engine::Scene& scene = mMenu->MenuScene();
        if (scene.FindFirst<ServerDB>(true) == nullptr)
        {
            scene.CreateGameObject("ServerDB")->AddComponent<ServerDB>();
        }
        AddCatalogues(scene);
        mHttp = std::make_shared<engine::HttpClient>();
        // Frames wait for the server's answers as long as a frame lasts, so the client's time-outs never run
        // faster than real time on a loaded machine; a frame without requests does not wait.
        std::shared_ptr<engine::HttpClient> http = mHttp;
        mMenu->Host().Loop().InputHooks().Add([http] { http->Poll(WAIT_MILLISECONDS); });
        NakamaV2Core::Environment client;
        client.Http = mHttp;
        scene.CreateGameObject("NakamaV2Service")->AddComponent<NakamaV2Service>(client);
        OnlineEnvironment online;
        online.Http = mHttp;
        RegisterBackendControllers(online);
        // The login page opened; a remembered login may already be on its way to the main screen.
        ASSERT_TRUE(mMenu->Settle());
        ASSERT_NE(Login()->Screen(), nullptr) << "the login page has no login controller or settings";
    }
    /// The item catalogue the server hands items of and the shop's catalogue, as the game's menu scene holds them.
    static void AddCatalogues(engine::Scene& scene)
    {
        auto* items = scene.CreateGameObject("PlayerItemDB")->AddComponent<PlayerItemDB>();
        std::ifstream file(std::filesystem::path(KORVELD_SOURCE_DIR) / "content/server/items.json");
        const nlohmann::json root = nlohmann::json::parse(file, nullptr, false);
        for (const nlohmann::json& entry : root.value("items", nlohmann::json::array()))
        {
            PlayerItem item;
            item.Id = entry.value("id", -1);
            item.Name = entry.value("name", "");
            item.OutfitPart = static_cast<EPlayerItemType>(entry.value("type", 0));
            items->Items.push_back(std::move(item));
        }
        items->InitLookup();
        PlayerItemDB::ResetInstance();
        auto store = content::ReadStoreCatalogue(std::filesystem::path(KORVELD_SOURCE_DIR) / "content/core/store.json",
                                                 items->Items);
        ASSERT_TRUE(store) << store.Error();
        scene.CreateGameObject("StoreDB")->AddComponent<StoreDB>()->Items = std::move(store).Value();
        StoreDB::ResetInstance();
    }

    /// Quits the game, keeping its user folders for the next start.
    void Quit()
    {
        if (mMenu == nullptr)
        {
            return;
        }
        if (ConfigService* config = ServiceManager::TryGet<ConfigService>())
        {
            config->SaveConfig();
        }
        const engine::AppFolders& folders = engine::Platform::Get().Folders();
        std::filesystem::remove_all(mSaved);
        std::filesystem::create_directories(mSaved);
        std::filesystem::copy(folders.data, mSaved / "data", std::filesystem::copy_options::recursive);
        std::filesystem::copy(folders.config, mSaved / "config", std::filesystem::copy_options::recursive);
        mMenu.reset();
        mHttp.reset();
    }

    /// Quits the game and removes its user folders: the next start is a first start.
    void QuitAndForget()
    {
        Quit();
        std::filesystem::remove_all(mSaved);
    }

    MenuManager& Menu() { return mMenu->Menu(); }
    menu::LoginScreen* Login() { return Menu().GetPage<menu::LoginScreen>(); }
    menu::LoginPage::Widgets& Form() { return Login()->Widgets; }
    ConfigData& Config() { return ServiceManager::TryGet<ConfigService>()->GetConfigData(); }
    PlayerData& Player() { return StateService::Get().PlayerState; }

    void Click(engine::Component* widget)
    {
        ASSERT_NE(widget, nullptr);
        mMenu->Drive().Click(*widget->GetGameObject());
        mMenu->Flush();
    }
    /// Clicks into the field, selects what it holds and types `text` over it.
    void TypeInto(engine::InputField* field, const std::string& text)
    {
        ASSERT_NE(field, nullptr);
        field->SetText("");
        mMenu->Drive().Click(*field->GetGameObject());
        mMenu->Drive().Type(text);
        mMenu->Flush();
    }
    /// Frames until `done` holds, with room for a few round trips to the server.
    bool WaitFor(const std::function<bool()>& done) { return mMenu->RunUntil(done, MAX_FRAMES); }
    /// Whether the page of class T is the menu's active one, waiting for it.
    template <class T> bool ArrivesAt()
    {
        const bool arrived = WaitFor([&] { return dynamic_cast<T*>(Menu().GetActivePage()) != nullptr; });
        mMenu->Flush();
        return arrived;
    }

    /// The option dialog in front once it opened (empty when none did), and its answer with `option`.
    std::string DialogText()
    {
        auto* dialog = Menu().GetPopup<DialogPopup>();
        if (!WaitFor([&] { return dialog->IsOpen(); }))
        {
            return "";
        }
        return dialog->MessageText->GetText();
    }
    void AnswerDialog(std::size_t option)
    {
        auto* dialog = Menu().GetPopup<DialogPopup>();
        ASSERT_TRUE(dialog->IsOpen());
        engine::Transform* buttons = dialog->ButtonSpace->GetTransform();
        ASSERT_LT(option, buttons->ChildCount());
        mMenu->Drive().Click(*buttons->GetChild(option)->GetGameObject());
        mMenu->Flush();
    }
    /// The message popup's text once it opened (empty when none did); closed with its button.
    std::string Message()
    {
        auto* message = Menu().GetPopup<ErrorMessagePopup>();
        if (!WaitFor([&] { return message->IsOpen(); }))
        {
            return "";
        }
        const std::string text = message->MessageText->GetText();
        Click(message->ButtonOk);
        return text;
    }

    /// Types the e-mail address and the password into the login form, sets the remember switch and logs in.
    void LogIn(const std::string& email, const std::string& password, bool remember)
    {
        TypeInto(Form().EmailAdress, email);
        TypeInto(Form().Password, password);
        if (Form().ToggleRememberLogin->IsOn() != remember)
        {
            Click(Form().ToggleRememberLogin);
        }
        Click(Form().LoginButton);
    }

    static constexpr int WAIT_MILLISECONDS = 16;
    static constexpr int MAX_FRAMES = 900;

    std::unique_ptr<MenuTestHost> mMenu;
    std::shared_ptr<engine::HttpClient> mHttp;
    InstallationSettings mInstallation;
    std::filesystem::path mSaved;
};

} // namespace korveld::menutest
