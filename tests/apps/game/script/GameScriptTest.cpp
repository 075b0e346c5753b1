/*
 * Plays game scripts, texts with one command a line, against a small test page and checks what
 * comes of them. ParseScript is tried alone first: good lines become Commands, and one bad line
 * fails the whole text. The runner tests go through ScriptWorld, whose Start gives the parsed
 * commands to a Runner and adds its Step to the host's input hooks, so a script moves on only
 * while host.Frame() is called. Input is read after each frame; the log, the quit code and what
 * the hooks noted are read at the end. Keys queued in one frame show in Input in the next, and the
 * expected frame numbers build on this.
 */
#include "apps/game/script/GameScript.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

#include <array>

namespace korveld::gamescript
{
namespace
{

using engine::GameObject;
using engine::KeyCode;
using engine::LogCapture;
using engine::LogLevel;

TEST(GameScriptTest, ReadsEveryCommandWithItsArgumentsAndDefaults)
{
    auto parsed = ParseScript("# the road\n"
                              "frames 3\n"
                              "\n"
                              "wait-for Canvas/Login 40   # the page\n"
                              "click \"Canvas/Login/Guest Button\"\n"
                              "wait-log \"race finished\"\n"
                              "key Return\n"
                              "hold UpArrow 90\n"
                              "type \"Zoë Ødegård\"\n"
                              "screenshot start_page.png\n"
                              "mark \"start page\"\n"
                              "quit\n");
    ASSERT_TRUE(parsed) << parsed.Error();
    const auto& c = parsed.Value();
    // The text has twelve lines, but the comment line and the blank one give no command, so ten
    // are left. The indices below count commands, not lines.
    ASSERT_EQ(c.size(), 10u);
    using K = Command::Kind;
    EXPECT_EQ(c[0].kind, K::Frames);
    EXPECT_EQ(c[0].frames, 3);
    EXPECT_EQ(c[1].kind, K::WaitFor);
    EXPECT_EQ(c[1].text, "Canvas/Login");
    EXPECT_EQ(c[1].frames, 40);
    EXPECT_EQ(c[1].line, 4);
    EXPECT_EQ(c[2].text, "Canvas/Login/Guest Button");
    // The click line gives no frame count, so the parser must fill in the default; `wait-for`
    // above gave 40 and keeps it.
    EXPECT_EQ(c[2].frames, DEFAULT_TIMEOUT_FRAMES);
    EXPECT_EQ(c[3].text, "race finished");
    EXPECT_EQ(c[4].key, KeyCode::Return);
    EXPECT_EQ(c[5].key, KeyCode::UpArrow);
    EXPECT_EQ(c[5].frames, 90);
    // Letters outside ASCII must come through the quotes byte for byte, since this text is later
    // typed into the game.
    EXPECT_EQ(c[6].text, "Zoë Ødegård");
    EXPECT_EQ(c[7].text, "start_page.png");
    EXPECT_EQ(c[8].kind, K::Mark);
    EXPECT_EQ(c[8].text, "start page");
    EXPECT_EQ(c[9].kind, K::Quit);
}

TEST(GameScriptTest, ReadsThePointsOfClicksAndDragsAsFractionsOfTheElement)
{
    const struct
    {
        const char* text;
        Command::Kind kind;
        engine::Vector2 at;
        // A click has a single point, and the parser stores it in both `at` and `to`. A plain
        // `click` gets the middle of the element, {0.5, 0.5}, in both; only a drag has two
        // different points.
        engine::Vector2 to;
        int frames;
    } cases[] = {
        {"click Canvas/Map", Command::Kind::Click, {0.5f, 0.5f}, {0.5f, 0.5f}, DEFAULT_TIMEOUT_FRAMES},
        {"click-at Canvas/Map 0.25 0.75",
         Command::Kind::ClickAt,
         {0.25f, 0.75f},
         {0.25f, 0.75f},
         DEFAULT_TIMEOUT_FRAMES},
        {"click-at \"Canvas/The Map\" 0 1 90", Command::Kind::ClickAt, {0.0f, 1.0f}, {0.0f, 1.0f}, 90},
        {"drag Canvas/Map 0.5 0.4 .5 1", Command::Kind::Drag, {0.5f, 0.4f}, {0.5f, 1.0f}, DEFAULT_TIMEOUT_FRAMES},
        {"drag Canvas/Map 1 0 0 1 30", Command::Kind::Drag, {1.0f, 0.0f}, {0.0f, 1.0f}, 30},
    };
    for (const auto& c : cases)
    {
        auto parsed = ParseScript(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.Error();
        ASSERT_EQ(parsed.Value().size(), 1u);
        const Command& command = parsed.Value()[0];
        EXPECT_EQ(command.kind, c.kind) << c.text;
        // rfind with start 0 finds a match only at the very beginning, so this is a "starts with"
        // check. For the quoted path it also shows that the quotes are stripped: with them left
        // on, the text would begin with a quote sign.
        EXPECT_EQ(command.text.rfind("Canvas/", 0), 0u) << c.text;
        // The floats are compared exactly, so the parser must reach the same value as the literal:
        // \".5\" has to give 0.5f and \"0.4\" has to give 0.4f, with no rounding of its own.
        EXPECT_EQ(command.at.x, c.at.x) << c.text;
        EXPECT_EQ(command.at.y, c.at.y) << c.text;
        EXPECT_EQ(command.to.x, c.to.x) << c.text;
        EXPECT_EQ(command.to.y, c.to.y) << c.text;
        EXPECT_EQ(command.frames, c.frames) << c.text;
    }
}

TEST(GameScriptTest, AMalformedLineFailsTheWholeScriptNamingTheLine)
{
    const struct
    {
        const char* text;
        const char* why;
    } cases[] = {
        {"frames 1\njump 3", "line 2: unknown command \"jump\""},
        {"frames", "line 1: \"frames\" takes 1 arguments"},
        {"wait-for a 1 2", "line 1: \"wait-for\" takes 1 to 2 arguments"},
        {"frames -1", "not a number of frames"},
        {"frames 2x", "not a number of frames"},
        {"mark \"\"", "\"mark\" needs a text"},
        {"hold UpArrow many", "not a number of frames"},
        {"key Enterr", "\"Enterr\" names no key"},
        {"key None", "names no key"},
        {"type \"open", "line 1: a quoted text is not closed"},
        {"click \"\"", "needs a text"},
        {"screenshot ../escape.png", "not a plain picture name"},
        {"screenshot sub/dir.png", "not a plain picture name"},
        {"screenshot picture.jpg", "not a plain picture name"},
        {"screenshot .png", "not a plain picture name"},
        {"quit now", "takes 0 arguments"},
        {"wait-text Canvas/Ranking", "\"wait-text\" takes 2 to 3 arguments"},
        {"wait-text Canvas/Ranking Anna soon", "not a number of frames"},
        {"ski forever", "not a number of frames"},
        {"power-start soon", "not a number of frames"},
        {"click-at Canvas/Map 0.5", "\"click-at\" takes 3 to 4 arguments"},
        {"click-at Canvas/Map 0.5 1.5", "\"1.5\" is not a fraction from 0 to 1"},
        {"click-at Canvas/Map -0.1 0.5", "\"-0.1\" is not a fraction from 0 to 1"},
        {"click-at Canvas/Map half 0.5", "\"half\" is not a fraction"},
        {"click-at Canvas/Map 0.5 0.5x", "\"0.5x\" is not a fraction"},
        {"click-at Canvas/Map nan 0.5", "\"nan\" is not a fraction"},
        {"click-at Canvas/Map 0.5 0.5 soon", "not a number of frames"},
        {"click-at \"\" 0.5 0.5", "needs a text"},
        {"drag Canvas/Map 0.1 0.2 0.3", "\"drag\" takes 5 to 6 arguments"},
        {"drag Canvas/Map 0.1 0.2 0.3 2", "\"2\" is not a fraction from 0 to 1"},
        {"drag Canvas/Map 0.1 0.2 0.3 0.4 -5", "not a number of frames"},
    };
    for (const auto& c : cases)
    {
        auto parsed = ParseScript(c.text);
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_NE(parsed.Error().find(c.why), std::string::npos) << c.text << " -> " << parsed.Error();
    }
}

/// A page whose button appears after a few frames and logs when it is clicked.
struct ScriptWorld
{
    // Members are initialised in the order they are declared, and each interface element below is
    // built through the host or through the element before it. The host must therefore stay first
    // and the canvas, panel, button object and label keep their order.
    uitest::UiTestHost host;
    engine::Canvas& canvas = host.MakeCanvas("Canvas");
    engine::RectTransform& panel = host.MakeRect(*canvas.GetGameObject(), "Panel", engine::Vector2(400.0f, 300.0f));
    GameObject& goObject = *host.MakeRect(*panel.GetGameObject(), "Go Button", engine::Vector2(120.0f, 40.0f),
                                          engine::Vector2(50.0f, -40.0f))
                                .GetGameObject();
    engine::Image& goFace = *goObject.AddComponent<engine::Image>();
    engine::Button& go = *goObject.AddComponent<engine::Button>();
    engine::Text& goLabel = *host.MakeRect(goObject, "Label").GetGameObject()->AddComponent<engine::Text>();
    std::vector<std::filesystem::path> pictures;
    /// What `ski` is told, frame by frame (Waiting once it runs out).
    std::vector<SkiAdvice> race;
    // Index of the next advice to hand out. It moves only while `race` has entries left, so it
    // also tells how many of them `ski` has taken, and it stays at race.size() once they run out.
    std::size_t raceFrame = 0;
    /// `power-start` is told the bar is on its marker from this ask on (0-based).
    int markFromAsk = 1000;
    // Counts every ask, also those answered with no. With markFromAsk at 3, asks 0, 1 and 2 are
    // told no and ask 3 yes, which leaves 4 here. The default of 1000 lies beyond the frames these
    // tests run, so an unset marker is never reached.
    int marksAsked = 0;
    // Stays at -1 until the quit hook is called, which keeps \"never quit\" apart from success (0)
    // and failure (1).
    int quitCode = -1;
    int clicks = 0;

    // Parses the text, joins the hooks to this world and lets the host step the runner each frame.
    // The host's hook holds only a raw pointer, so the caller must keep the returned runner for as
    // long as frames are run. The hooks capture `this`, so the world must stay where it is. Call
    // it once per world: a second call would add a second click listener, and one click would
    // count as two.
    std::unique_ptr<Runner> Start(const std::string& text)
    {
        auto commands = ParseScript(text);
        EXPECT_TRUE(commands) << commands.Error();
        Runner::Hooks hooks;
        // Writes no file. The path is noted before the answer is given, so a refused picture is in
        // `pictures` as well; the name refused.png stands for a picture that could not be written.
        hooks.screenshot = [this](const std::filesystem::path& path)
        {
            pictures.push_back(path);
            return path.filename() != "refused.png";
        };
        hooks.quit = [this](int code) { quitCode = code; };
        // Once the list has run out, a default SkiAdvice is returned and the index is left alone,
        // so a test without a race has `ski` waiting until its frames are used up.
        hooks.ski = [this] { return raceFrame < race.size() ? race[raceFrame++] : SkiAdvice{}; };
        hooks.powerOnMark = [this] { return marksAsked++ >= markFromAsk; };
        go.OnClick().AddListener(
            [this]
            {
                ++clicks;
                // This is the line the scripts' `wait-log` commands look for, so a wait that
                // succeeds proves the click reached the button's listener.
                engine::Log::Info("the player went");
            });
        auto runner = std::make_unique<Runner>(std::move(commands).Value(), host.Script(), host.Loop().GetScenes(),
                                               std::filesystem::temp_directory_path() / "korveld-script-test",
                                               std::move(hooks));
        Runner* raw = runner.get();
        host.Loop().InputHooks().Add([raw] { raw->Step(); });
        return runner;
    }
};

TEST(GameScriptTest, PlaysAPlayersStepsAimedAtInterfaceElements)
{
    ScriptWorld w;
    LogCapture log;
    // Three things stand in the way at the start: the panel is inactive, its group is fully
    // transparent and the button takes no clicks. The loop below lifts them one at a time, so the
    // script must wait through each. A click made too early would be lost, and `wait-log` would
    // then fail after its 10 frames.
    w.panel.GetGameObject()->SetActive(false);
    w.go.SetInteractable(false);
    auto* group = w.panel.GetGameObject()->AddComponent<engine::CanvasGroup>();
    group->SetAlpha(0.0f);
    auto runner = w.Start("wait-for Canvas/Panel 100\n"
                          "click \"Canvas/Panel/Go Button\" 100\n"
                          "wait-log \"player went\" 10\n"
                          "screenshot went.png\n"
                          "mark \"went on\"\n"
                          "quit\n"
                          "frames 1000\n");
    // The 40 frames are fewer than the `frames 1000` that follows `quit`, so finishing inside this
    // loop shows that nothing after `quit` is played. The limit also keeps a stuck script from
    // running forever.
    for (int frame = 0; frame < 40 && !runner->Finished(); ++frame)
    {
        if (frame == 5)
            w.panel.GetGameObject()->SetActive(true);
        if (frame == 8)
            group->SetAlpha(1.0f); // shown, but takes no clicks yet
        if (frame == 9)
            group->SetInteractable(false);
        if (frame == 10)
            group->SetInteractable(true);
        if (frame == 12)
            w.go.SetInteractable(true); // a control is clicked only once it takes clicks
        w.host.Frame();
    }
    for (const auto& line : log.Lines())
        EXPECT_NE(line.level, LogLevel::Error) << line.text;
    EXPECT_TRUE(runner->Finished());
    EXPECT_EQ(runner->ExitCode(), 0);
    EXPECT_EQ(w.quitCode, 0);
    EXPECT_EQ(w.clicks, 1);
    ASSERT_EQ(w.pictures.size(), 1u);
    EXPECT_EQ(w.pictures[0].filename(), "went.png");
    // The script gives a bare file name; the runner puts it below the folder passed to it in
    // Start.
    EXPECT_EQ(w.pictures[0].parent_path().filename(), "korveld-script-test");
    EXPECT_TRUE(log.Contains("script mark: went on"));
}

TEST(GameScriptTest, AWaitThatTimesOutOrAPictureNotWrittenEndsTheGameWithAFailure)
{
    const struct
    {
        const char* script;
        const char* why;
    } cases[] = {
        {"frames 2\nwait-for Canvas/Missing 5\nquit",
         "game script, line 2: \"Canvas/Missing\" is not there after 5 frames"},
        {"click Canvas/Panel/Nothing 3", "line 1: \"Canvas/Panel/Nothing\" is not there to click after 3 frames"},
        // Each wait-log needs a line of its own: the second finds nothing after the one the first matched.
        {"click \"Canvas/Panel/Go Button\"\nwait-log went 20\nwait-log went 20",
         "line 3: no log line with \"went\" after 20 frames"},
        {"screenshot refused.png", "line 1: the picture refused.png was not written"},
        {"wait-text Canvas/Panel Anna 4", "line 1: \"Canvas/Panel\" shows no \"Anna\" after 4 frames"},
        {"ski 5", "line 1: no race started after 5 frames"},
        {"power-start 4", "line 1: the power bar did not come to its marker after 4 frames"},
    };
    for (const auto& c : cases)
    {
        // A new world and log for each case, so that clicks, log lines and the quit code of one
        // script cannot satisfy the next.
        ScriptWorld w;
        LogCapture log;
        auto runner = w.Start(c.script);
        // Sixty frames are enough for the longest case, a click followed by two waits of 20 frames
        // each. A new case with longer waits needs a higher limit here.
        for (int frame = 0; frame < 60 && !runner->Finished(); ++frame)
            w.host.Frame();
        EXPECT_TRUE(runner->Finished()) << c.script;
        EXPECT_EQ(w.quitCode, 1) << c.script;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.why)) << c.script;
    }
}

TEST(GameScriptTest, ClickAtAndDragPressWhereTheFractionsOfTheElementPoint)
{
    ScriptWorld w;
    // The corners are read only after a frame has run; the two size checks below stop the test if
    // the panel still has no extent, as every expected point is worked out from it.
    w.host.Frame();
    const auto corners = w.panel.GetWorldCorners();
    // Corner 0 is the bottom left and corner 2 the top right, so their difference is the panel's
    // width and height. They are used directly as mouse positions.
    const float left = corners[0].x, bottom = corners[0].y;
    const float width = corners[2].x - left, height = corners[2].y - bottom;
    ASSERT_GT(width, 0.0f);
    ASSERT_GT(height, 0.0f);
    auto runner = w.Start("click-at Canvas/Panel 0.25 0.1\ndrag Canvas/Panel 0.9 0.8 0.1 0.2\nquit\n");
    struct Seen
    {
        engine::Vector2 mouse;
        bool down, held, up;
    };
    std::vector<Seen> seen;
    for (int frame = 0; frame < 40 && !runner->Finished(); ++frame)
    {
        w.host.Frame();
        seen.push_back({engine::Input::MousePosition(), engine::Input::GetMouseButtonDown(0),
                        engine::Input::GetMouseButton(0), engine::Input::GetMouseButtonUp(0)});
    }
    EXPECT_TRUE(runner->Finished());
    EXPECT_EQ(w.quitCode, 0);
    std::vector<engine::Vector2> presses, releases;
    int heldMoves = 0;
    for (std::size_t i = 0; i < seen.size(); ++i)
    {
        if (seen[i].down)
            presses.push_back(seen[i].mouse);
        if (seen[i].up)
            releases.push_back(seen[i].mouse);
        // Counts the steps of the drag. The frame of the press is left out because the mouse jumps
        // there from the click before to the start of the drag, and the click itself adds nothing
        // as the mouse stays in place.
        if (i > 0 && seen[i].held && !seen[i].down && (seen[i].mouse - seen[i - 1].mouse).Magnitude() > 0.0f)
            ++heldMoves;
    }
    // Fractions count from the top-left corner; the screen's origin is at the bottom left.
    const std::vector<engine::Vector2> expectedPresses = {{left + 0.25f * width, bottom + 0.9f * height},
                                                          {left + 0.9f * width, bottom + 0.2f * height}};
    // A click lets go where it pressed. The drag ends at 0.2 from the top, which is 0.8 of the
    // height from the bottom: on a panel 300 high, 60 below the top edge and 240 above the lower
    // one.
    const std::vector<engine::Vector2> expectedReleases = {expectedPresses[0],
                                                           {left + 0.1f * width, bottom + 0.8f * height}};
    ASSERT_EQ(presses.size(), 2u);
    ASSERT_EQ(releases.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(presses[i].x, expectedPresses[i].x, 0.01f) << i;
        EXPECT_NEAR(presses[i].y, expectedPresses[i].y, 0.01f) << i;
        EXPECT_NEAR(releases[i].x, expectedReleases[i].x, 0.01f) << i;
        EXPECT_NEAR(releases[i].y, expectedReleases[i].y, 0.01f) << i;
    }
    EXPECT_EQ(heldMoves, DRAG_FRAMES) << "the drag moves with the button held, a step each frame";
    EXPECT_EQ(w.clicks, 0) << "neither lands on the button";
}

TEST(GameScriptTest, KeysAndTextReachTheInputAndTheScriptEndsAfterItsLastCommand)
{
    ScriptWorld w;
    auto runner = w.Start("key Return\nhold UpArrow 4\ntype abc\n");
    int upFrames = 0;
    bool returned = false;
    std::string typed;
    // The loop stops as soon as the runner is finished, so the text of the last command must be
    // readable by that frame at the latest; a runner that finished earlier would lose it here.
    for (int frame = 0; frame < 30 && !runner->Finished(); ++frame)
    {
        w.host.Frame();
        returned = returned || engine::Input::GetKeyDown(KeyCode::Return);
        upFrames += engine::Input::GetKey(KeyCode::UpArrow) ? 1 : 0;
        typed += engine::Input::InputString();
    }
    EXPECT_TRUE(runner->Finished());
    // This script has no `quit`: running past the last command must call the quit hook with 0 as
    // well.
    EXPECT_EQ(w.quitCode, 0);
    EXPECT_TRUE(returned);
    EXPECT_EQ(upFrames, 4);
    EXPECT_NE(typed.find("abc"), std::string::npos);
}

TEST(GameScriptTest, PowerStartPressesTheStartKeyOnceInTheFrameAfterTheBarIsOnItsMarker)
{
    ScriptWorld w;
    w.markFromAsk = 3;
    // The `frames 2` keeps the game running after the press, so that the key is seen going down
    // and then let go before the script quits.
    auto runner = w.Start("power-start 20\nframes 2\nquit\n");
    std::vector<int> pressedInFrames;
    for (int frame = 0; frame < 30 && !runner->Finished(); ++frame)
    {
        w.host.Frame();
        if (engine::Input::GetKeyDown(KeyCode::UpArrow))
            pressedInFrames.push_back(frame);
    }
    EXPECT_TRUE(runner->Finished());
    EXPECT_EQ(w.quitCode, 0);
    EXPECT_EQ(pressedInFrames, std::vector<int>{4}) << "asked in frames 0 to 3, pressed in frame 3, read in frame 4";
    EXPECT_EQ(w.marksAsked, 4) << "no more asking once pressed";
    EXPECT_FALSE(engine::Input::GetKey(KeyCode::UpArrow)) << "let go again";
}

TEST(GameScriptTest, WaitTextWaitsForAShownTextBelowThePath)
{
    ScriptWorld w;
    auto runner = w.Start("wait-text Canvas/Panel \"Anna Alpine\" 40\nquit\n");
    // The label lies two levels below the path the script names, under the panel's button, so the
    // search has to go deeper than direct children. The text is right from the start; only the
    // inactive label holds the wait back.
    w.goLabel.SetText("Anna Alpine");
    w.goLabel.GetGameObject()->SetActive(false);
    int frames = 0;
    for (; frames < 30 && !runner->Finished(); ++frames)
    {
        if (frames == 5)
            w.goLabel.GetGameObject()->SetActive(true); // a hidden text is not shown
        if (frames == 8)
            w.goLabel.SetText("Rank 1  Anna Alpine  1:02.35");
        w.host.Frame();
    }
    EXPECT_TRUE(runner->Finished());
    EXPECT_EQ(w.quitCode, 0);
    // The label is switched on before the frame with index 5 runs, so the wait can end in that
    // frame at the earliest, when six frames have been run. A smaller count would mean a hidden
    // text was accepted.
    EXPECT_GE(frames, 6);
}

TEST(GameScriptTest, SkiHoldsTheArrowKeysTheRaceAsksForUntilItIsOver)
{
    using Phase = SkiAdvice::Phase;
    struct Frame
    {
        SkiAdvice advice;
        // The keys expected to be down in the frame after the advice was given, not in the same
        // one.
        bool left, right, up, down;
    };
    const std::vector<Frame> frames = {
        {{Phase::Waiting, 1.0f, 1.0f}, false, false, false, false}, // no race yet: nothing held
        {{Phase::Racing, 0.0f, 1.0f}, false, false, true, false},
        {{Phase::Racing, 0.2f, 0.2f}, false, false, false, false}, // a slight turn: not yet a frame's worth
        {{Phase::Racing, 1.0f, 1.0f}, false, true, true, false},
        {{Phase::Racing, -1.0f, -0.9f}, true, false, false, true},
        {{Phase::Over, -1.0f, 1.0f}, false, false, false, false}, // released at the end
    };
    ScriptWorld w;
    for (const Frame& f : frames)
        w.race.push_back(f.advice);
    auto runner = w.Start("ski 20\nframes 3\nquit\n");
    std::vector<std::array<bool, 4>> held;
    for (int frame = 0; frame < 20 && !runner->Finished(); ++frame)
    {
        w.host.Frame();
        held.push_back({engine::Input::GetKey(KeyCode::LeftArrow), engine::Input::GetKey(KeyCode::RightArrow),
                        engine::Input::GetKey(KeyCode::UpArrow), engine::Input::GetKey(KeyCode::DownArrow)});
    }
    EXPECT_TRUE(runner->Finished());
    // Advice i shows in held[i + 1], so six advices need seven entries; the eighth makes sure that
    // the last entry, checked below, comes after the race's end.
    EXPECT_EQ(w.quitCode, 0);
    // A frame's keys are queued at its start and read from the next frame's input on.
    ASSERT_GE(held.size(), frames.size() + 2);
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        const std::array<bool, 4> expected = {frames[i].left, frames[i].right, frames[i].up, frames[i].down};
        EXPECT_EQ(held[i + 1], expected) << "advice " << i;
    }
    EXPECT_EQ(held.back(), (std::array<bool, 4>{false, false, false, false})) << "nothing stays held";
    EXPECT_EQ(w.raceFrame, frames.size()) << "ski asks no more once the race is over";
}

