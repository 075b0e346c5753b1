/*
 * Turns the installation's JSON file into one settings object and keeps the object used for the
 * run. Loading starts from a fully defaulted object and overwrites only what the file supplies in
 * the right type, so a bad key costs that key and not the rest. LoadInstalled only returns its
 * result; Install must follow before Current shows it. UseServerAddress edits a settings object in
 * place, and both it and the loader let IsAllowedContentHost decide which bundle address is
 * accepted.
 */
#include "game/core/InstallationSettings.h"

#include "engine/assets/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace korveld
{

namespace
{
// The one shared object behind Current, Install and Reset, built with the defaults on first use.
// Nothing here locks it, so replacing it while another thread reads needs care from the caller.
InstallationSettings& CurrentStorage()
{
    static InstallationSettings settings;
    return settings;
}

/// Where a setting is read, for messages: "" for the file's top level, "servers[2]" for a server entry.
/// Messages name the setting and the types, never a value.
std::string SettingName(std::string_view where, std::string_view key)
{
    return where.empty() ? std::string(key) : std::string(where) + "." + std::string(key);
}

// Takes the whole value but prints only its JSON type, which keeps keys and passwords out of the
// log.
void LogWrongType(std::string_view where, std::string_view key, const nlohmann::json& value, const char* expected)
{
    engine::Log::Error("installation settings: \"" + SettingName(where, key) + "\" is " +
                       std::string(engine::JsonFields::TypeName(value)) + ", not " + expected +
                       "; its default is used");
}

/// Reads a setting; one of the wrong type keeps the default and says so.
template <class T>
void ReadSetting(const nlohmann::json& node, std::string_view where, const char* key, T& out, const char* expected)
{
    if (engine::JsonFields::Read(node, key, out) == engine::JsonFields::ERead::WrongType)
    {
        // Indexing a const JSON object requires the key to exist; WrongType is reported only for a
        // key that is present, so this holds here but would not for Missing.
        LogWrongType(where, key, node[key], expected);
    }
}

void ReadText(const nlohmann::json& node, std::string_view where, const char* key, std::string& out)
{
    ReadSetting(node, where, key, out, "a text");
}

// Lowers A to Z only, byte for byte and independent of the locale. The result has the same length
// as the input, so prefix lengths found in it also fit the original text.
std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}
} // namespace

// Only the server list needs code; the other defaults are the member initialisers in the header.
InstallationSettings::InstallationSettings() : Servers(DefaultServers()) {}

std::vector<ServerDB::ServerConfig> InstallationSettings::DefaultServers()
{
    ServerDB::ServerConfig local;
    local.Description = "local";
    local.Hostnames = {"127.0.0.1"};
    local.Port = 7350;
    local.UseSSL = false;
    // Marked live so that UseServerAddress picks this entry as its template.
    local.Live = true;
    return {local};
}

