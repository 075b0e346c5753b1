#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korveld::server
{

class Database;

/// One-time links for account mails (address confirmation, password reset) and the outbox the mails are recorded
/// in. The server sends no mail itself: the outbox is what a mail relay (or a test) reads. Only the SHA-256 of a
/// link's token is stored.
class AccountMail
{
public:
    static constexpr std::string_view VERIFY = "verify";
    static constexpr std::string_view RESET = "reset";

    AccountMail(Database& db, std::int64_t nowSeconds) : mDb(db), mNow(nowSeconds) {}

    /// A new token of `kind` for the account, valid `lifetimeSec`; earlier tokens of that kind are dropped.
    std::optional<std::string> IssueToken(std::string_view userId, std::string_view kind, std::int64_t lifetimeSec);
    /// The account of a valid token of `kind`, which is used up; none for unknown, expired or used tokens.
    std::optional<std::string> RedeemToken(std::string_view token, std::string_view kind);
    /// Records one mail to `address`.
    bool Record(std::string_view userId, std::string_view address, std::string_view kind, std::string_view subject,
                std::string_view body, std::string_view link);

private:
    Database& mDb;
    std::int64_t mNow = 0;
};

} // namespace korveld::server