TEST(GameScriptTest, SkiHoldsASideKeyOnTheShareOfFramesTheSteeringAsksFor)
{
    using Phase = SkiAdvice::Phase;
    struct Case
    {
        float steer;
        int right;
        int left;
    };
    // Over 100 frames; steering beyond full lock counts as full lock.
    for (const Case& c : {Case{0.0f, 0, 0}, Case{0.25f, 25, 0}, Case{-0.5f, 0, 50}, Case{0.9f, 90, 0},
                          Case{1.0f, 100, 0}, Case{-3.0f, 0, 100}})
    {
        SCOPED_TRACE(c.steer);
        // A new keyer for each case, because it carries steering from one call to the next and
        // would otherwise start with the rest of the case before.
        SkiKeyer keyer;
        int right = 0;
        int left = 0;
        for (int frame = 0; frame < 100; ++frame)
        {
            const SkiKeys keys = keyer.Next(SkiAdvice{Phase::Racing, c.steer, 0.0f});
            EXPECT_FALSE(keys.left && keys.right);
            right += keys.right ? 1 : 0;
            left += keys.left ? 1 : 0;
        }
        // One frame of slack, since the count depends on where in the rhythm the 100 frames begin.
        // Steering of 0.25 holds the right key in about one frame of four, 25 in all; -3 gives 100
        // on the left, as a key cannot be down more often than in each frame.
        EXPECT_NEAR(right, c.right, 1);
        EXPECT_NEAR(left, c.left, 1);
    }
    // A race that ends forgets the steering carried: the next one starts from nothing held.
    SkiKeyer keyer;
    keyer.Next(SkiAdvice{Phase::Racing, 0.4f, 0.0f});
    // Without this call the 0.4 carried and the new 0.2 would add up to 0.6. After it only the 0.2
    // counts, which is too little to press the key.
    keyer.Next(SkiAdvice{Phase::Over});
    const SkiKeys first = keyer.Next(SkiAdvice{Phase::Racing, 0.2f, 0.0f});
    EXPECT_FALSE(first.right);
}

