/*
 * Builds the JSON settings a local game needs to reach this server and writes them to disk.
 * `Write` passes the output of `Text` straight to an atomic file write, and `Text` draws new
 * encryption values on each call, so equal inputs give different files.
 */
#include "server/core/InstallationWriter.h"

#include "engine/prefs/AtomicFile.h"
#include "server/core/ServerConfig.h"
#include "server/seed/Seeder.h"

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

namespace korveld::server
{

namespace
{

// Draws one byte at a time and discards those from 248 up, so it may take more than `count` draws.
// Byte 247 gives index 61, the last character.
std::string RandomAlphanumeric(std::size_t count)
{
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    unsigned char byte = 0;
    while (out.size() < count)
    {
        RAND_bytes(&byte, 1);
        // 248 = 4 x 62: values above would favour the first letters.
        if (byte < 248)
        {
            out.push_back(LETTERS[byte % 62]);
        }
    }
    return out;
}

} // namespace

std::string InstallationWriter::Text(const ServerConfig& config, const SeedAccounts& accounts)
{
    // A wildcard address is good for listening but not for connecting, so the game is given
    // loopback instead.
    const std::string host = config.Address == "0.0.0.0" || config.Address == "::" ? "127.0.0.1" : config.Address;
    const std::string& url = config.PublicUrl;
    nlohmann::ordered_json server;
    server["description"] = "local";
    server["hosts"] = nlohmann::ordered_json::array({host});
    server["port"] = std::stoi(url.substr(url.rfind(':') + 1));
    server["tls"] = false;
    server["live"] = true;
    server["serverKey"] = config.ServerKey;
    server["httpKey"] = config.HttpKey;
    // The numbered braces are written literally, for the reader of the settings to fill in. The
    // parameter names must match those read in `PageRoutes::Register`.
    server["passwordResetUrl"] = url + "/account/reset?mail={0}&hash={1}&server={2}";
    server["userNameCheckUrl"] = url + "/account/usernamecheck?name={0}&server={1}";
    server["newsUrl"] = url + "/news/rss";
    nlohmann::ordered_json root;
    root["comment"] = "Installation settings written by korveld-server for its local game. Keep this file private.";
    // array() spelled out: a braced single json would copy it rather than wrap it, depending on the compiler.
    root["servers"] = nlohmann::ordered_json::array({server});
    root["contentHost"] = url + "/bundles/";
    root["guestUser"] = accounts.GuestEmail;
    root["guestPass"] = accounts.GuestPassword;
    root["trainerId"] = accounts.TrainerId;
    root["supportAddress"] = "support@korveld.invalid";
    root["encryptionPassword"] = RandomAlphanumeric(20);
    root["encryptionSalt"] = RandomAlphanumeric(20);
    root["encryptionIv"] = RandomAlphanumeric(16);
    return root.dump(2) + "\n";
}

engine::Result<void> InstallationWriter::Write(const std::filesystem::path& file, const ServerConfig& config,
                                               const SeedAccounts& accounts)
{
    // Mode 0600 because the text holds keys and the guest password. Whether the file already
    // exists is not tested here.
    return engine::AtomicFile::Write(file, Text(config, accounts), 0600);
}

} // namespace korveld::server
