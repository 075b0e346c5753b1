/*
 * Turns a text script into a list of commands and plays them against the running game through
 * queued mouse and keyboard frames. ParseScript checks word counts, numbers and key names before
 * anything runs. Step then works through the list: Run looks up the command's target, tests its
 * condition or queues its input, and its answer decides whether the next command starts in the
 * same frame. The wait count and the queued flag belong to the current command and are cleared
 * between commands, while the log cursor and the skiing state carry over. Write collects log lines
 * for the waits under a mutex that the log search shares.
 */
#include "apps/game/script/GameScript.h"

#include "engine/input/ScriptedInputBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace korveld::gamescript
{

using engine::GameObject;
using engine::Log;
using engine::Result;

namespace
{

/// Splits a line into words; a word in double quotes may hold spaces (no escapes). Fails on an open quote.
Result<std::vector<std::string>> Words(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size())
    {
        // The carriage return counts as a blank because the caller splits at the newline alone; a
        // script with Windows line ends would otherwise carry it in the last word of each line.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')
        {
            ++i;
            continue;
        }
        // A comment starts only where a new word could start: a # inside a bare word such as a#b,
        // or between quotes, is kept as text.
        if (line[i] == '#')
        {
            break;
        }
        if (line[i] == '"')
        {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos)
            {
                return Result<std::vector<std::string>>::Fail("a quoted text is not closed");
            }
            // Empty quotes still add a word, an empty one, so it counts as an argument and the
            // parser has to refuse it where a text is required. The closing quote ends the word
            // even with no blank after it: "a"b gives the two words a and b.
            words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
        {
            ++end;
        }
        words.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return Result<std::vector<std::string>>::Ok(std::move(words));
}

// Reads a whole number of frames, zero included. The whole word must be used up, so 12x fails on
// the end pointer; an empty word or a number too large for an int fails on the error code, and a
// negative one on the last test.
bool ParseFrames(const std::string& word, int& frames)
{
    const char* end = word.data() + word.size();
    const auto parsed = std::from_chars(word.data(), end, frames);
    return parsed.ec == std::errc() && parsed.ptr == end && frames >= 0;
}

/// A fraction of an element's width or height: a plain number from 0 to 1.
bool ParseFraction(const std::string& word, float& fraction)
{
    const char* end = word.data() + word.size();
    const auto parsed = std::from_chars(word.data(), end, fraction);
    // The range test is written so that a NaN, which from_chars can read, fails it too: both
    // comparisons with a NaN are false.
    return parsed.ec == std::errc() && parsed.ptr == end && fraction >= 0.0f && fraction <= 1.0f;
}

/// A picture's name: a plain file name ending in .png, so a script never writes outside its output folder.
bool IsPictureName(const std::string& name)
{
    // The length test has to come first, since size() - 4 would wrap around for a shorter name.
    // Five characters leave at least one in front of the ending, and the ban on a leading dot
    // keeps out hidden files and names starting with "..".
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0 || name.front() == '.')
    {
        return false;
    }
    for (char c : name)
    {
        // Neither slash, backslash nor colon is in the list, so the name cannot bring in a folder
        // or a drive when it is joined to the output path.
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '-' || c == '.';
        if (!allowed)
        {
            return false;
        }
    }
    return true;
}

} // namespace

