/*
 * Turns a JSON file into a checked configuration and keeps the file supplied with secret keys.
 * Load reads the text and passes it to FromText, which sets the defaults, overlays the values
 * present and rejects wrong types and ranges. Load then generates the secrets that are still empty
 * and merges them, along with the settings from ToText, into the file's own object. FromText does
 * no file access, so it leaves missing secrets empty. Errors come back as results, with the
 * offending key named where there is one.
 */
#include "server/core/ServerConfig.h"

#include "engine/prefs/AtomicFile.h"
#include "server/store/TextUtil.h"

#include <nlohmann/json.hpp>

namespace korveld::server
{

namespace
{

constexpr std::size_t MAX_CONFIG_BYTES = 256 * 1024;
constexpr std::size_t KEY_BYTES = 24;

using Json = nlohmann::json;

// Overlays one optional key on the value already in `out`. A missing or null key leaves `out`
// alone and counts as success, so the caller must set the default first. False means a wrong type,
// with `error` saying which key.
template <class T> bool ReadValue(const Json& root, const char* key, T& out, std::string& error)
{
    auto it = root.find(key);
    if (it == root.end() || it->is_null())
    {
        return true;
    }
    if constexpr (std::is_same_v<T, std::string>)
    {
        if (!it->is_string())
        {
            error = std::string("\"") + key + "\" must be a string";
            return false;
        }
        out = it->get<std::string>();
    }
    else if constexpr (std::is_same_v<T, bool>)
    {
        if (!it->is_boolean())
        {
            error = std::string("\"") + key + "\" must be true or false";
            return false;
        }
        out = it->get<bool>();
    }
    else
    {
        // Accepts whole JSON numbers: 7200 passes, while 7200.0 and "7200" are refused. Ranges are
        // checked later, in FromText.
        if (!it->is_number_integer())
        {
            error = std::string("\"") + key + "\" must be an integer";
            return false;
        }
        out = it->get<T>();
    }
    return true;
}

bool ReadPath(const Json& root, const char* key, std::filesystem::path& out, std::string& error)
{
    std::string text;
    if (!ReadValue(root, key, text, error))
    {
        return false;
    }
    // An empty string counts as not set, so it keeps the default path instead of clearing it.
    if (!text.empty())
    {
        out = text;
    }
    return true;
}

} // namespace

bool ServerConfig::IsLoopback() const
{
    // Compares text and resolves no names. Searching backwards from position 0 can match only at
    // the start, which makes this a prefix test.
    return Address == "localhost" || Address == "::1" || Address.rfind("127.", 0) == 0;
}

engine::Result<ServerConfig> ServerConfig::FromText(const std::string& text, const ServerDefaults& defaults)
{
    using R = engine::Result<ServerConfig>;
    // Empty text stands for an empty object and gives a configuration made of defaults. With
    // exceptions turned off, a syntax error yields a discarded value, which the next check turns
    // into a failure.
    Json root = text.empty() ? Json::object() : Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object())
    {
        return R::Fail("the server configuration is not a JSON object");
    }
    ServerConfig config;
    // The path defaults depend on the caller's folders, so they are set here and not in the
    // struct. This must come before the reads, which leave absent keys as they find them.
    config.Data = defaults.DataFolder / "server.sqlite";
    config.Modules = defaults.ModulesFolder;
    config.Source = defaults.SourceFolder;
    config.Bundles = defaults.BundlesFolder;
    config.InstallationSettings = defaults.ConfigFolder / "installation.json";
    std::string error;
    // The && chain stops at the first bad key, so `error` describes that key and later ones are
    // not read.
    const bool ok = ReadValue(root, "address", config.Address, error) && ReadValue(root, "port", config.Port, error) &&
                    ReadPath(root, "data", config.Data, error) && ReadPath(root, "modules", config.Modules, error) &&
                    ReadPath(root, "source", config.Source, error) && ReadPath(root, "bundles", config.Bundles, error) &&
                    ReadPath(root, "installation_settings", config.InstallationSettings, error) &&
                    ReadValue(root, "public_url", config.PublicUrl, error) &&
                    ReadValue(root, "server_key", config.ServerKey, error) &&
                    ReadValue(root, "http_key", config.HttpKey, error) &&
                    ReadValue(root, "session_encryption_key", config.SessionKey, error) &&
                    ReadValue(root, "session_refresh_encryption_key", config.RefreshKey, error) &&
                    ReadValue(root, "token_expiry_sec", config.TokenExpirySec, error) &&
                    ReadValue(root, "refresh_token_expiry_sec", config.RefreshTokenExpirySec, error) &&
                    ReadValue(root, "bcrypt_cost", config.BcryptCost, error) &&
                    ReadValue(root, "threads", config.Threads, error) &&
                    ReadValue(root, "busy_timeout_ms", config.BusyTimeoutMs, error) &&
                    ReadValue(root, "legacy_banned_reply", config.LegacyBannedReply, error) &&
                    ReadValue(root, "log_requests", config.LogRequests, error);
    if (!ok)
    {
        return R::Fail("server configuration: " + error);
    }
    if (auto admins = root.find("admins"); admins != root.end())
    {
        if (!admins->is_array())
        {
            return R::Fail("server configuration: \"admins\" must be a list of e-mail addresses");
        }
        for (const auto& admin : *admins)
        {
            if (!admin.is_string())
            {
                return R::Fail("server configuration: \"admins\" must be a list of e-mail addresses");
            }
            // Stored in lower case, so whoever compares against this list must lower-case the
            // other side too.
            config.Admins.push_back(TextUtil::LowerAscii(admin.get<std::string>()));
        }
    }
    // Zero is allowed and asks for a free port.
    if (config.Port < 0 || config.Port > 65535)
    {
        return R::Fail("server configuration: \"port\" must be 0..65535");
    }
    if (config.Threads < 1 || config.Threads > 256)
    {
        return R::Fail("server configuration: \"threads\" must be 1..256");
    }
    // Each step of the bcrypt cost doubles the work: 14 takes 16 times as long per hash as the
    // default of 10.
    if (config.BcryptCost < 4 || config.BcryptCost > 14)
    {
        return R::Fail("server configuration: \"bcrypt_cost\" must be 4..14");
    }
    if (config.TokenExpirySec < 1 || config.RefreshTokenExpirySec < 1)
    {
        return R::Fail("server configuration: token lifetimes must be at least 1 second");
    }
    return R::Ok(std::move(config));
}