// Works in two halves: everything up to the host check only parses and may fail, and the members
// are changed after that, which is how a malformed address leaves the object untouched. Current is
// const, so an edited object takes effect for the run through Install.
engine::Result<void> InstallationSettings::UseServerAddress(std::string_view address)
{
    const auto badPort = [] {
        return engine::Result<void>::Fail("the server address's port is not a number from 1 to 65535");
    };
    std::string_view rest = address;
    bool tls = false;
    // Used only to recognise the scheme in any letter case; host and port are cut from the
    // original text.
    const std::string lower = LowerAscii(address);
    if (lower.rfind("https://", 0) == 0)
    {
        tls = true;
        rest.remove_prefix(8);
    }
    else if (lower.rfind("http://", 0) == 0)
    {
        rest.remove_prefix(7);
    }
    // Drops a single trailing slash. Any other slash stays in the host or port text and is refused
    // there.
    if (!rest.empty() && rest.back() == '/')
    {
        rest.remove_suffix(1);
    }
    std::string_view host = rest;
    std::uint32_t port = DEFAULT_SERVER_PORT;
    const std::size_t colon = rest.rfind(':');
    const bool bracketed = !rest.empty() && rest.front() == '[';
    // In a bracketed IPv6 address the last colon starts a port only when it directly follows the
    // bracket. "[::1]:80" splits into "[::1]" and 80, while in "[::1]" the last colon follows
    // another colon, so the whole text is the host and the default port stays. The opening bracket
    // guarantees that a character precedes the colon.
    if (colon != std::string_view::npos && (!bracketed || rest[colon - 1] == ']'))
    {
        host = rest.substr(0, colon);
        const std::string_view digits = rest.substr(colon + 1);
        std::uint64_t value = 0;
        // At most five digits keeps the value at 99999 or below, so the sum cannot overflow before
        // the range check. A colon with nothing after it is an error, not a request for the
        // default port.
        if (digits.empty() || digits.size() > 5)
        {
            return badPort();
        }
        for (char c : digits)
        {
            if (c < '0' || c > '9')
            {
                return badPort();
            }
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (value < MIN_PORT || value > MAX_PORT)
        {
            return badPort();
        }
        port = static_cast<std::uint32_t>(value);
    }
    // A host name, an IPv4 address or a bracketed IPv6 address: nothing that could add a path, a query or
    // credentials to the addresses built from it.
    std::string_view name = host;
    if (bracketed)
    {
        // Three characters is the least that leaves something between the brackets, so "[]" fails,
        // as does an address whose bracket is never closed.
        if (host.size() < 3 || host.back() != ']')
        {
            return engine::Result<void>::Fail("the server address's host is not a host name or address");
        }
        name = host.substr(1, host.size() - 2);
    }
    // 253 characters is the longest a DNS name can be in text form.
    if (name.empty() || name.size() > 253)
    {
        return engine::Result<void>::Fail("the server address has no host");
    }
    for (char c : name)
    {
        // Colons are allowed only inside brackets. An IPv6 address without them, such as "::1", is
        // first split at its last colon into ":" and port 1, and then fails here.
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '-' || (bracketed && c == ':');
        if (!allowed)
        {
            return engine::Result<void>::Fail("the server address's host is not a host name or address");
        }
    }

    ServerDB::ServerConfig entry;
    // The template is the first live entry, else the first entry, else an empty one; its keys and
    // links survive, while the fields assigned below are replaced.
    const auto live = std::find_if(Servers.begin(), Servers.end(), [](const auto& server) { return server.Live; });
    if (live != Servers.end())
    {
        entry = *live;
    }
    else if (!Servers.empty())
    {
        entry = Servers.front();
    }
    entry.Description = std::string(host);
    // The host name is stored without brackets, whereas the description and the bundle address
    // keep them, because a URL needs brackets around an IPv6 address.
    entry.Hostnames = {std::string(name)};
    entry.Port = port;
    entry.UseSSL = tls;
    entry.Live = true;
    Servers = {entry};

    const std::string bundles =
        std::string(tls ? "https://" : "http://") + std::string(host) + ":" + std::to_string(port) + "/bundles/";
    // With plain http to a host outside loopback this is false: the server entry has already
    // changed, but ContentHostUrl keeps its earlier value and the call still answers Ok.
    if (IsAllowedContentHost(bundles))
    {
        ContentHostUrl = bundles;
    }
    else
    {
        engine::Log::Warning("server " + std::string(host) +
                             " is not reached over https: bundles still come from the configured content host");
    }
    return engine::Result<void>::Ok();
}

bool InstallationSettings::IsAllowedContentHost(std::string_view url)
{
    const std::string lower = LowerAscii(url);
    if (lower.rfind("https://", 0) == 0)
    {
        // The scheme is eight characters long, so something must follow it.
        return lower.size() > 8;
    }
    if (lower.rfind("http://", 0) != 0)
    {
        return false;
    }
    std::string_view rest = std::string_view(lower).substr(7);
    // The authority ends at the first slash, question mark or hash. Without one, find_first_of
    // gives npos and substr takes the whole rest.
    const std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (authority.find('@') != std::string_view::npos)
    {
        return false;
    }
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[')
    {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos)
        {
            return false;
        }
        // Compares the text between the brackets and ignores a port after them. Only the short
        // spelling passes; the same address written out in full is refused.
        return host.substr(1, close - 1) == "::1";
    }
    // Cuts off a port; without a colon the whole text remains.
    host = host.substr(0, host.find(':'));
    if (host == "localhost")
    {
        return true;
    }
    // 127.0.0.0/8: four dotted decimal parts, the first 127.
    if (host.rfind("127.", 0) != 0)
    {
        return false;
    }
    int parts = 0;
    std::size_t start = 0;
    // The `<=` lets a trailing dot be seen: after "127.0.0.1." the start equals the size, the next
    // part is empty and the address is refused.
    while (start <= host.size())
    {
        std::size_t dot = host.find('.', start);
        std::string_view part = host.substr(start, dot == std::string_view::npos ? host.size() - start : dot - start);
        // The order matters: std::stoi runs only on one to three digits, so it can neither throw
        // nor overflow.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos ||
            std::stoi(std::string(part)) > 255)
        {
            return false;
        }
        ++parts;
        if (dot == std::string_view::npos)
        {
            break;
        }
        start = dot + 1;
    }
    // Short forms such as "127.1" have two parts and are refused; so are names that merely begin
    // with "127.", because their parts are not all digits.
    return parts == 4;
}