// Goes line by line: split into words, find the form by the first word, check the number of
// arguments, then fill the command by its kind. The first error returns at once and drops the
// commands read so far.
Result<std::vector<Command>> ParseScript(std::string_view text)
{
    using R = Result<std::vector<Command>>;
    struct Form
    {
        const char* name;
        Command::Kind kind;
        std::size_t least;
        std::size_t most;
    };
    // Each row gives the command word, its kind and the least and most arguments after the word.
    // The switch below indexes words according to these counts, so a changed count needs a
    // matching change there.
    static constexpr Form FORMS[] = {
        {"frames", Command::Kind::Frames, 1, 1},
        {"wait-for", Command::Kind::WaitFor, 1, 2},
        {"wait-log", Command::Kind::WaitLog, 1, 2},
        {"wait-text", Command::Kind::WaitText, 2, 3},
        {"click", Command::Kind::Click, 1, 2},
        {"click-at", Command::Kind::ClickAt, 3, 4},
        {"drag", Command::Kind::Drag, 5, 6},
        {"key", Command::Kind::Key, 1, 1},
        {"hold", Command::Kind::Hold, 2, 2},
        {"type", Command::Kind::Type, 1, 1},
        {"screenshot", Command::Kind::Screenshot, 1, 1},
        {"ski", Command::Kind::Ski, 0, 1},
        {"quit", Command::Kind::Quit, 0, 0},
        {"power-start", Command::Kind::PowerStart, 0, 1},
        {"mark", Command::Kind::Mark, 1, 1},
    };

    std::vector<Command> commands;
    int lineNumber = 0;
    std::size_t start = 0;
    // The comparison includes the end of the text so that a last line without a newline is read
    // too. At the end of the text find gives npos, end becomes size(), and start moves to size() +
    // 1, which stops the loop.
    while (start <= text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
        {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so messages give the line as an
        // editor shows it.
        ++lineNumber;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        auto words = Words(line);
        if (!words)
        {
            return R::Fail(where + words.Error());
        }
        const auto& w = words.Value();
        if (w.empty())
        {
            continue;
        }
        const Form* form = nullptr;
        for (const Form& candidate : FORMS)
        {
            if (w[0] == candidate.name)
            {
                form = &candidate;
            }
        }
        if (form == nullptr)
        {
            return R::Fail(where + "unknown command \"" + w[0] + "\"");
        }
        const std::size_t arguments = w.size() - 1;
        // Must come before the switch, which reads the required words without looking at the count
        // again and tests the size only for the optional wait.
        if (arguments < form->least || arguments > form->most)
        {
            return R::Fail(where + "\"" + w[0] + "\" takes " + std::to_string(form->least) +
                           (form->most != form->least ? " to " + std::to_string(form->most) : std::string()) +
                           " arguments");
        }
        Command command;
        command.kind = form->kind;
        command.line = lineNumber;
        // Set for every kind first; a frame count in the script overwrites it. For frames and hold
        // the count is required, so the default never survives there.
        command.frames = DEFAULT_TIMEOUT_FRAMES;
        switch (form->kind)
        {
        case Command::Kind::Frames:
            if (!ParseFrames(w[1], command.frames))
            {
                return R::Fail(where + "\"" + w[1] + "\" is not a number of frames");
            }
            break;
        case Command::Kind::Key:
        case Command::Kind::Hold:
        {
            const auto key = engine::KeyCodeFromName(w[1]);
            // The name lookup can come back empty or with the None key, and both are refused, so a
            // key or hold command always has a real key to press.
            if (!key || *key == engine::KeyCode::None)
            {
                return R::Fail(where + "\"" + w[1] + "\" names no key");
            }
            command.key = *key;
            if (form->kind == Command::Kind::Hold && !ParseFrames(w[2], command.frames))
            {
                return R::Fail(where + "\"" + w[2] + "\" is not a number of frames");
            }
            break;
        }
        case Command::Kind::Screenshot:
            if (!IsPictureName(w[1]))
            {
                return R::Fail(where + "\"" + w[1] + "\" is not a plain picture name ending in .png");
            }
            command.text = w[1];
            break;
        case Command::Kind::Quit:
            break;
        case Command::Kind::WaitText:
            command.text = w[1];
            command.expected = w[2];
            if (w.size() > 3 && !ParseFrames(w[3], command.frames))
            {
                return R::Fail(where + "\"" + w[3] + "\" is not a number of frames");
            }
            break;
        case Command::Kind::ClickAt:
        case Command::Kind::Drag:
        {
            // The words after the path: the fractions of the point (or the two points), then the wait.
            const std::size_t fractions = form->kind == Command::Kind::Drag ? 4 : 2;
            float values[4] = {};
            for (std::size_t i = 0; i < fractions; ++i)
            {
                if (!ParseFraction(w[2 + i], values[i]))
                {
                    return R::Fail(where + "\"" + w[2 + i] + "\" is not a fraction from 0 to 1");
                }
            }
            command.text = w[1];
            command.at = engine::Vector2(values[0], values[1]);
            // For click-at both points are the same; only drag reads the second one.
            command.to = form->kind == Command::Kind::Drag ? engine::Vector2(values[2], values[3]) : command.at;
            if (w.size() > 2 + fractions && !ParseFrames(w[2 + fractions], command.frames))
            {
                return R::Fail(where + "\"" + w[2 + fractions] + "\" is not a number of frames");
            }
            break;
        }
        case Command::Kind::Ski:
        case Command::Kind::PowerStart:
            if (w.size() > 1 && !ParseFrames(w[1], command.frames))
            {
                return R::Fail(where + "\"" + w[1] + "\" is not a number of frames");
            }
            break;
        // Serves wait-for, wait-log, click, type and mark: a text, then perhaps a wait. The form
        // table allows type and mark a single argument, so they never reach the frame count.
        default:
            command.text = w[1];
            if (w.size() > 2 && !ParseFrames(w[2], command.frames))
            {
                return R::Fail(where + "\"" + w[2] + "\" is not a number of frames");
            }
            break;
        }
        // Quotes can produce an empty text, which passes the argument count. An empty wait-log
        // text would be found in every log line and so end the wait on any line at all. An empty
        // text for type is let through.
        if (command.text.empty() && (form->kind == Command::Kind::WaitFor || form->kind == Command::Kind::Click ||
                                     form->kind == Command::Kind::ClickAt || form->kind == Command::Kind::Drag ||
                                     form->kind == Command::Kind::WaitLog || form->kind == Command::Kind::WaitText ||
                                     form->kind == Command::Kind::Mark))
        {
            return R::Fail(where + "\"" + w[0] + "\" needs a text");
        }
        commands.push_back(std::move(command));
    }
    return R::Ok(std::move(commands));
}

SkiKeys SkiKeyer::Next(const SkiAdvice& advice)
{
    constexpr float POSE_BAND = 0.5f;
    SkiKeys keys;
    // Outside a race no key is held and the carry is dropped, so steering left over from before
    // does not leak into the next start.
    if (advice.phase != SkiAdvice::Phase::Racing)
    {
        mSteerCarry = 0.0f;
        return keys;
    }
    // The clamp keeps one frame from adding more than one key frame's worth, so the carry stays
    // between -0.5 and 0.5 and no backlog of steering builds up.
    mSteerCarry += std::clamp(advice.steer, -1.0f, 1.0f);
    if (mSteerCarry >= 0.5f)
    {
        keys.right = true;
        mSteerCarry -= 1.0f;
    }
    else if (mSteerCarry <= -0.5f)
    {
        keys.left = true;
        mSteerCarry += 1.0f;
    }
    // The pose has no carry: a key is held only beyond half of the range, and a pose from -0.5 to
    // 0.5 holds neither.
    keys.up = advice.pose > POSE_BAND;
    keys.down = advice.pose < -POSE_BAND;
    return keys;
}

// Walks the path one name at a time from each root that matches the first part. Activity is not
// looked at, so hidden objects are found as well; Ready adds that test.
GameObject* FindObject(const engine::SceneManager& scenes, std::string_view path)
{
    const std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (std::size_t s = 0; s < scenes.SceneCount(); ++s)
    {
        const engine::Scene* scene = scenes.GetScene(s);
        for (std::size_t r = 0; scene != nullptr && r < scene->RootCount(); ++r)
        {
            GameObject* current = scene->GetRoot(r);
            if (current->GetName() != first)
            {
                continue;
            }
            std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
            while (current != nullptr && !rest.empty())
            {
                const std::size_t next = rest.find('/');
                const std::string_view name = rest.substr(0, next);
                rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
                GameObject* child = nullptr;
                const engine::Transform* transform = current->GetTransform();
                // Takes the first child with the name and does not come back to try a sibling of
                // the same name if the rest of the path fails below it.
                for (std::size_t i = 0; i < transform->ChildCount() && child == nullptr; ++i)
                {
                    GameObject* candidate = transform->GetChild(i)->GetGameObject();
                    if (candidate->GetName() == name)
                    {
                        child = candidate;
                    }
                }
                current = child;
            }
            // When the path breaks off under this root the search goes on, as another root or
            // scene may have the same first name with the full path below it.
            if (current != nullptr)
            {
                return current;
            }
        }
    }
    return nullptr;
}

Runner::Runner(std::vector<Command> commands, engine::ScriptedInputBackend& input, const engine::SceneManager& scenes,
               std::filesystem::path outputFolder, Hooks hooks)
    : mCommands(std::move(commands)), mInput(input), mScenes(scenes), mOutput(std::move(outputFolder)),
      mHooks(std::move(hooks))
{
    // Registered in the body, after all members are built, because log lines may arrive from
    // another thread from this point on.
    Log::AddSink(*this);
}

Runner::~Runner()
{
    // Taken off the list before the members go, so that no log line is written into a destroyed
    // mLog.
    Log::RemoveSink(*this);
}

void Runner::Write(engine::LogLevel, std::string_view text)
{
    std::lock_guard lock(mLogMutex);
    // Dropping half at once keeps the costly shift at the front of the vector rare: it happens
    // once per 10000 lines when full, not on every line. mLogDropped must grow by the same number,
    // or the positions counted from the start would no longer fit.
    if (mLog.size() >= MAX_LOG_LINES)
    {
        mLog.erase(mLog.begin(), mLog.begin() + static_cast<std::ptrdiff_t>(MAX_LOG_LINES / 2));
        mLogDropped += MAX_LOG_LINES / 2;
    }
    mLog.emplace_back(text);
}

// Searches from the cursor to the newest line. The cursor moves only on a match, so a line written
// before the wait began still counts if no earlier wait-log has passed it.
bool Runner::FoundLogLine(const std::string& text)
{
    std::lock_guard lock(mLogMutex);
    // Turns a position counted from the start into an index in mLog. With 10000 lines dropped, a
    // cursor of 10020 starts at index 20, while a cursor of 9500 points at a dropped line and
    // starts at 0; without the max the unsigned subtraction would wrap around.
    for (std::size_t i = std::max(mLogCursor, mLogDropped) - mLogDropped; i < mLog.size(); ++i)
    {
        if (mLog[i].find(text) != std::string::npos)
        {
            mLogCursor = mLogDropped + i + 1;
            return true;
        }
    }
    return false;
}

// Returns null for "not yet" as well as "not there", so the callers simply ask again next frame
// until their wait runs out.
GameObject* Runner::Ready(const std::string& path, bool needInteractable) const
{
    GameObject* object = FindObject(mScenes, path);
    if (object == nullptr || !object->IsActiveInHierarchy())
    {
        return nullptr;
    }
    // Pages and popups are set up hidden behind groups that fade them out and take no clicks.
    if (const auto* rect = engine::RectTransform::Of(*object); rect != nullptr)
    {
        const auto effect = engine::CanvasGroup::EffectOn(*rect);
        // A faded-out group rules the object out for all callers; the two click settings matter
        // only when it is to be clicked.
        if (effect.alpha <= 0.0f || (needInteractable && (!effect.interactable || !effect.blocksRaycasts)))
        {
            return nullptr;
        }
    }
    if (needInteractable)
    {
        const auto* control = object->GetComponent<engine::Selectable>();
        // An object without a Selectable may be clicked too; only a control that is switched off
        // holds the click back.
        if (control != nullptr && !control->IsInteractable())
        {
            return nullptr;
        }
    }
    return object;
}

bool Runner::ShowsText(const std::string& path, const std::string& expected) const
{
    const GameObject* root = Ready(path, false);
    if (root == nullptr)
    {
        return false;
    }
    // Goes through the tree with its own stack instead of recursion. Skipping an inactive object
    // also skips its children, since they are pushed only after that test.
    std::vector<const GameObject*> open = {root};
    while (!open.empty())
    {
        const GameObject* object = open.back();
        open.pop_back();
        if (!object->IsActiveInHierarchy())
        {
            continue;
        }
        const auto* text = object->GetComponent<engine::Text>();
        if (text != nullptr && text->GetText().find(expected) != std::string::npos)
        {
            return true;
        }
        const engine::Transform* transform = object->GetTransform();
        for (std::size_t i = 0; i < transform->ChildCount(); ++i)
        {
            open.push_back(transform->GetChild(i)->GetGameObject());
        }
    }
    return false;
}

void Runner::Fail(const Command& command, const std::string& why)
{
    Log::Error("game script, line " + std::to_string(command.line) + ": " + why);
    End(1);
}

// Only the first call counts, so a later end cannot change the exit code. The flag is set before
// the hook runs, so a call that comes back here from the hook returns at once.
void Runner::End(int code)
{
    if (mFinished)
    {
        return;
    }
    mFinished = true;
    mExitCode = code;
    if (mHooks.quit)
    {
        mHooks.quit(code);
    }
}

bool Runner::Run(const Command& command)
{
    using Kind = Command::Kind;
    if (mQueued)
    {
        // The command's input frames are played one per frame; it is done once they are used up.
        return mInput.PendingFrames() == 0;
    }
    // Counts a failed try and always returns false, so it can stand behind || as the answer of
    // Run. A limit of N allows N failed tries and fails on the next; with 0 the condition is
    // tested just once.
    const auto waitedTooLong = [&](const std::string& what)
    {
        if (++mWaited > command.frames)
        {
            Fail(command, what + " after " + std::to_string(command.frames) + " frames");
        }
        return false;
    };
    switch (command.kind)
    {
    case Kind::Frames:
        // Compares before counting: for 2 frames the calls see 0, 1 and 2, and the third is done,
        // so two frames have passed. With 0 the next command starts in the same frame.
        return mWaited++ >= command.frames;
    case Kind::WaitFor:
        return Ready(command.text, false) != nullptr || waitedTooLong("\"" + command.text + "\" is not there");
    case Kind::WaitLog:
        return FoundLogLine(command.text) || waitedTooLong("no log line with \"" + command.text + "\"");
    case Kind::WaitText:
        return ShowsText(command.text, command.expected) ||
               waitedTooLong("\"" + command.text + "\" shows no \"" + command.expected + "\"");
    case Kind::Click:
    case Kind::ClickAt:
    case Kind::Drag:
    {
        GameObject* target = Ready(command.text, true);
        if (target == nullptr)
        {
            return waitedTooLong("\"" + command.text + "\" is not there to click");
        }
        const auto* rect = engine::RectTransform::Of(*target);
        if (rect == nullptr)
        {
            // Fails at once instead of waiting, as an object without a rect gives no point to aim
            // at.
            Fail(command, "\"" + command.text + "\" is not an interface element");
            return false;
        }
        // The rect's world corners are screen pixels with the origin at the bottom left; the fractions count from
        // the top left.
        const auto corners = rect->GetWorldCorners();
        // Corner 0 is the bottom left and corner 2 the top right, so y is counted down from the
        // top. For corners (100, 200) and (300, 260) the fraction (0.25, 0.5) gives x = 100 + 200
        // * 0.25 = 150 and y = 260 - 60 * 0.5 = 230.
        const auto point = [&corners](engine::Vector2 fraction)
        {
            return engine::Vector2(corners[0].x + (corners[2].x - corners[0].x) * fraction.x,
                                   corners[2].y - (corners[2].y - corners[0].y) * fraction.y);
        };
        const engine::Vector2 from = point(command.at);
        // The pointer gets a frame of its own before the press, and the release another, so a
        // click takes three frames and a drag fifteen.
        mInput.AddFrame().MouseAt(from);
        mInput.AddFrame().Hold(engine::KeyCode::Mouse0);
        if (command.kind == Kind::Drag)
        {
            const engine::Vector2 to = point(command.to);
            // Starts at 1 because the pointer is already at the first point; the last step has the
            // factor 12/12 = 1, so the button is let go exactly at the second point.
            for (int i = 1; i <= DRAG_FRAMES; ++i)
            {
                mInput.AddFrame().MouseAt(
                    engine::Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(DRAG_FRAMES)));
            }
        }
        mInput.AddFrame().Release(engine::KeyCode::Mouse0);
        mQueued = true;
        return false;
    }
    case Kind::Key:
        mInput.AddFrame().KeyDown(command.key);
        mInput.AddFrame().Release(command.key);
        mQueued = true;
        return false;
    case Kind::Hold:
        mInput.AddFrame().KeyDown(command.key);
        // The frame with the key press counts as the first held one, so hold 3 queues the press,
        // two empty frames and the release. A count of 0 still gives one held frame.
        for (int i = 1; i < command.frames; ++i)
        {
            mInput.AddFrame();
        }
        mInput.AddFrame().Release(command.key);
        mQueued = true;
        return false;
    case Kind::Type:
        mInput.AddFrame().Type(command.text);
        mQueued = true;
        return false;
    case Kind::PowerStart:
        if (!mHooks.powerOnMark)
        {
            Fail(command, "this game has no power start");
            return false;
        }
        if (!mHooks.powerOnMark())
        {
            return waitedTooLong("the power bar did not come to its marker");
        }
        // Queued in the same step in which the hook said yes, because its answer holds only for a
        // key pressed now.
        mInput.AddFrame().KeyDown(engine::KeyCode::UpArrow);
        mInput.AddFrame().Release(engine::KeyCode::UpArrow);
        mQueued = true;
        return false;
    case Kind::Ski:
    {
        if (!mHooks.ski)
        {
            Fail(command, "this game cannot ski");
            return false;
        }
        const SkiAdvice advice = mHooks.ski();
        if (advice.phase == SkiAdvice::Phase::Racing)
        {
            mSkiing = true;
        }
        // Waiting after a race was seen also means it is over: the race went away without the Over
        // phase being caught. Over with no race seen yet finishes the command at once.
        const bool over = advice.phase == SkiAdvice::Phase::Over || (mSkiing && advice.phase == SkiAdvice::Phase::Waiting);
        // A race still on after FRAMES frames is skied on by the next `ski`; the keys are let go meanwhile.
        const bool pause = mSkiing && !over && mWaited++ >= command.frames;
        const SkiKeys keys = over || pause ? SkiKeys{} : mSkiKeyer.Next(advice);
        // One frame is added per step and mQueued stays false, since each frame needs fresh
        // advice. All four keys are set every time, held or released, so none stays down from the
        // frame before, and the last frame of a race or a pause lets them all go.
        engine::ScriptedFrame& frame = mInput.AddFrame();
        const auto set = [&frame](engine::KeyCode key, bool held)
        {
            if (held)
            {
                frame.Hold(key);
            }
            else
            {
                frame.Release(key);
            }
        };
        set(engine::KeyCode::LeftArrow, keys.left);
        set(engine::KeyCode::RightArrow, keys.right);
        set(engine::KeyCode::UpArrow, keys.up);
        set(engine::KeyCode::DownArrow, keys.down);
        if (over)
        {
            mSkiing = false;
            return true;
        }
        if (pause)
        {
            return true;
        }
        // False either way, so the command goes on; the timeout applies only until a race has been
        // seen.
        return !mSkiing && waitedTooLong("no race started");
    }
    case Kind::Mark:
        engine::Log::Info("script mark: " + command.text);
        return true;
    case Kind::Screenshot:
    {
        std::error_code ec;
        // The error code overload does not throw, and its result is left aside: if the folder is
        // missing, the hook reports that the picture could not be written.
        std::filesystem::create_directories(mOutput, ec);
        if (!mHooks.screenshot || !mHooks.screenshot(mOutput / command.text))
        {
            Fail(command, "the picture " + command.text + " was not written");
            return false;
        }
        return true;
    }
    case Kind::Quit:
        End(0);
        return false;
    }
    return true;
}

// Finished commands are followed by the next in the same frame, so marks, screenshots and waits
// already met cost no frame. The loop stops at the first command that needs more time. An empty
// script ends with 0 on the first call.
void Runner::Step()
{
    while (!mFinished)
    {
        if (mNext >= mCommands.size())
        {
            End(0);
            return;
        }
        if (!Run(mCommands[mNext]))
        {
            return;
        }
        // The counters are cleared only here, when a command is done, so each command starts with
        // its full wait and with nothing marked as queued.
        ++mNext;
        mWaited = 0;
        mQueued = false;
    }
}

} // namespace korveld::gamescript
