#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korveld::server
{

class Database;

/// One answer of a plain page.
struct Page
{
    int Status = 200;
    std::string Body;
    std::string ContentType = "text/html; charset=utf-8";
};

/// The account pages: password reset (request, form, confirmation), address confirmation and the user-name check.
/// Every page runs inside the caller's transaction.
class AccountPages
{
public:
    /// Highest bcrypt cost of the address hash a reset request may carry (the game uses 11).
    static constexpr int MAX_HASH_COST = 12;
    /// How long a reset link works.
    static constexpr std::int64_t RESET_LINK_SEC = 3600;
    /// The text the reset request answers, whether or not the address has an account (so it tells nobody which
    /// addresses are registered).
    static constexpr std::string_view RESET_SENT =
        "If an account exists for this address, a link to reset its password has been sent to it.";

    /// GET /account/reset?mail=&hash=&server=: the hash must be a bcrypt hash of the address as given. Records a
    /// reset mail to the address on record.
    static Page ResetRequest(Database& db, std::string_view mail, std::string_view hash, const std::string& publicUrl,
                             std::int64_t now);
    /// GET /account/reset/confirm?token=: the form for the new password.
    static Page ResetForm(std::string_view token);
    /// POST /account/reset/confirm (token, password): sets the new password and ends every session of the account.
    static Page ResetConfirm(Database& db, std::string_view token, std::string_view password, int bcryptCost,
                             std::int64_t now);
    /// GET /account/verify?token=: confirms the address.
    static Page Verify(Database& db, std::string_view token, std::int64_t now);
    /// GET /account/usernamecheck?name=&server=: {"payload":"{\"result\":\"1\"}"} when the name is taken, with
    /// "0" otherwise; written without blanks, as the game compares it.
    static Page UsernameCheck(Database& db, std::string_view name);
};

} // namespace korveld::server
