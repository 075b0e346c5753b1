/*
 * Answers the two account RPCs with either a JSON text or an ApiError. Both handlers take an
 * already loaded UserRecord and the current time, and both turn the guest account away before
 * changing anything. A password change stores the hash made by the client, after checking its form
 * and cost. A verification request issues a token through AccountMail and records a mail that
 * carries it.
 */
#include "server/auth/AccountRpcs.h"

#include "server/auth/AccountMail.h"
#include "server/auth/PasswordHash.h"
#include "server/store/Database.h"
#include "server/store/UserStore.h"

#include <nlohmann/json.hpp>

namespace korveld::server
{

namespace
{

// Compared with the exact user name, so case matters.
constexpr std::string_view GUEST_NAME = "Guest";

// A text member of the payload; "" when it is missing or not a text.
std::string TextMember(const nlohmann::json& body, const char* key)
{
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Reads the two cost digits, so "$2b$12$..." gives 12. The hash must have passed
// PasswordHash::IsWellFormed, as the indexes and digits are not checked here.
int CostOf(std::string_view hash)
{
    return (hash[4] - '0') * 10 + (hash[5] - '0');
}

} // namespace

bool AccountRpcs::Handles(std::string_view id)
{
    return id == "change_password" || id == "player_verify_create";
}

std::variant<std::string, ApiError> AccountRpcs::ChangePassword(Database& db, const UserRecord& user,
                                                               std::int64_t sessionIssuedAt, std::string_view payload,
                                                               std::int64_t now)
{
    // With exceptions off, malformed JSON becomes a discarded value, which the object test below
    // refuses. An empty payload counts as {} and fails later, at the hash check.
    nlohmann::json body = nlohmann::json::parse(payload.empty() ? std::string_view("{}") : payload, nullptr, false);
    if (!body.is_object())
    {
        return ApiError{ApiCode::InvalidArgument, "payload must be a JSON object"};
    }
    if (user.Username == GUEST_NAME)
    {
        return ApiError{ApiCode::PermissionDenied, "the guest account's password cannot be changed"};
    }
    // The server cannot compare the old hash with its own (both are salted), so the caller proves the old password
    // by a log-in just before the change.
    if (now - sessionIssuedAt > MAX_SESSION_AGE_SEC)
    {
        // A session exactly 600 seconds old still passes; one of 601 seconds ends here.
        return ApiError{ApiCode::PermissionDenied, "please log in again before changing the password"};
    }
    const std::string oldHash = TextMember(body, "oldHash");
    const std::string newHash = TextMember(body, "newHash");
    // The order matters: CostOf may run only once newHash is known to be well formed. A new hash
    // of cost 9 is refused, one of cost 10 accepted.
    if (!PasswordHash::IsWellFormed(oldHash) || !PasswordHash::IsWellFormed(newHash) ||
        CostOf(newHash) < MIN_CLIENT_COST)
    {
        return ApiError{ApiCode::InvalidArgument, "password hash not accepted"};
    }
    UserStore users(db);
    if (!users.SetPassword(user.Id, newHash, now))
    {
        return ApiError{ApiCode::NotFound, "Account not found."};
    }
    return std::string("{\"result\":\"1\"}");
}

std::variant<std::string, ApiError> AccountRpcs::RequestVerification(Database& db, const UserRecord& user,
                                                                    const std::string& publicUrl, std::int64_t now)
{
    // An account that is already confirmed gets a normal result, not an error, and no new token or
    // mail.
    if (user.VerifyTime != 0)
    {
        return std::string("{\"result\":\"already confirmed\"}");
    }
    if (user.Email.empty() || user.Username == GUEST_NAME)
    {
        return ApiError{ApiCode::FailedPrecondition, "the account has no address to confirm"};
    }
    AccountMail mail(db, now);
    // Issuing drops the account's earlier verify tokens, so only the link in the newest mail
    // works.
    std::optional<std::string> token = mail.IssueToken(user.Id, AccountMail::VERIFY, VERIFY_LINK_SEC);
    if (!token)
    {
        return ApiError{ApiCode::Internal, "could not create the confirmation link"};
    }
    const std::string link = publicUrl + "/account/verify?token=" + *token;
    // The text names the lifetime in words, so it must change together with VERIFY_LINK_SEC.
    const std::string body = "Hello " + user.Username +
                             ",\n\nplease confirm your e-mail address for Korveld by opening this link:\n" + link +
                             "\n\nThe link works for seven days.\n";
    if (!mail.Record(user.Id, user.Email, AccountMail::VERIFY, "Confirm your e-mail address", body, link))
    {
        return ApiError{ApiCode::Internal, "could not record the confirmation mail"};
    }
    return std::string("{\"result\":\"1\"}");
}

} // namespace korveld::server