TEST(GameScriptTest, ASkiOfSomeFramesLetsGoOfTheKeysForTheNextCommandsAndALaterSkiGoesOn)
{
    ScriptWorld w;
    // Twelve frames of full right, then the end. The number after `ski` ends the first one while
    // the race still runs, and that is no failure, unlike when no race starts in that time. The
    // second goes on with the advice that is left.
    w.race.assign(12, SkiAdvice{SkiAdvice::Phase::Racing, 1.0f, 1.0f});
    w.race.push_back(SkiAdvice{SkiAdvice::Phase::Over});
    auto runner = w.Start("ski 4\nframes 2\nski 100\nquit\n");
    int heldRight = 0;
    bool letGo = false;
    for (int frame = 0; frame < 40 && !runner->Finished(); ++frame)
    {
        w.host.Frame();
        const bool right = engine::Input::GetKey(KeyCode::RightArrow);
        heldRight += right ? 1 : 0;
        // The raceFrame < 12 part accepts only a release while racing advice is still left, so
        // letting go at the end of the race does not count as the pause between the two skis.
        letGo = letGo || (heldRight > 0 && !right && w.raceFrame < 12);
    }
    EXPECT_TRUE(runner->Finished());
    EXPECT_EQ(w.quitCode, 0);
    EXPECT_TRUE(letGo) << "the keys are let go between the two skis";
    EXPECT_GE(heldRight, 10);
    // Twelve racing entries and the one that ends the race: the two skis together took them all,
    // none skipped or given twice.
    EXPECT_EQ(w.raceFrame, 13u);
}

} // namespace
} // namespace korveld::gamescript
