/*
 * Plain records without behaviour; their numbers and flags start at zero or false, so a field left
 * unfilled still has a defined value.
 */
#pragma once

#include "game/model/util/DateTime.h"

#include <cstdint>
#include <string>

// Rows carried by the back-office list callbacks.

namespace korveld
{

class PlayerBackofficeData
{
public:
    std::string Id;
    std::string Email;
    std::string Username;
    DateTime CreatedTime;
    DateTime VerifiedTime;
    DateTime BannedTime;
    float Drift = 0.0f;
    // Nothing here ties the flags to VerifiedTime and BannedTime, so code that fills a row has to
    // set both.
    bool IsVerified = false;
    bool IsBanned = false;
    std::int32_t ReplayCount = 0;
    std::int32_t TrackCount = 0;
};

class PlayerBackofficeTracks
{
public:
    std::string TrackId;
    std::string Name;
    std::int32_t AreaId = 0;
    float Rating = 0.0f;
    std::int32_t RaceCount = 0;
    bool Published = false;
};

class PlayerBackofficeReplays
{
};

/// One item code.
class CodeItem
{
public:
    std::string Code;
    std::int32_t CodeType = 0;
    std::int32_t Count = 0;
    std::int32_t ItemId = 0;
    std::int32_t ItemCount = 0;
};

} // namespace korveld