// Every early return hands back the defaulted object, so callers get usable settings whatever the
// text holds.
InstallationSettings InstallationSettings::LoadFromText(std::string_view text)
{
    InstallationSettings settings;
    // With exceptions switched off, malformed text gives a discarded value, which the next check
    // catches.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded())
    {
        engine::Log::Error("installation settings are not valid JSON; using defaults");
        return settings;
    }
    if (!root.is_object())
    {
        engine::Log::Error("installation settings are " + std::string(engine::JsonFields::TypeName(root)) +
                           ", not a JSON object; using defaults");
        return settings;
    }
    // Read into a copy, so the address reaches ContentHostUrl only after it has been completed and
    // checked. Without the key, the default takes the same path and comes out unchanged.
    std::string host = settings.ContentHostUrl;
    ReadText(root, "", "contentHost", host);
    ReadText(root, "", "guestUser", settings.GuestUser);
    ReadText(root, "", "guestPass", settings.GuestPass);
    ReadText(root, "", "trainerId", settings.TrainerId);
    ReadText(root, "", "forumUrl", settings.ForumUrl);
    ReadText(root, "", "discordUrl", settings.DiscordUrl);
    ReadText(root, "", "supportAddress", settings.SupportAddress);
    std::string website = settings.WebsiteUrl;
    ReadText(root, "", "websiteUrl", website);
    // An empty text passes, which lets the file switch the website off.
    if (website.empty() || website.rfind("https://", 0) == 0 || website.rfind("http://", 0) == 0)
    {
        settings.WebsiteUrl = website;
    }
    else
    {
        // Opened in the system browser: nothing but a web address is handed over.
        engine::Log::Error("installation settings: websiteUrl is not an http or https address; the settings offer "
                           "no website");
        settings.WebsiteUrl.clear();
    }
    ReadText(root, "", "applicationId", settings.ApplicationId);
    ReadText(root, "", "applicationVersion", settings.ApplicationVersion);
    ReadText(root, "", "encryptionPassword", settings.EncryptionPassword);
    ReadText(root, "", "encryptionSalt", settings.EncryptionSalt);
    ReadText(root, "", "encryptionIv", settings.EncryptionIv);

    if (!host.empty() && host.back() != '/')
    {
        host += '/';
    }
    // Comes after the slash step, so an address ending in "/bundles" has become "/bundles/" and
    // does not get the folder twice. The size test must come first: for a shorter text `size() -
    // 8` would wrap round and compare would throw. An empty address becomes "bundles/", which the
    // host check then refuses.
    if (host.size() < 8 || host.compare(host.size() - 8, 8, "bundles/") != 0)
    {
        host += "bundles/";
    }
    if (IsAllowedContentHost(host))
    {
        settings.ContentHostUrl = host;
    }
    else
    {
        engine::Log::Error("installation settings: the content host must use https unless it is on loopback; "
                           "bundle downloads are disabled");
        // Cleared instead of left at the default, so a refused address does not quietly turn into
        // downloads from the local host.
        settings.ContentHostUrl.clear();
    }

    // The list in the file replaces the default entry as a whole; the two are never merged.
    auto servers = root.find("servers");
    if (servers != root.end() && !servers->is_array())
    {
        LogWrongType("", "servers", *servers, "a list");
    }
    else if (servers != root.end())
    {
        std::vector<ServerDB::ServerConfig> entries;
        for (std::size_t index = 0; index < servers->size(); ++index)
        {
            const nlohmann::json& node = (*servers)[index];
            // Counts positions in the file, skipped entries included, so the number in a message
            // leads to the right entry.
            const std::string where = "servers[" + std::to_string(index) + "]";
            if (!node.is_object())
            {
                engine::Log::Error("installation settings: \"" + where + "\" is " +
                                   std::string(engine::JsonFields::TypeName(node)) + ", not an object; skipped");
                // Only this entry is dropped; the ones after it are still read.
                continue;
            }
            ServerDB::ServerConfig entry;
            ReadText(node, where, "description", entry.Description);
            auto hosts = node.find("hosts");
            if (hosts != node.end() && !hosts->is_array())
            {
                LogWrongType(where, "hosts", *hosts, "a list");
            }
            else if (hosts != node.end())
            {
                for (const auto& h : *hosts)
                {
                    std::string name;
                    if (engine::JsonFields::As(h, name))
                    {
                        // Hosts keep the order of the file, and one of the wrong type is left out
                        // without losing the others.
                        entry.Hostnames.push_back(std::move(name));
                    }
                    else
                    {
                        engine::Log::Error("installation settings: a host of \"" + where + "\" is " +
                                           std::string(engine::JsonFields::TypeName(h)) + ", not a text; skipped");
                    }
                }
            }
            // Read into a local, so that an out-of-range number such as 70000 never reaches the
            // entry, which then keeps the port it was created with.
            std::uint32_t port = 0;
            switch (engine::JsonFields::Read(node, "port", port))
            {
            case engine::JsonFields::ERead::Missing:
                break;
            case engine::JsonFields::ERead::WrongType:
                LogWrongType(where, "port", node["port"], "a whole number");
                break;
            case engine::JsonFields::ERead::Read:
                if (port < MIN_PORT || port > MAX_PORT)
                {
                    engine::Log::Error("installation settings: \"" + SettingName(where, "port") + "\" is outside " +
                                       std::to_string(MIN_PORT) + ".." + std::to_string(MAX_PORT) +
                                       "; its default is used");
                }
                else
                {
                    entry.Port = port;
                }
                break;
            }
            ReadSetting(node, where, "tls", entry.UseSSL, "a boolean");
            ReadSetting(node, where, "live", entry.Live, "a boolean");
            ReadText(node, where, "serverKey", entry.ServerKey);
            ReadText(node, where, "httpKey", entry.HttpKey);
            ReadText(node, where, "newsUrl", entry.NewsServerUrl);
            ReadText(node, where, "configServerUrl", entry.ConfigServerUrl);
            ReadText(node, where, "adServerUrl", entry.AdServerUrl);
            ReadText(node, where, "passwordResetUrl", entry.PasswordResetUrl);
            ReadText(node, where, "userNameCheckUrl", entry.UserCheckUrl);
            entries.push_back(std::move(entry));
        }
        // An empty list, or one whose entries were all skipped, leaves the default local server in
        // place, so loading always ends with at least one entry.
        if (!entries.empty())
        {
            settings.Servers = std::move(entries);
        }
    }
    return settings;
}

