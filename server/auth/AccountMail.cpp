/*
 * Issues and redeems single-use tokens in account_token and writes mails to mail_outbox, all on
 * one borrowed Database and one time fixed at construction. The caller gets the raw token while
 * the table keeps its hash, so redeeming hashes the presented text again to find the row. A caller
 * issues a token first, then builds the link from it and records the mail.
 */
#include "server/auth/AccountMail.h"

#include "server/store/Database.h"
#include "server/store/TextUtil.h"

namespace korveld::server
{

namespace
{

constexpr std::size_t TOKEN_BYTES = 24;

} // namespace

std::optional<std::string> AccountMail::IssueToken(std::string_view userId, std::string_view kind,
                                                   std::int64_t lifetimeSec)
{
    // The delete must succeed before the insert, or an earlier link of the same kind would keep
    // working beside the new one.
    Statement drop = mDb.Prepare("DELETE FROM account_token WHERE user_id = ?1 AND kind = ?2");
    drop.Bind(1, userId).Bind(2, kind);
    if (drop.Run() != StepResult::Done)
    {
        return std::nullopt;
    }
    const std::string token = TextUtil::RandomHex(TOKEN_BYTES);
    Statement insert =
        mDb.Prepare("INSERT INTO account_token (token_hash, user_id, kind, expire_time) VALUES (?1, ?2, ?3, ?4)");
    insert.Bind(1, TextUtil::Sha256Hex(token)).Bind(2, userId).Bind(3, kind).Bind(4, mNow + lifetimeSec);
    if (insert.Run() != StepResult::Done)
    {
        return std::nullopt;
    }
    return token;
}

std::optional<std::string> AccountMail::RedeemToken(std::string_view token, std::string_view kind)
{
    // Bounds the input before hashing it; a token of 129 bytes is refused without a query.
    if (token.empty() || token.size() > 128)
    {
        return std::nullopt;
    }
    const std::string hash = TextUtil::Sha256Hex(token);
    Statement query = mDb.Prepare("SELECT user_id, expire_time FROM account_token WHERE token_hash = ?1 AND kind = ?2");
    query.Bind(1, hash).Bind(2, kind);
    if (query.Step() != StepResult::Row)
    {
        return std::nullopt;
    }
    // Both columns are read out before the reset, which ends the row they come from.
    const std::string userId = query.Text(0);
    const std::int64_t expires = query.Int(1);
    query.Reset();
    Statement remove = mDb.Prepare("DELETE FROM account_token WHERE token_hash = ?1");
    remove.Bind(1, hash);
    // The row goes even when the token has expired, and a failed delete refuses the token so that
    // it cannot be used twice. A token issued at 1000 for 600 seconds works at 1599 and is refused
    // at 1600.
    if (remove.Run() != StepResult::Done || mNow >= expires)
    {
        return std::nullopt;
    }
    return userId;
}

bool AccountMail::Record(std::string_view userId, std::string_view address, std::string_view kind,
                         std::string_view subject, std::string_view body, std::string_view link)
{
    Statement insert = mDb.Prepare("INSERT INTO mail_outbox (user_id, address, kind, subject, body, link, create_time) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.Bind(1, userId).Bind(2, address).Bind(3, kind).Bind(4, subject).Bind(5, body).Bind(6, link).Bind(7, mNow);
    return insert.Run() == StepResult::Done;
}

} // namespace korveld::server