engine::Result<ServerConfig> ServerConfig::Load(const std::filesystem::path& file, const ServerDefaults& defaults)
{
    using R = engine::Result<ServerConfig>;
    auto contents = engine::AtomicFile::Read(file, MAX_CONFIG_BYTES);
    if (!contents)
    {
        return R::Fail("could not read the server configuration " + file.string() + ": " + contents.Error());
    }
    auto parsed = FromText(contents.Value().bytes, defaults);
    if (!parsed)
    {
        return parsed;
    }
    ServerConfig config = std::move(parsed).Value();
    // A file that did not exist is written even if no key had to be generated.
    bool generated = !contents.Value().exists;
    // The pointers lead into `config`, so a generated key lands in the returned configuration as
    // well as in the file.
    for (std::string* key : {&config.ServerKey, &config.HttpKey, &config.SessionKey, &config.RefreshKey})
    {
        if (key->empty())
        {
            *key = TextUtil::RandomHex(KEY_BYTES);
            generated = true;
        }
    }
    if (generated)
    {
        // Merge into the file's own object so keys this version does not know are kept.
        Json root = contents.Value().bytes.empty() ? Json::object()
                                                   : Json::parse(contents.Value().bytes, nullptr, false);
        // Values already in the file win over these. A file holding just {"port": 8000} keeps its
        // port and gains the address, the data path, the secrets and the other keys ToText lists.
        Json written = Json::parse(config.ToText());
        for (auto it = written.begin(); it != written.end(); ++it)
        {
            if (!root.contains(it.key()))
            {
                root[it.key()] = it.value();
            }
        }
        // A secret may be present in the file as "" or null, and the merge above skips names that
        // exist. Without this second pass such a file would stay blank and each start would make
        // new keys. A secret that was already set is written back unchanged.
        for (const char* key : {"server_key", "http_key", "session_encryption_key", "session_refresh_encryption_key"})
        {
            root[key] = written[key];
        }
        // Mode 0600 limits the file to its owner, since it holds the secrets. A failed write fails
        // the load, because keys that were not stored would be different after the next start.
        auto done = engine::AtomicFile::Write(file, root.dump(2) + "\n", 0600);
        if (!done)
        {
            return R::Fail("could not write the server configuration " + file.string() + ": " + done.Error());
        }
    }
    return R::Ok(std::move(config));
}

std::string ServerConfig::ToText() const
{
    // Covers a subset of the settings. The module, source, bundle and installation paths, among
    // others, are left out, so Load does not pin them in the file and they go on following the
    // defaults. The text contains the secrets and must stay out of logs.
    Json root = Json::object();
    root["address"] = Address;
    root["port"] = Port;
    root["data"] = Data.string();
    root["server_key"] = ServerKey;
    root["http_key"] = HttpKey;
    root["session_encryption_key"] = SessionKey;
    root["session_refresh_encryption_key"] = RefreshKey;
    root["token_expiry_sec"] = TokenExpirySec;
    root["refresh_token_expiry_sec"] = RefreshTokenExpirySec;
    root["threads"] = Threads;
    root["admins"] = Admins;
    return root.dump(2);
}

} // namespace korveld::server
