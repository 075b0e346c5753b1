/*
 * Turns raw bytes, JSON values and time stamps into the text the server stores, sends or compares,
 * and decodes or checks some of those forms. Everything works on its arguments alone and keeps no
 * state between calls. Digests, random tokens and UUIDs share one path: OpenSSL fills a byte
 * buffer and Hex spells it out. JSON is written by a recursive walk that orders object keys
 * itself. The decoders differ on bad input: Base64 refuses the whole text, while percent-decoding
 * keeps a malformed escape as it stands.
 */
#include "server/store/TextUtil.h"

#include "engine/core/HexDigits.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace korveld::server
{

namespace
{

std::string Hex(const unsigned char* bytes, std::size_t count)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i)
    {
        out.push_back(DIGITS[bytes[i] >> 4]);
        out.push_back(DIGITS[bytes[i] & 0x0f]);
    }
    return out;
}

// EVP_Digest sets size to the real digest length, so one buffer of the maximum size serves both
// hashes: MD5 gives 16 bytes and 32 hex digits, SHA-256 gives 32 bytes and 64 digits.
std::string Digest(const EVP_MD* type, std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, type, nullptr);
    return Hex(digest, size);
}

void AppendNormalized(const nlohmann::json& value, std::string& out)
{
    if (value.is_object())
    {
        // Pointers to the keys are sorted instead of copies; they stay valid because value is not
        // changed during the walk.
        std::vector<const std::string*> keys;
        keys.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it)
        {
            keys.push_back(&it.key());
        }
        // Length decides first and bytes only break ties, so the keys "b", "aa", "a" come out as
        // "a", "b", "aa".
        std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b)
                  { return a->size() != b->size() ? a->size() < b->size() : *a < *b; });
        out.push_back('{');
        bool first = true;
        for (const std::string* key : keys)
        {
            if (!first)
            {
                out += ", ";
            }
            first = false;
            out += nlohmann::json(*key).dump();
            out += ": ";
            AppendNormalized(value.at(*key), out);
        }
        out.push_back('}');
        return;
    }
    if (value.is_array())
    {
        out.push_back('[');
        bool first = true;
        for (const auto& element : value)
        {
            if (!first)
            {
                out += ", ";
            }
            first = false;
            AppendNormalized(element, out);
        }
        out.push_back(']');
        return;
    }
    // Scalars use the library's compact form. The replace handler puts U+FFFD in place of invalid
    // UTF-8 in a string value, where the default handler would throw.
    out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::string TextUtil::NewUuid()
{
    unsigned char bytes[16];
    RAND_bytes(bytes, sizeof(bytes));
    // The high four bits of byte 6 carry the version and the top two bits of byte 8 the variant;
    // the rest stays random. For example 0xab becomes 0x4b and 0xff becomes 0xbf, so the third
    // group starts with 4 and the fourth with 8, 9, a or b.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    const std::string hex = Hex(bytes, sizeof(bytes));
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

// Checks only the shape, not the version or variant digits, so an id of all zeros passes too.
bool TextUtil::IsUuid(std::string_view text)
{
    if (text.size() != 36)
    {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : engine::HexDigitValue(text[i]) < 0)
        {
            return false;
        }
    }
    return true;
}

std::string TextUtil::Md5Hex(std::string_view text)
{
    return Digest(EVP_md5(), text);
}

std::string TextUtil::Sha256Hex(std::string_view text)
{
    return Digest(EVP_sha256(), text);
}

std::string TextUtil::RandomHex(std::size_t count)
{
    std::vector<unsigned char> bytes(count);
    RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
    return Hex(bytes.data(), bytes.size());
}

