/*
 * Feeds hand-made SDL events to the input backend and reads the result through the static Input
 * service. Each call of Frame stands for one frame, so key edges, typed text, wheel steps and
 * touch phases show in the frame that delivers them and are gone or changed in the next. Positions
 * go in as SDL's top-left coordinates and come out as pixels counted from the bottom left.
 */
#include "engine/sdl/SdlInputBackend.h"

#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace korveld::engine;

namespace
{

/// Feeds hand-made SDL events through the backend and the input service, frame by frame.
class SdlInputBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Input is reached through static calls, so state left by an earlier test is cleared
        // before this backend is installed.
        Input::Reset();
        mBackend.SetSurfaceSize(400, 300, 800, 600); // a window on a display with two pixels per point
        Input::SetBackend(&mBackend);
        Input::SetSimulateMouseWithTouches(false);
    }
    void TearDown() override { Input::Reset(); }

    // The order is fixed: BeginFrame starts a new frame in the backend, the events fill it, and
    // Input::Update then takes over the result. An empty list is a frame in which nothing happens,
    // which lets one-frame values run out.
    void Frame(std::initializer_list<SDL_Event> events)
    {
        mBackend.BeginFrame();
        for (const SDL_Event& e : events)
        {
            mBackend.HandleEvent(e);
        }
        Input::Update();
    }

    static SDL_Event Key(SDL_Keycode key, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        return e;
    }
    static SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = 0, Uint32 which = 0)
    {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so motion and button events must each fill their own member.
        if (type == SDL_MOUSEMOTION)
        {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        }
        else
        {
            e.button.x = x;
            e.button.y = y;
            e.button.button = button;
            e.button.which = which;
        }
        return e;
    }
    // SDL gives finger positions as fractions of the window from 0 to 1, not in points as for the
    // mouse.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event Text(const char* text)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
        return e;
    }

    SdlInputBackend mBackend;
};

} // namespace

TEST_F(SdlInputBackendTest, KeysAndTypedText)
{
    // The input string follows the order of events: "h" and "i" come from text events, and the
    // Backspace key adds "\b" after them.
    Frame({Key(SDLK_LEFT, true), Text("h"), Text("i"), Key(SDLK_BACKSPACE, true)});
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::LeftArrow));
    EXPECT_EQ(Input::InputString(), "hi\b");
    Frame({Key(SDLK_BACKSPACE, false)});
    EXPECT_TRUE(Input::GetKey(KeyCode::LeftArrow));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::LeftArrow));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Backspace));
    EXPECT_EQ(Input::InputString(), "");
    // Pressed and released between two frames: nobody sees it held (the edge is lost too).
    Frame({Key(SDLK_SPACE, true), Key(SDLK_SPACE, false)});
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    // LeftArrow has been held since the first frame without a key-up event. ReleaseAll lets go of
    // it, and the next frame reports the release.
    mBackend.ReleaseAll(); // focus lost
    Frame({});
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::LeftArrow));
}

TEST_F(SdlInputBackendTest, MouseHasABottomLeftOriginInPixels)
{
    Frame({Mouse(SDL_MOUSEMOTION, 100, 50), Mouse(SDL_MOUSEBUTTONDOWN, 100, 50, SDL_BUTTON_RIGHT)});
    // Two pixels per point turn (100, 50) into (200, 100) from the top, and 600 - 100 = 500 from
    // the bottom.
    EXPECT_EQ(Input::MousePosition(), Vector2(200, 500));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = -1.0f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Frame({wheel});
    // One wheel step counts as 0.1 on the axis, with its sign kept.
    EXPECT_FLOAT_EQ(Input::GetAxis(Input::SCROLL_AXIS), -0.1f);
    Frame({});
    EXPECT_FLOAT_EQ(Input::GetAxis(Input::SCROLL_AXIS), 0.0f);

    // Mouse events that SDL makes up from touches are ignored: touches arrive as touches.
    Frame({Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)});
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(SdlInputBackendTest, FingersBecomeTouchesInPixels)
{
    Frame({Finger(SDL_FINGERDOWN, 77, 0.25f, 0.25f)});
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // x is 0.25 * 800 = 200, and y is (1 - 0.25) * 600 = 450 because the origin moves to the
    // bottom.
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(200, 450));
    Frame({Finger(SDL_FINGERMOTION, 77, 0.5f, 0.25f)});
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // x goes from 200 to 0.5 * 800 = 400 while y stays, hence a delta of (200, 0).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(200, 0));
    Frame({Finger(SDL_FINGERUP, 77, 0.5f, 0.25f)});
    // A lifted finger stays in the list for one more frame, so that its end can be seen.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame({});
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(SdlInputBackendTest, EventsOfUnknownPadsAreIgnored)
{
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    // No pad with this id was ever announced to the backend, so even a fully deflected axis must
    // leave the input at rest.
    axis.caxis.which = 12345;
    axis.caxis.axis = 0;
    axis.caxis.value = 32767;
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.which = 12345;
    button.cbutton.button = 0;
    Frame({axis, button});
    EXPECT_EQ(Input::GetAxisRaw("Y1A1"), 0.0f);
    EXPECT_FALSE(Input::GetKey(KeyCode::JoystickButton0));
}
