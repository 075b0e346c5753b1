// bcrypt through libxcrypt: the server's hashes, the game's "$2a$" hashes, and malformed ones.

#include "server/auth/PasswordHash.h"

#include <gtest/gtest.h>

#include <crypt.h>

namespace korveld::server
{
namespace
{

TEST(PasswordHashTest, HashesVerifyTheirPasswordOnly)
{
    std::optional<std::string> hash = PasswordHash::Hash("s3cretpass", 4);
    ASSERT_TRUE(hash);
    // The prefix holds the variant and the cost as two digits, so cost 4 reads as 04.
    EXPECT_EQ(hash->rfind("$2b$04$", 0), 0u);
    EXPECT_TRUE(PasswordHash::Verify("s3cretpass", *hash));
    EXPECT_FALSE(PasswordHash::Verify("s3cretpasS", *hash));
    EXPECT_FALSE(PasswordHash::Verify("", *hash));
    // Fresh salts: two hashes of one password differ.
    EXPECT_NE(*hash, PasswordHash::Hash("s3cretpass", 4).value_or(""));
    // Costs outside the accepted range give no hash at all, instead of being moved to the nearest
    // allowed cost.
    EXPECT_FALSE(PasswordHash::Hash("x", 3));
    EXPECT_FALSE(PasswordHash::Hash("x", 15));
}

TEST(PasswordHashTest, TheGamesHashesVerifyToo)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // crypt_gensalt_rn returns null when it fails, so this is asserted before `setting` is used.
    ASSERT_NE(crypt_gensalt_rn("$2a$", 5, nullptr, 0, setting, sizeof(setting)), nullptr);
    crypt_data data{};
    const std::string hash = crypt_r("brandnew77", setting, &data);
    EXPECT_TRUE(PasswordHash::IsWellFormed(hash));
    EXPECT_TRUE(PasswordHash::Verify("brandnew77", hash));
}

TEST(PasswordHashTest, MalformedHashesNeverVerify)
{
    const std::string good = PasswordHash::Hash("pw", 4).value_or("");
    std::string badLetter = good;
    // Index 20 lies within the salt, which follows the seven characters of "$2b$04$". The
    // character '!' is not in bcrypt's alphabet.
    badLetter[20] = '!';
    // A full hash has 60 characters, so the cut to 59 drops one. The rows using substr(7) keep the
    // salt and digest of a good hash and change just the variant or the cost.
    const std::string cases[] = {
        "",
        "plaintext",
        good.substr(0, 59),
        "$2x$04$" + good.substr(7),
        "$2b$03$" + good.substr(7),
        "$2b$99$" + good.substr(7),
        "$1$" + good.substr(3),
        badLetter,
    };
    for (const std::string& hash : cases)
    {
        EXPECT_FALSE(PasswordHash::IsWellFormed(hash)) << hash;
        // "pw" is the right password for the hash these cases are made from, so a refusal comes
        // from the damaged form and not from a wrong password.
        EXPECT_FALSE(PasswordHash::Verify("pw", hash)) << hash;
    }
}

} // namespace
} // namespace korveld::server