// Separates three outcomes: a failed read logs an error, a missing file is normal and only noted,
// and anything read goes to LoadFromText. The size limit is handed to the read itself.
InstallationSettings InstallationSettings::LoadFromFile(const std::filesystem::path& file)
{
    auto contents = engine::AtomicFile::Read(file, MAX_FILE_BYTES);
    if (!contents)
    {
        // The reason names the file and the system's error (or the size limit), never its contents.
        engine::Log::Error("installation settings could not be read (" + contents.Error() + "); using defaults");
        return InstallationSettings();
    }
    if (!contents.Value().exists)
    {
        engine::Log::Info("no installation settings file; using defaults");
        return InstallationSettings();
    }
    return LoadFromText(contents.Value().bytes);
}

// Asks the platform for its folders, so the platform must be set up before this is called.
InstallationSettings InstallationSettings::LoadInstalled()
{
    return LoadFromFile(engine::Platform::Get().Folders().config / FILE_NAME);
}

// Returns a reference to the shared object, not a copy. After Install or Reset it shows the new
// values, but pointers or iterators taken into its strings or server list may no longer be valid.
const InstallationSettings& InstallationSettings::Current()
{
    return CurrentStorage();
}

// Replaces the whole object, so nothing of the earlier settings is carried over.
void InstallationSettings::Install(InstallationSettings settings)
{
    CurrentStorage() = std::move(settings);
}

// Assigns a fresh object instead of clearing fields, which brings back the default server entry
// and the member initialisers together.
void InstallationSettings::Reset()
{
    CurrentStorage() = InstallationSettings();
}

} // namespace korveld
