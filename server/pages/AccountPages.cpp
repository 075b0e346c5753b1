/*
 * Builds the answers of the account pages as complete `Page` values, reading and changing accounts
 * through `UserStore` and mail tokens through `AccountMail`. A password reset runs in three steps:
 * the request issues a token and records a mail with its link, the form carries the token along in
 * a hidden field, and the confirmation redeems it and stores the new hash. Address confirmation
 * redeems a token of its own kind. Text placed in HTML is escaped on the way in.
 */
#include "server/pages/AccountPages.h"

#include "server/auth/AccountMail.h"
#include "server/auth/AccountService.h"
#include "server/auth/PasswordHash.h"
#include "server/store/Database.h"
#include "server/store/TextUtil.h"
#include "server/store/UserStore.h"

namespace korveld::server
{

namespace
{

// The title is escaped here but `content` is inserted as it is, so callers pass finished markup,
// such as the result of `Paragraph`.
Page Html(int status, std::string_view title, const std::string& content)
{
    Page page;
    page.Status = status;
    page.Body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + TextUtil::XmlEscape(title) +
                "</title></head><body><h1>" + TextUtil::XmlEscape(title) + "</h1>" + content + "</body></html>\n";
    return page;
}

Page Text(int status, std::string_view text)
{
    Page page;
    page.Status = status;
    page.Body = std::string(text);
    page.ContentType = "text/plain; charset=utf-8";
    return page;
}

std::string Paragraph(std::string_view text)
{
    return "<p>" + TextUtil::XmlEscape(text) + "</p>";
}

} // namespace

// The order of the checks matters: `IsWellFormed` runs before characters 4 and 5 are read as the
// cost, and the cost is compared before the expensive `Verify`. In a hash starting "$2b$11$" they
// are '1' and '1', giving 1 * 10 + 1 = 11, which is within the limit of 12; "13" is refused.
Page AccountPages::ResetRequest(Database& db, std::string_view mail, std::string_view hash,
                                const std::string& publicUrl, std::int64_t now)
{
    // The hash proves nothing but costs time to check: a cost above what the game uses is refused unchecked.
    if (mail.empty() || mail.size() > 255 || !PasswordHash::IsWellFormed(hash) ||
        (hash[4] - '0') * 10 + (hash[5] - '0') > MAX_HASH_COST || !PasswordHash::Verify(mail, hash))
    {
        return Text(400, "invalid request");
    }
    UserStore users(db);
    // The hash was checked against the address exactly as typed; only the lookup uses the
    // lower-case form.
    std::optional<UserRecord> user = users.FindByEmail(TextUtil::LowerAscii(mail));
    // The link goes only to the address on record; the answer is the same either way.
    if (user && user->DisableTime == 0)
    {
        AccountMail outbox(db, now);
        // When no token can be issued, no mail is recorded and the answer still does not change.
        if (std::optional<std::string> token = outbox.IssueToken(user->Id, AccountMail::RESET, RESET_LINK_SEC))
        {
            const std::string link = publicUrl + "/account/reset/confirm?token=" + *token;
            outbox.Record(user->Id, user->Email, AccountMail::RESET, "Reset your Korveld password",
                          "Hello " + user->Username +
                              ",\n\nsomeone asked to reset the password of your Korveld account. To choose a new "
                              "password, open this link within an hour:\n" +
                              link + "\n\nIf it was not you, ignore this mail; your password stays as it is.\n",
                          link);
        }
    }
    return Text(200, RESET_SENT);
}

Page AccountPages::ResetForm(std::string_view token)
{
    // Only the length is tested here. Whether the token exists or has expired shows when the form
    // is posted, so opening the link does not use it up.
    if (token.empty() || token.size() > 128)
    {
        return Html(400, "Password reset", Paragraph("This link is not valid."));
    }
    return Html(200, "Password reset",
                "<form method=\"post\" action=\"/account/reset/confirm\"><input type=\"hidden\" name=\"token\" "
                "value=\"" +
                    TextUtil::XmlEscape(token) +
                    "\"><p><label>New password <input type=\"password\" name=\"password\" minlength=\"8\" "
                    "maxlength=\"128\" required></label></p><p><button type=\"submit\">Change password</button></p>"
                    "</form>");
}

Page AccountPages::ResetConfirm(Database& db, std::string_view token, std::string_view password, int bcryptCost,
                                std::int64_t now)
{
    // The password is checked before the link is used up, so a refused password can be typed again.
    if (std::string problem = AccountService::CheckPassword(password); !problem.empty())
    {
        return Html(400, "Password reset", Paragraph(problem) + ResetForm(token).Body);
    }
    AccountMail outbox(db, now);
    std::optional<std::string> userId = outbox.RedeemToken(token, AccountMail::RESET);
    if (!userId)
    {
        return Html(400, "Password reset", Paragraph("This link is not valid or has expired."));
    }
    std::optional<std::string> hash = PasswordHash::Hash(password, bcryptCost);
    UserStore users(db);
    // Each step runs only if the one before it worked: a failed hash leaves the stored password
    // alone, and the token generation is raised only after the new password is stored.
    if (!hash || !users.SetPassword(*userId, *hash, now) || !users.BumpTokenGeneration(*userId))
    {
        return Html(500, "Password reset", Paragraph("The password could not be changed."));
    }
    return Html(200, "Password reset", Paragraph("Your password has been changed. Log in with the new password."));
}

Page AccountPages::Verify(Database& db, std::string_view token, std::int64_t now)
{
    AccountMail outbox(db, now);
    std::optional<std::string> userId = outbox.RedeemToken(token, AccountMail::VERIFY);
    UserStore users(db);
    // A missing token stops the test before the store is touched, and a failed write gets the same
    // answer as a bad link.
    if (!userId || !users.SetVerifyTime(*userId, now))
    {
        return Html(400, "E-mail address", Paragraph("This link is not valid or has expired."));
    }
    return Html(200, "E-mail address", Paragraph("Your e-mail address is confirmed. Have fun on the slopes!"));
}

Page AccountPages::UsernameCheck(Database& db, std::string_view name)
{
    UserStore users(db);
    // Empty names and names over 128 bytes are answered as not taken, without a lookup.
    const bool taken = !name.empty() && name.size() <= 128 && users.FindByUsername(name).has_value();
    Page page;
    page.ContentType = "application/json";
    // The payload is itself JSON inside a JSON string, hence the backslashes: once decoded, the
    // first one reads {"result":"1"}.
    page.Body = taken ? R"({"payload":"{\"result\":\"1\"}"})" : R"({"payload":"{\"result\":\"0\"}"})";
    return page;
}

} // namespace korveld::server
