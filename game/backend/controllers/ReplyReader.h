#pragma once

#include "game/model/util/JsonHelper.h"

#include <optional>
#include <string_view>
#include <vector>

namespace korveld
{

/// Checks the shape of a successful RPC reply before the controllers read it, so a reply that is not what the
/// RPC answers (an object where a list belongs, truncated or malformed text) counts as a failure and changes
/// nothing, instead of reading as an empty list.
class ReplyReader
{
public:
    /// Failure text of a reply of the wrong shape.
    static constexpr const char* BAD_REPLY = "could not read the server's reply";

    /// The elements of a JSON array text (an element that is not an object gives an empty object); none when the
    /// text is not a well-formed array.
    static std::optional<std::vector<JsonHelper::ParsedObject>> ObjectArray(std::string_view text);
    /// The members of a JSON object text; none when the text is not a well-formed object.
    static std::optional<JsonHelper::ParsedObject> Object(std::string_view text);
};

} // namespace korveld
