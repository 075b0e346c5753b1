/*
 * Carries out the competition operations as named backend calls and keeps the results in the game
 * state's ChallengeList. UpdateChallengeList replaces the list with bare ids, GetChallenges
 * attaches a summary record to them through FetchSummaries, and GetChallengeDetails adds races,
 * rewards and rankings to a record that already has its summary. On the creation side
 * ValidateChallenge checks a draft and PublishChallenge sends it; publishing does not run the
 * validation itself. The methods that take a callback answer local refusals at once and otherwise
 * start a coroutine on mTasks that answers later. Init must supply the backend and the state
 * before a request is made.
 */
#include "game/backend/controllers/ChallengesControllerNakamaV1.h"

#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/net/UrlEncoding.h"
#include "game/backend/api/IBackendService.h"
#include "game/core/LoadingScope.h"
#include "game/backend/controllers/ReplyReader.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/model/util/TimeConverter.h"
#include "game/model/util/Unicode.h"

#include <algorithm>
#include <cstdlib>

namespace korveld
{

namespace
{
using engine::Log;

constexpr const char* RETRIEVING_DATA = "Retrieving Competition Data";
constexpr const char* RETRIEVING_DETAILS = "Retrieving Competition Details";
constexpr const char* PUBLISHING = "Publishing Competition";
constexpr const char* UPDATING = "Updating Competitions";
constexpr const char* SENDING_JOIN = "Sending Join Request";
constexpr const char* OPERATION_NOT_ALLOWED = "operation not allowed";

// All limits below are in DateTime ticks, so they can be added to and compared with the ticks
// fields directly.
constexpr std::int64_t TICKS_PER_HOUR = 3600 * DateTime::TICKS_PER_SECOND;
constexpr std::int64_t ONE_HOUR = TICKS_PER_HOUR;
constexpr std::int64_t ONE_DAY = DateTime::TICKS_PER_DAY;
constexpr std::int64_t LONGEST_RACE = 31 * DateTime::TICKS_PER_DAY;
constexpr std::int64_t LONGEST_COMPETITION = 200 * DateTime::TICKS_PER_DAY;

// Starting value for NextTournament: an ordinary event start is earlier, so the first upcoming
// event replaces it.
DateTime LatestDate()
{
    return DateTime{DateTime::MAX_TICKS, DateTimeKind::Utc};
}

// Changes only the bytes a to z, whatever the locale, so the bytes of multi-byte UTF-8 characters
// stay intact.
std::string ToUpperAscii(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

BackendReply Refusal(const char* englishText)
{
    // The English sentence is itself what the translation lookup receives, so rewording it at a
    // call site changes the lookup too.
    return BackendReply(false, TranslationDB::Get(englishText));
}

/// Earliest start and latest end over the events.
std::pair<DateTime, DateTime> Span(const std::vector<ChallengeEvent>& events)
{
    // The list must not be empty, since front() would be undefined; ValidateChallenge and
    // PublishChallenge refuse an empty one first. Start and end may come from different events:
    // days 1 to 3 and days 2 to 9 give 1 to 9.
    DateTime earliest = events.front().Start;
    DateTime latest = events.front().End;
    for (const ChallengeEvent& event : events)
    {
        earliest = std::min(earliest, event.Start);
        latest = std::max(latest, event.End);
    }
    return {earliest, latest};
}
} // namespace

ChallengesControllerNakamaV1::ChallengesControllerNakamaV1(OnlineEnvironment environment)
    : mEnv(environment.WithDefaults()), mTasks(mEnv.Scheduler)
{
}

void ChallengesControllerNakamaV1::Init(IBackendService* backendService, StateService* stateService)
{
    // Only the pointers are kept, so both services must outlive the requests this controller has
    // running.
    mBackend = backendService;
    mState = stateService;
}

// ---- Lists and summaries ----

engine::Task<BackendReply> ChallengesControllerNakamaV1::UpdateChallengeList(ChallengeSearchType searchType,
                                                                             bool closed)
{
    BackendReply reply(false, "");
    {
        // The inner block limits the loading scope to the request; it is gone before the reply is
        // parsed.
        LoadingScope loading(mState, RETRIEVING_DATA);
        RpcParams params = RpcParams::Create();
        params.Add("filter", static_cast<std::int32_t>(searchType))
            .Add("closed", closed ? 1 : 0)
            .Add("offset", 0)
            .Add("count", LIST_COUNT);
        reply = co_await mBackend->CallRpcAsync("challenge_getlist", std::move(params));
    }
    if (!reply.Success())
    {
        co_return reply;
    }
    const auto elements = ReplyReader::ObjectArray(reply.Message());
    if (!elements)
    {
        Log::Error(std::string("could not read the competition list: ") + ReplyReader::BAD_REPLY);
        co_return BackendReply(false, ReplyReader::BAD_REPLY);
    }
    ChallengeList& list = mState->GameStateData->ChallengeList;
    // Cleared only after the reply has been read in full, so a failed call or unreadable reply
    // leaves the previous list in place.
    list.Clear();
    for (const JsonHelper::ParsedObject& element : *elements)
    {
        // Entries hold just an id at this point; GetChallengeDetails answers null for them until a
        // summary has been fetched.
        list.Add(element.Get("id", ""));
    }
    co_return BackendReply(true, "ok");
}

engine::Task<BackendReply> ChallengesControllerNakamaV1::GetChallenges(std::int32_t offset, std::int32_t count)
{
    ChallengeList& list = mState->GameStateData->ChallengeList;
    // The sum is taken in 64 bits, so a large offset plus count cannot overflow. A negative offset
    // shortens the page: offset -5 and count 10 on a list of 20 gives first 0 and limit 5, so
    // entries 0 to 4.
    const std::int64_t first = std::max<std::int64_t>(offset, 0);
    const std::int64_t limit = std::min<std::int64_t>(static_cast<std::int64_t>(offset) + count, list.Count());
    // An empty page, or one past the end of the list, is a success that needs no request.
    if (limit <= first)
    {
        co_return BackendReply(true, "ok");
    }
    std::vector<std::string> ids;
    for (std::int64_t index = first; index < limit; ++index)
    {
        // The ids are copied before the request starts, so a list replaced meanwhile does not
        // disturb it.
        ids.push_back(list.Get(static_cast<int>(index))->Id);
    }
    co_return co_await FetchSummaries(std::move(ids));
}

engine::Task<BackendReply> ChallengesControllerNakamaV1::GetChallenges(std::vector<std::string> challengeIds)
{
    // An empty id list is still sent to the server here, unlike in the paged overload, which
    // answers it at once.
    co_return co_await FetchSummaries(std::move(challengeIds));
}

engine::Task<BackendReply> ChallengesControllerNakamaV1::FetchSummaries(std::vector<std::string> ids)
{
    BackendReply reply(false, "");
    {
        LoadingScope loading(mState, RETRIEVING_DATA);
        reply = co_await mBackend->CallRpcAsync("challenge_getlistdata", RpcParams::Create().Add("ids", std::move(ids)));
    }
    if (!reply.Success())
    {
        co_return reply;
    }
    const auto elements = ReplyReader::ObjectArray(reply.Message());
    if (!elements)
    {
        Log::Error(std::string("could not read the competition summaries: ") + ReplyReader::BAD_REPLY);
        co_return BackendReply(false, ReplyReader::BAD_REPLY);
    }
    // With no player id this is empty, and ParseChallengeData then derives no join code.
    const std::string playerId = mState->PlayerState.PlayerId.value_or("");
    // Read once, so all summaries of a reply are judged against the same instant.
    const DateTime now = mEnv.UtcNow();
    ChallengeList& list = mState->GameStateData->ChallengeList;
    for (const JsonHelper::ParsedObject& element : *elements)
    {
        std::shared_ptr<ChallengeData> record = ParseChallengeData(element, playerId, now);
        // Copied first: the order in which call arguments are evaluated is not fixed, so
        // record->Id inside the call could be read after the pointer was moved away.
        const std::string id = record->Id;
        list.SetData(id, std::move(record));
    }
    // Success hands back the server's reply itself, not the "ok" that the other list operations
    // return.
    co_return reply;
}

// Builds a new record from one summary. Missing keys take the defaults given here, and the events
// stay empty until ApplyDetails fills them.
std::shared_ptr<ChallengeData> ChallengesControllerNakamaV1::ParseChallengeData(const JsonHelper::ParsedObject& summary,
                                                                                const std::string& playerId,
                                                                                const DateTime& now)
{
    auto record = std::make_shared<ChallengeData>();
    record->Id = summary.Get("id", "");
    record->CreatorUserId = summary.Get("creatoruserid", "");
    record->CreatorUserName = summary.Get("username", "unknown");
    // The description travels form-encoded; PublishParams encodes it on the way out.
    record->Description = engine::FormDecode(summary.Get("description", ""));
    record->Flags = static_cast<ChallengeFlags>(summary.Get("flags", std::int32_t{0}));
    record->IsParticipating = !summary.Get("playerid", "").empty();
    const std::int32_t status = summary.Get("status", std::int32_t{0});
    record->Name = summary.Get("name", "");
    record->ShowWeather = summary.Get("showweather", true);
    record->Admission = static_cast<ChallengeAdmissionType>(summary.Get("accepttype", std::int32_t{0}));
    // A public competition is open to everyone; otherwise the summary must say that this player is
    // confirmed.
    record->Allowed = record->Admission == ChallengeAdmissionType::Public ||
                      summary.Get("confirmed", std::int32_t{0}) == 1;
    record->Code = summary.Get("code", "");
    record->AreaAccess = summary.Get("access", std::int32_t{0}) == 1;
    const DateTime start = TimeConverter::FromUnixTimestamp(summary.Get("startdate", std::int64_t{0}));
    const DateTime end = TimeConverter::FromUnixTimestamp(summary.Get("enddate", std::int64_t{0}));

    record->IsPublished = true;
    // Begins at the latest possible date so that ParseChallengeRaceEntry can lower it to the
    // earliest upcoming start.
    record->NextTournament = LatestDate();
    record->Events.clear();
    // Both ends are inclusive. With start 100 and end 200, times 100 and 200 are Active, 99 is
    // Upcoming, and 201 is Closed if the status is non-zero, else Finished.
    if (start <= now && now <= end)
    {
        record->State = ChallengeState::Active;
    }
    else if (start > now)
    {
        record->State = ChallengeState::Upcoming;
    }
    else
    {
        record->State = status != 0 ? ChallengeState::Closed : ChallengeState::Finished;
    }
    // Status 4 is non-zero too, so a highlighted competition whose end has passed is Closed, not
    // Finished.
    record->Highlighted = status == 4;
    // Only the creator of a non-public competition gets a derived code, and only when the server
    // sent none. It is characters 1 to 6 of the id in capitals, skipping the first: "a1b2c3d4"
    // gives "1B2C3D".
    if (record->Code.empty() && !playerId.empty() && record->CreatorUserId == playerId &&
        record->Admission != ChallengeAdmissionType::Public && record->Id.size() >= MIN_ID_FOR_CODE)
    {
        record->Code = ToUpperAscii(record->Id.substr(1, 6));
    }
    return record;
}

// ---- Details ----

engine::Task<std::shared_ptr<ChallengeData>> ChallengesControllerNakamaV1::GetChallengeDetails(std::string challengeId)
{
    // Details extend an existing summary, so an id that is not listed, or is listed without data,
    // yields null and no request.
    ChallengeList::Entry* entry = mState->GameStateData->ChallengeList.Get(challengeId);
    if (entry == nullptr || !entry->ChallengeData)
    {
        co_return nullptr;
    }
    // Held here, so the record outlives a list that is replaced while the request runs.
    std::shared_ptr<ChallengeData> record = entry->ChallengeData;
    BackendReply reply(false, "");
    {
        LoadingScope loading(mState, RETRIEVING_DETAILS);
        reply = co_await mBackend->CallRpcAsync("challenge_getalldetails",
                                                RpcParams::Create().Add("challengeid", record->Id));
    }
    if (!reply.Success())
    {
        co_return nullptr;
    }
    const auto details = ReplyReader::Object(reply.Message());
    if (!details)
    {
        Log::Error(std::string("could not read the competition details: ") + ReplyReader::BAD_REPLY);
        co_return nullptr;
    }
    // Runs without suspending, on the shared record itself, so whoever already holds the record
    // sees the details too. The failure paths above return before this and leave it untouched.
    ApplyDetails(*record, *details, mEnv.UtcNow());
    co_return record;
}

// Fills a record from the details reply. The races must come first, because the rankings and event
// standings are matched against the events they create.
void ChallengesControllerNakamaV1::ApplyDetails(ChallengeData& record, const JsonHelper::ParsedObject& details,
                                                const DateTime& now)
{
    // Without clearing, fetching the details twice would list each race and reward twice.
    record.Events.clear();
    record.Rewards.clear();
    for (const JsonHelper::ParsedObject& race : details.GetObjectArray("races"))
    {
        ParseChallengeRaceEntry(record, race, now);
    }
    for (const JsonHelper::ParsedObject& item : details.GetObjectArray("rewards"))
    {
        ChallengeReward reward;
        reward.RewardType = static_cast<ERewardType>(item.Get("rewardtype", std::int32_t{0}));
        reward.RaceId = item.Get("raceid", "");
        reward.Limit = item.Get("rewardlimit", std::int32_t{0});
        reward.ItemId = item.Get("itemid", std::int32_t{0});
        reward.ItemCount = item.Get("itemcount", std::int32_t{0});
        record.Rewards.push_back(std::move(reward));
    }
    for (const JsonHelper::ParsedObject& ranking : details.GetObjectArray("rankings"))
    {
        const std::string trackId = ranking.Get("trackid", "");
        const std::int32_t time = ranking.Get("time", std::int32_t{0});
        const std::int32_t rank = ranking.Get("rankingvalue", std::int32_t{0});
        // A course raced in several events updates one entry in each of them.
        for (ChallengeEvent& event : record.Events)
        {
            auto match = std::find_if(event.RaceEntries.begin(), event.RaceEntries.end(),
                                      [&](const EventRaceEntry& entry) { return entry.TrackId == trackId; });
            if (match != event.RaceEntries.end())
            {
                match->PlayerTime = time;
                match->PlayerRank = rank;
                Log::Info("found ranking for track " + match->TrackName + ", time = " + std::to_string(time) +
                          ", rank = " + std::to_string(rank));
            }
        }
    }
    for (const JsonHelper::ParsedObject& standing : details.GetObjectArray("eventranking"))
    {
        const std::int32_t eventId = standing.Get("eventid", std::int32_t{-1});
        // Matched by the stored EventId rather than by position in the list; a standing for an
        // unknown event is ignored.
        auto match = std::find_if(record.Events.begin(), record.Events.end(),
                                  [&](const ChallengeEvent& event) { return event.EventId == eventId; });
        if (match != record.Events.end())
        {
            match->EventRank = standing.Get("rankingvalue", std::int32_t{0});
            // A missing score becomes -1, which keeps it apart from a real score of 0 points.
            match->EventScore = standing.Get("points", std::int32_t{-1});
        }
    }
    const std::vector<JsonHelper::ParsedObject> absolute = details.GetObjectArray("absrank");
    // The overall standing is taken only when exactly one row came; with none or several, the
    // record keeps its previous values.
    if (absolute.size() == 1)
    {
        record.Rank = absolute.front().Get("rankingvalue", std::int32_t{0});
        record.Participants = absolute.front().Get("playercount", std::int32_t{0});
        record.TotalScore = absolute.front().Get("points", std::int32_t{-1});
    }
}

// Adds one race to its event, creating the event when needed. A race with a negative event id gets
// an event of its own, while the others share the event at that index.
void ChallengesControllerNakamaV1::ParseChallengeRaceEntry(ChallengeData& record, const JsonHelper::ParsedObject& race,
                                                           const DateTime& now)
{
    const std::int32_t eventId = race.Get("eventid", std::int32_t{-1});
    // Checked before the list grows, because the index comes from the server and would otherwise
    // decide how many events are allocated.
    if (eventId >= MAX_EVENTS)
    {
        Log::Warning("race " + race.Get("id", "") + " names event " + std::to_string(eventId) +
                     ", more than a competition may have; left out");
        return;
    }
    ChallengeEvent* event = nullptr;
    if (eventId < 0)
    {
        event = &record.Events.emplace_back();
    }
    else
    {
        // Races with the same event id share one event, at the index the server gives.
        while (record.Events.size() <= static_cast<std::size_t>(eventId))
        {
            record.Events.emplace_back();
        }
        event = &record.Events[static_cast<std::size_t>(eventId)];
    }
    // These fields are written for each race, so when several races share an event, the last one
    // read decides them.
    event->AreaId = race.Get("areaid", std::int32_t{0});
    event->Weather = static_cast<WeatherType>(race.Get("weather", std::int32_t{0}));
    event->ShowWeather = race.Get("showweather", true);
    event->Start = TimeConverter::FromUnixTimestamp(race.Get("datetimestart", std::int64_t{0}));
    event->End = TimeConverter::FromUnixTimestamp(race.Get("datetimeend", std::int64_t{0}));
    // Collections and tutorials carry their level times in the date keys; real dates do not fit 32 bits.
    event->Level2MinTime = race.Get("datetimestart", std::int32_t{0});
    event->Level3MinTime = race.Get("datetimeend", std::int32_t{0});
    event->EventId = eventId;
    event->State = ChallengeState::Finished;
    // The end is exclusive, and the start must already have passed. For an event from 100 to 200,
    // time 100 is still Upcoming, 101 to 199 are Active, and 200 is Finished.
    if (now < event->End)
    {
        event->State = event->Start < now ? ChallengeState::Active : ChallengeState::Upcoming;
    }
    if (event->State == ChallengeState::Active)
    {
        // Once set to now, the value holds against upcoming events, since their start is never
        // earlier than now.
        record.NextTournament = now;
    }
    else if (event->State == ChallengeState::Upcoming && event->Start < record.NextTournament)
    {
        record.NextTournament = event->Start;
    }
    event->ChallengeId = race.Get("challengeid", "");
    event->AddRaceEntry(race.Get("id", ""), race.Get("trackid", ""), race.Get("name", ""),
                        static_cast<TrackRaceType>(race.Get("racetype", std::int32_t{0})), 0, 0);
}

// ---- Creation ----

std::shared_ptr<ChallengeData> ChallengesControllerNakamaV1::CreateNewChallenge()
{
    // The draft is not put into the ChallengeList. It has no events yet, so ValidateChallenge
    // refuses it until some are added.
    auto record = std::make_shared<ChallengeData>();
    record->Flags = ChallengeFlags::None;
    record->Admission = ChallengeAdmissionType::Public;
    record->CreatorUserId = mState->PlayerState.PlayerId.value_or("");
    record->ShowWeather = true;
    return record;
}

// Stops at the first rule broken, so the reply names one problem even when there are several.
BackendReply ChallengesControllerNakamaV1::ValidateChallenge(const ChallengeData& challengeData)
{
    if (challengeData.Name.empty())
    {
        return Refusal("Name must not be empty");
    }
    if (challengeData.Events.empty())
    {
        return Refusal("Competition must have at least one race");
    }
    const DateTime now = mEnv.UtcNow();
    for (const ChallengeEvent& event : challengeData.Events)
    {
        // At 12:00 an event ending at 12:59 is refused, and one ending at 13:00 passes.
        if (event.End.ticks < now.ticks + ONE_HOUR)
        {
            return Refusal("Race end date must be at least one hour from now");
        }
        // Leaves an hour of slack for drafts that took time to fill in: at 12:00 a start of 11:00
        // passes and 10:59 does not.
        if (event.Start.ticks < now.ticks - ONE_HOUR)
        {
            return Refusal("Race start date must not be more than one hour in the past");
        }
        // The length is taken without sign: an end before the start passes as long as its distance does.
        const std::int64_t length = std::llabs(event.End.ticks - event.Start.ticks);
        if (length < ONE_HOUR)
        {
            return Refusal("Race must last at least one hour");
        }
        // The limit itself is allowed, so exactly 31 days passes.
        if (length > LONGEST_RACE)
        {
            return Refusal("A Race must not last longer than a month");
        }
    }
    const auto [earliest, latest] = Span(challengeData.Events);
    // Measures the whole span including the gaps between events: two one-day races 250 days apart
    // each pass the loop but are refused here.
    if (std::llabs(latest.ticks - earliest.ticks) > LONGEST_COMPETITION)
    {
        return Refusal("A Competition must not last longer than 200 days");
    }
    // Only the latest end has to be a day away. A lone two-hour race starting now passes the loop
    // and fails here, while adding one that ends tomorrow or later satisfies the rule.
    if (latest.ticks < now.ticks + ONE_DAY)
    {
        return Refusal("Competition must end at least one day from now");
    }
    return BackendReply(true, "ok");
}

// Needs at least one event, because Span reads the first. Each race entry becomes its own nested
// set that repeats its event's data: events with two and one entries give three sets with eventid
// 0, 0, 1 and racecount 2, 2, 1. An event without entries adds no set, yet its dates still count
// towards startdate and enddate.
RpcParams ChallengesControllerNakamaV1::PublishParams(const ChallengeData& challengeData)
{
    const auto [earliest, latest] = Span(challengeData.Events);
    RpcParams::ObjectList races;
    for (std::size_t index = 0; index < challengeData.Events.size(); ++index)
    {
        const ChallengeEvent& event = challengeData.Events[index];
        for (const EventRaceEntry& entry : event.RaceEntries)
        {
            RpcParams race = RpcParams::Create();
            // The eventid sent is the position in Events, not the EventId stored in the event, so
            // reordering the events changes the ids.
            race.Add("trackid", entry.TrackId)
                .Add("eventid", static_cast<std::int32_t>(index))
                .Add("racecount", static_cast<std::int32_t>(event.RaceEntries.size()))
                .Add("weather", static_cast<std::int32_t>(event.Weather))
                .Add("showweather", event.ShowWeather ? 1 : 0)
                .Add("starttime", TimeConverter::ToUnixTimestamp(event.Start))
                .Add("endtime", TimeConverter::ToUnixTimestamp(event.End));
            races.push_back(std::move(race));
        }
    }
    RpcParams params = RpcParams::Create();
    // The name goes out as typed, but the description is form-encoded to match the decoding in
    // ParseChallengeData.
    params.Add("accepttype", static_cast<std::int32_t>(challengeData.Admission))
        .Add("flags", static_cast<std::int32_t>(challengeData.Flags))
        .Add("name", challengeData.Name)
        .Add("description", engine::FormEncode(challengeData.Description))
        .Add("showweather", challengeData.ShowWeather ? 1 : 0)
        .Add("startdate", TimeConverter::ToUnixTimestamp(earliest))
        .Add("enddate", TimeConverter::ToUnixTimestamp(latest))
        .Add("platform", 0)
        .Add("races", std::move(races));
    return params;
}

engine::Task<BackendReply> ChallengesControllerNakamaV1::PublishChallenge(std::shared_ptr<ChallengeData> challengeData)
{
    // Guards the dereference and the Span call inside PublishParams, which must not see an empty
    // event list.
    if (!challengeData || challengeData->Events.empty())
    {
        co_return Refusal("Competition must have at least one race");
    }
    // Not in an inner block, so the loading scope lasts until the coroutine has its answer.
    LoadingScope loading(mState, PUBLISHING);
    RpcParams params = PublishParams(*challengeData);
    Log::Info("create challenge params: " + params.Json());
    co_return co_await mBackend->CallRpcAsync("challenge_create", std::move(params));
}

void ChallengesControllerNakamaV1::CheckIfChallengeCreationIsAllowed(ResultCallback callback)
{
    // Guests and unconfirmed accounts are refused here without a request, and their callback runs
    // before this method returns.
    const PlayerData& player = mState->PlayerState;
    if (player.IsGuest())
    {
        if (callback)
        {
            callback(false, "Guests are not allowed to create challenges.");
        }
        return;
    }
    if (!player.IsConfirmed)
    {
        if (callback)
        {
            callback(false, "Please confirm your account to create challenges.");
        }
        return;
    }
    // The coroutine receives a copy of the callback, so this one can still be called when Start
    // declines the task.
    if (!mTasks.Start(RunCreationCheck(callback)) && callback)
    {
        callback(false, "no frame loop runs");
    }
}

engine::Task<void> ChallengesControllerNakamaV1::RunCreationCheck(ResultCallback callback)
{
    BackendReply reply(false, "");
    {
        LoadingScope loading(mState, UPDATING);
        // This call passes its body as ready-made JSON text instead of building an RpcParams.
        reply = co_await mBackend->CallRpcAsync("challenge_createcheck", std::string("{ }"));
    }
    // Stays false unless a successful, readable reply shows no open competition, so a failure of
    // any kind forbids creation.
    bool allowed = false;
    std::string message = reply.Message();
    if (reply.Success())
    {
        if (const auto elements = ReplyReader::ObjectArray(reply.Message()))
        {
            // An empty array, or a row without the key, counts as zero open competitions and
            // therefore allows creation.
            const std::int32_t open = elements->empty() ? 0 : elements->front().Get("openchallenges", std::int32_t{0});
            // Creation is allowed only while the player has no open competition.
            allowed = open == 0;
        }
        else
        {
            message = ReplyReader::BAD_REPLY;
        }
    }
    if (callback)
    {
        callback(allowed, message);
    }
}

// ---- Joining ----

void ChallengesControllerNakamaV1::RequestParticipation(std::string challengeId, std::string code,
                                                        JoinCallback callback)
{
    // Counts decoded characters, not bytes, so a six-letter code with an accented letter passes
    // although it takes seven bytes in UTF-8. An empty code is allowed and means a request to join
    // without one.
    if (!code.empty() && Unicode::DecodeUtf8(code).size() != 6)
    {
        if (callback)
        {
            callback(EJoinRequestResult::CodeInvalid, "Code is not 6 digits");
        }
        return;
    }
    if (mState->PlayerState.IsGuest())
    {
        if (callback)
        {
            callback(EJoinRequestResult::Error, "You can not join as a guest player.");
        }
        return;
    }
    // The id and code are moved into the task, but the callback is copied, since it is needed here
    // if Start declines.
    if (!mTasks.Start(RunParticipation(std::move(challengeId), std::move(code), callback)) && callback)
    {
        callback(EJoinRequestResult::Error, "no frame loop runs");
    }
}

engine::Task<void> ChallengesControllerNakamaV1::RunParticipation(std::string challengeId, std::string code,
                                                                  JoinCallback callback)
{
    const bool hadCode = !code.empty();
    BackendReply reply(false, "");
    {
        LoadingScope loading(mState, SENDING_JOIN);
        reply = co_await mBackend->CallRpcAsync(
            "challenge_participate",
            RpcParams::Create().Add("code", AppConfig::ToLower(code)).Add("challengeid", challengeId));
    }
    EJoinRequestResult result = EJoinRequestResult::Error;
    std::string message = reply.Message();
    // The same positive answer has two meanings: with a code the player is admitted by it, and
    // without one the request has merely been sent.
    const EJoinRequestResult admitted = hadCode ? EJoinRequestResult::CodeAccepted : EJoinRequestResult::RequestSent;
    if (!reply.Success())
    {
        // When a code was given, a failed call is reported as CodeInvalid whatever the cause; the
        // message still carries the reply's text.
        result = hadCode ? EJoinRequestResult::CodeInvalid : EJoinRequestResult::Error;
    }
    else if (reply.Message() == "1")
    {
        result = admitted;
    }
    else if (const auto answer = ReplyReader::Object(reply.Message()))
    {
        // Only the exact text "incorrect code" rejects; an object with another result, or with
        // none, counts as admitted.
        result = answer->Get("result", "") == "incorrect code" ? EJoinRequestResult::CodeInvalid : admitted;
    }
    else
    {
        // The result keeps its initial Error here, because the reply was neither "1" nor an
        // object.
        message = ReplyReader::BAD_REPLY;
    }
    if (callback)
    {
        callback(result, message);
    }
}

// ---- Operations this client does not carry out ----

void ChallengesControllerNakamaV1::SetChallengeDevOptions(std::shared_ptr<ChallengeData>, ResultCallback callback)
{
    // Sends nothing to the server. The refusal comes at the end of the frame, or directly from
    // here if the task cannot start.
    if (!mTasks.Start(AnswerAtEndOfFrame(callback, OPERATION_NOT_ALLOWED)) && callback)
    {
        callback(false, OPERATION_NOT_ALLOWED);
    }
}

engine::Task<void> ChallengesControllerNakamaV1::AnswerAtEndOfFrame(ResultCallback callback, std::string message)
{
    // Delays the answer until the caller has returned, so the callback does not run inside the
    // caller's own call.
    co_await engine::EndOfFrame();
    if (callback)
    {
        callback(false, message);
    }
}

void ChallengesControllerNakamaV1::DeleteChallenge(std::string, ResultCallback callback)
{
    // Answers during the call itself, unlike SetChallengeDevOptions, so the callback must cope
    // with running before this method returns.
    if (callback)
    {
        callback(false, OPERATION_NOT_ALLOWED);
    }
}

engine::Task<BackendReply> ChallengesControllerNakamaV1::InitiateRewardsDistribution(std::string)
{
    // No request is made; the refusal is delivered when the returned task is awaited.
    co_return BackendReply(false, "not supported");
}

} // namespace korveld