std::string TextUtil::Rfc3339(std::int64_t unixSeconds)
{
    const std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    // gmtime_r fills the local struct rather than a static one shared between threads, and it
    // converts to UTC, which the literal Z in the format promises.
    gmtime_r(&time, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof(buffer), "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

std::string TextUtil::NormalizedJson(const nlohmann::json& value)
{
    std::string out;
    AppendNormalized(value, out);
    return out;
}

std::string TextUtil::Base64Encode(std::string_view bytes, bool urlSafe)
{
    static constexpr char STANDARD[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static constexpr char URL[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const char* alphabet = urlSafe ? URL : STANDARD;
    std::string out;
    // Rounds up to whole groups of four characters, the exact padded length: 4 bytes reserve (4 +
    // 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3)
    {
        // The casts to unsigned char keep bytes of 0x80 and above from being sign-extended over
        // their neighbours. "Man" packs to 0x4d616e, which splits into 19, 22, 5, 46 and gives
        // "TWFu".
        const std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                                (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(alphabet[(v >> 6) & 63]);
        out.push_back(alphabet[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0)
    {
        // One or two bytes are left and the missing low bits count as zero: "Ma" gives "TWE=" and
        // "M" gives "TQ==", with the padding dropped in the URL-safe form.
        std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
        {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        if (rest == 2)
        {
            out.push_back(alphabet[(v >> 6) & 63]);
        }
        if (!urlSafe)
        {
            out.append(rest == 2 ? "=" : "==");
        }
    }
    return out;
}

std::optional<std::string> TextUtil::Base64Decode(std::string_view text)
{
    while (!text.empty() && text.back() == '=')
    {
        text.remove_suffix(1);
    }
    // A single character past a group of four holds 6 bits, too few for a byte, so no encoder
    // produces that length.
    if (text.size() % 4 == 1)
    {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text)
    {
        int v = -1;
        if (c >= 'A' && c <= 'Z')
        {
            v = c - 'A';
        }
        else if (c >= 'a' && c <= 'z')
        {
            v = c - 'a' + 26;
        }
        else if (c >= '0' && c <= '9')
        {
            v = c - '0' + 52;
        }
        else if (c == '+' || c == '-')
        {
            v = 62;
        }
        else if (c == '/' || c == '_')
        {
            v = 63;
        }
        if (v < 0)
        {
            return std::nullopt;
        }
        // Older bits simply shift out of the top of the unsigned buffer; only the lowest `bits` of
        // them are still pending. For "TWE" the values 19 and 22 make 1238, and 1238 >> 4 is 77,
        // "M". The 2 bits left at the end are dropped unchecked.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    return out;
}

std::string TextUtil::LowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
    {
        // Bytes outside A to Z pass unchanged, so multi-byte UTF-8 sequences survive and the
        // locale plays no part.
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string TextUtil::UrlDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // Both digits must lie inside the text before they are read; a cut-off "%4" at the end
        // therefore stays literal. A valid "%2B" gives 2 * 16 + 11 = 43, a "+" that is not turned
        // into a blank, since the index skips past it.
        const int high = c == '%' && i + 2 < text.size() ? engine::HexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? engine::HexDigitValue(text[i + 2]) : -1;
        if (c == '+')
        {
            out.push_back(' ');
        }
        else if (low >= 0)
        {
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        }
        else
        {
            out.push_back(c);
        }
    }
    return out;
}

std::string TextUtil::UrlEncode(std::string_view text)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    // Taking the bytes as unsigned keeps c >> 4 within 0 to 15 for non-ASCII input; the byte 0xc3
    // becomes "%C3".
    for (unsigned char c : text)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
        {
            out.push_back(static_cast<char>(c));
        }
        else if (c == ' ')
        {
            out.push_back('+');
        }
        else
        {
            out.push_back('%');
            out.push_back(DIGITS[c >> 4]);
            out.push_back(DIGITS[c & 0x0f]);
        }
    }
    return out;
}

std::string TextUtil::XmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // A single pass over the input means the "&" of an entity just written is never escaped again.
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Reads the sequence length from the lead byte, gathers the code point from the continuation bytes
// and then checks its range. Empty text is valid.
bool TextUtil::IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size())
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        if ((c & 0xe0) == 0xc0)
        {
            extra = 1;
            code = c & 0x1f;
        }
        else if ((c & 0xf0) == 0xe0)
        {
            extra = 2;
            code = c & 0x0f;
        }
        else if ((c & 0xf8) == 0xf0)
        {
            extra = 3;
            code = c & 0x07;
        }
        else
        {
            // Reached by a continuation byte without a lead byte and by 0xf8 and above.
            return false;
        }
        // i + extra is the index of the last continuation byte, so a sequence cut off at the end
        // is refused before anything past the text is read.
        if (i + extra >= text.size())
        {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
            {
                return false;
            }
            code = (code << 6) | (next & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t MIN_CODE[] = {0, 0x80, 0x800, 0x10000};
        // MIN_CODE is indexed by the number of continuation bytes. The pair c0 af yields 0x2f,
        // below the 0x80 a two-byte form must reach, and is refused; e2 82 ac yields 0x20ac and
        // passes.
        if (code < MIN_CODE[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::size_t TextUtil::Utf8Length(std::string_view text)
{
    std::size_t count = 0;
    for (char c : text)
    {
        // Continuation bytes have the top bits 10, so counting the others counts one per code
        // point.
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80)
        {
            ++count;
        }
    }
    return count;
}

} // namespace korveld::server
