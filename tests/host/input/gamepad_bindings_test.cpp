/*
 * Checks the way from a controller's buttons and axes to PC key events: control names and numbers,
 * the axis threshold, the binding table and the holding of keys. The PadKeys tests feed button and
 * axis changes with a controller number and compare the presses and releases that come out of the
 * callback, in order. PadKeys keeps state between calls (held controls, the chosen level), so the
 * order of the calls within a test matters.
 */
#include "host/input/gamepad_bindings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/input/key_names.hpp"

namespace {

using host::PadBindings;
using host::PadKeys;

// The keys a PadKeys sends, as "down Space" and "up Left".
struct Sent {
    std::vector<std::string> events;
    // The callback keeps a pointer to this Sent, which therefore has to outlive the PadKeys it is
    // given to. The tests declare Sent first for that reason.
    PadKeys::Send sender() {
        return [this](pc::PcKey key, bool press) {
            events.push_back(std::string(press ? "down " : "up ") + host::pc_key_name(key));
        };
    }
    // Hands over the events and leaves the list empty, so a check sees just what was sent since
    // the take before it.
    std::vector<std::string> take() { return std::exchange(events, {}); }
};

using Events = std::vector<std::string>;

// SDL's numbering of controller buttons. 7 and 8, the two stick buttons, are left out; a test that
// needs one goes by its name.
constexpr int A = 0, B = 1, X = 2, Y = 3, BACK = 4, GUIDE = 5, START = 6, LEFT_SHOULDER = 9,
              RIGHT_SHOULDER = 10, DP_UP = 11, DP_DOWN = 12, DP_LEFT = 13, DP_RIGHT = 14;
constexpr int LEFT_X = 0, LEFT_Y = 1, RIGHT_X = 2, LEFT_TRIGGER = 4;

TEST(PadControls, NamesGoBothWaysAndIgnoreCase) {
    // The round trip covers every control number, so two controls sharing a name would fail here:
    // the name can lead back to one number at most.
    for (int control = 0; control < host::PAD_CONTROL_COUNT; ++control) {
        const std::string name = host::pad_control_name(control);
        ASSERT_FALSE(name.empty()) << control;
        EXPECT_EQ(host::pad_control_named(name), control) << name;
    }
    EXPECT_EQ(host::pad_control_named("DPLeft"), host::pad_button_control(DP_LEFT));
    EXPECT_EQ(host::pad_control_named("leftx-"), host::pad_axis_control(LEFT_X, -1));
    EXPECT_EQ(host::pad_control_named("lefty+"), host::pad_axis_control(LEFT_Y, 1));
    EXPECT_EQ(host::pad_control_named("righttrigger"), host::pad_axis_control(5, 1));
    // A stick axis needs its sign and a trigger must not have one, since a trigger moves one way.
    // The last name shows that a trailing space is not trimmed.
    for (const char* unknown : {"", "leftx", "lefttrigger-", "lefttrigger+", "button1", "a "})
        EXPECT_EQ(host::pad_control_named(unknown), std::nullopt) << unknown;
    // The same rule by number: a trigger has no negative direction, and direction 0 is no control.
    // Button numbers run from 0 to PAD_BUTTON_COUNT - 1.
    EXPECT_EQ(host::pad_axis_control(LEFT_TRIGGER, -1), std::nullopt);
    EXPECT_EQ(host::pad_axis_control(LEFT_X, 0), std::nullopt);
    EXPECT_EQ(host::pad_button_control(host::PAD_BUTTON_COUNT), std::nullopt);
    EXPECT_EQ(host::pad_button_control(-1), std::nullopt);
}

// Two thresholds keep a stick that trembles near one value from pressing again and again: 16384
// (half of 32768) presses, and a held direction lasts down to 12288. So 14000 gives 0 from rest,
// while 12288 still gives 1 when 1 was held. A held direction does not help the opposite one: from
// 1, -14000 gives 0, and it takes -16384 or beyond to give -1.
TEST(PadControls, AxisPressesFromHalfAndLetsGoBelowThreeEighths) {
    struct Case {
        int previous, value, direction;
    };
    const Case cases[] = {
        {0, 0, 0},       {0, 16383, 0},   {0, 16384, 1},  {0, 32767, 1},  {0, -16383, 0},
        {0, -16384, -1}, {0, -32768, -1}, {1, 12288, 1},  {1, 12287, 0},  {-1, -12288, -1},
        {-1, -12287, 0}, {1, -32768, -1}, {-1, 32767, 1}, {1, -14000, 0}, {0, 14000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::pad_axis_direction(c.previous, c.value), c.direction)
            << c.previous << " at " << c.value;
    }
}

TEST(PadBindingsTest, DefaultsAreTheKeysThePageHasToo) {
    // Two controls may carry one key, as dpleft and leftx- do here; PadKeys has to sort out who
    // still holds it. Unbound controls have an action too, named None.
    const PadBindings b = PadBindings::defaults();
    const std::pair<const char*, const char*> expected[] = {
        {"dpleft", "Left"},
        {"dpright", "Right"},
        {"dpup", "Up"},
        {"dpdown", "Down"},
        {"leftx-", "Left"},
        {"leftx+", "Right"},
        {"lefty-", "Up"},
        {"lefty+", "Down"},
        {"a", "Space"},
        {"start", "Enter"},
        {"back", "Esc"},
        // As the labels read: Y answers Y, X (or B) answers N.
        {"y", "Y"},
        {"x", "N"},
        {"b", "N"},
        {"leftshoulder", "ScrollLock"},
        {"rightshoulder", "LevelStep"},
        {"lefttrigger", "Q"},
        {"guide", "Ctrl+C"},
        {"rightx-", "None"},
        {"righttrigger", "None"},
    };
    for (const auto& [control, key] : expected) {
        EXPECT_EQ(host::pad_action_name(b.action(*host::pad_control_named(control))), key)
            << control;
    }
    // The arrows are the grey ones, as the keyboard's.
    EXPECT_TRUE(b.action(*host::pad_control_named("dpleft")).key.extended);
}

TEST(PadBindingsTest, BindTakesScriptKeyNamesAndRefusesUnknownOnes) {
    PadBindings b = PadBindings::defaults();
    std::string error;
    // Control and key names both ignore case here. The error text is streamed so that a refusal
    // explains itself in the test's output.
    ASSERT_TRUE(b.bind("X", "space", error)) << error;
    EXPECT_EQ(host::pad_action_name(b.action(X)), "Space");
    // A key without a script name can be bound by its make code; the E0 part sets the extended
    // flag, which tells right Ctrl from left.
    ASSERT_TRUE(b.bind("righttrigger", "Scan:E0:1D", error)) << error;
    const pc::PcKey right_ctrl = b.action(*host::pad_control_named("righttrigger")).key;
    EXPECT_EQ(right_ctrl.scan, 0x1D);
    EXPECT_TRUE(right_ctrl.extended);
    ASSERT_TRUE(b.bind("a", "levelstep", error)) << error;
    EXPECT_EQ(b.action(A).kind, host::PadAction::Kind::level_step);
    ASSERT_TRUE(b.bind("start", "NONE", error)) << error;
    EXPECT_EQ(b.action(START).kind, host::PadAction::Kind::none);

    EXPECT_FALSE(b.bind("button7", "Space", error));
    // rfind() with position 0 can match at the start alone, so this tests a prefix and leaves the
    // rest of the list of inputs free to change.
    EXPECT_EQ(error.rfind("unknown controller input \"button7\" (the inputs: a b x y back", 0), 0u)
        << error;
    EXPECT_NE(error.find("leftx- leftx+"), std::string::npos) << error;
    ASSERT_TRUE(b.bind("rightstick", "ctrl+c", error)) << error;
    EXPECT_EQ(host::pad_action_name(b.action(*host::pad_control_named("rightstick"))), "Ctrl+C");
    // Ctrl+ takes exactly one known key after it: nothing, an unknown name and a second Ctrl+ are
    // refused, and Shift is not accepted as a prefix.
    for (const char* bad : {"Ctrl+", "Ctrl+Nothing", "Ctrl+Ctrl+C", "Shift+C"}) {
        EXPECT_FALSE(b.bind("b", bad, error)) << bad;
        const std::string says =
            std::string("unknown key \"") + bad + "\" for the controller input";
        EXPECT_EQ(error.rfind(says, 0), 0u) << error;
    }
    // An empty key name is an error, not a way to unbind; that is what None is for.
    EXPECT_FALSE(b.bind("b", "", error));
    // A refused binding leaves the table as it was.
    EXPECT_EQ(host::pad_action_name(b.action(B)), "N");
}

TEST(PadKeysTest, ButtonsAndTheStickHoldTheirKeys) {
    Sent sent;
    PadKeys keys(sent.sender());
    keys.button(7, A, true);
    keys.button(7, A, true);  // told twice: still one press
    keys.button(7, A, false);
    keys.button(7, A, false);
    EXPECT_EQ(sent.take(), (Events{"down Space", "up Space"}));

    // -20000 is past 16384 and presses Left; -14000 is still past 12288 and changes nothing;
    // -12000 is inside it and lets go.
    keys.axis(7, LEFT_X, -20000);
    keys.axis(7, LEFT_X, -14000);  // inside the hysteresis: still held
    keys.axis(7, LEFT_X, -12000);
    keys.axis(7, LEFT_X, 32767);
    keys.axis(7, LEFT_X, -32768);  // across in one move: right up, left down
    keys.axis(7, LEFT_X, 0);
    EXPECT_EQ(sent.take(),
              (Events{"down Left", "up Left", "down Right", "up Right", "down Left", "up Left"}));

    keys.axis(7, LEFT_Y, -30000);  // SDL's y grows downwards
    keys.axis(7, LEFT_Y, 0);
    keys.axis(7, RIGHT_X, 30000);  // bound to nothing
    // The far negative end of a trigger is no direction, so Q is not sent although the trigger is
    // bound.
    keys.axis(7, LEFT_TRIGGER, -32768);
    EXPECT_EQ(sent.take(), (Events{"down Up", "up Up"}));

    for (int button : {START, BACK, B, X, Y, LEFT_SHOULDER}) {
        keys.button(7, button, true);
        keys.button(7, button, false);
    }
    // N comes twice because B and X are both bound to it; each is let go before the next goes
    // down.
    EXPECT_EQ(sent.take(),
              (Events{"down Enter", "up Enter", "down Esc", "up Esc", "down N", "up N", "down N",
                      "up N", "down Y", "up Y", "down ScrollLock", "up ScrollLock"}));

    // The sound on the trigger; the guide button quits with Ctrl held around C.
    keys.axis(7, LEFT_TRIGGER, 30000);
    keys.axis(7, LEFT_TRIGGER, 0);
    keys.button(7, GUIDE, true);
    keys.button(7, GUIDE, false);
    // The releases run in reverse, so Ctrl is down for the whole time that C is.
    EXPECT_EQ(sent.take(), (Events{"down Q", "up Q", "down Ctrl", "down C", "up C", "up Ctrl"}));
}

TEST(PadKeysTest, LevelStepChoosesTheNextLevelAndEnterTypesIt) {
    Sent sent;
    PadKeys keys(sent.sender());
    // Steps type nothing: 1, 2, 3, 4, 5, then 1 again.
    for (int press = 0; press < 6; ++press) {
        keys.button(1, RIGHT_SHOULDER, true);
        keys.button(1, RIGHT_SHOULDER, false);
    }
    EXPECT_EQ(sent.take(), Events{});
    // The count starts at 0, no level chosen, so six presses give 1, 2, 3, 4, 5 and 1.
    EXPECT_EQ(keys.chosen_level(), 1);
    // One count for every controller: the next one's press goes on from there, and any
    // controller's Enter types the level chosen, once.
    keys.button(2, RIGHT_SHOULDER, true);
    EXPECT_EQ(keys.chosen_level(), 2);
    // With a level chosen, start sends the digit in place of Enter and uses the choice up. Its
    // release has to follow the digit that went down; the second press is a plain Enter again.
    keys.button(1, START, true);
    keys.button(1, START, false);
    keys.button(1, START, true);
    keys.button(1, START, false);
    EXPECT_EQ(sent.take(), (Events{"down 2", "up 2", "down Enter", "up Enter"}));
    EXPECT_EQ(keys.chosen_level(), 0);
}

TEST(PadKeysTest, AKeyIsHeldWhileAnyControllerOrControlHoldsIt) {
    Sent sent;
    PadKeys keys(sent.sender());
    keys.button(1, A, true);
    keys.button(2, A, true);
    // The first holder's press sends the key down and the last one's release sends it up; the
    // second press and this release are silent.
    keys.button(1, A, false);
    EXPECT_EQ(sent.take(), (Events{"down Space"}));
    keys.button(2, A, false);
    EXPECT_EQ(sent.take(), (Events{"up Space"}));

    // The d-pad and the stick of one controller share the arrow.
    keys.button(1, DP_LEFT, true);
    keys.axis(1, LEFT_X, -32768);
    keys.button(1, DP_LEFT, false);
    EXPECT_EQ(sent.take(), (Events{"down Left"}));
    keys.axis(1, LEFT_X, 0);
    EXPECT_EQ(sent.take(), (Events{"up Left"}));

    // Opposite directions on two controllers are two keys.
    keys.button(1, DP_UP, true);
    keys.button(2, DP_DOWN, true);
    keys.button(1, DP_UP, false);
    keys.button(2, DP_DOWN, false);
    EXPECT_EQ(sent.take(), (Events{"down Up", "down Down", "up Up", "up Down"}));
}

TEST(PadKeysTest, UnpluggingLetsGoOfWhatItAloneHeld) {
    Sent sent;
    PadKeys keys(sent.sender());
    keys.button(1, A, true);
    keys.button(1, DP_RIGHT, true);
    keys.axis(1, LEFT_Y, 30000);
    keys.button(2, A, true);
    keys.unplugged(1);
    // Space gets no release here, since controller 2 still holds it; Right and Down had no other
    // holder.
    EXPECT_EQ(sent.take(),
              (Events{"down Space", "down Right", "down Down", "up Right", "up Down"}));
    // Its buttons' releases after the removal do nothing; the other controller still holds A.
    keys.button(1, A, false);
    keys.unplugged(1);
    EXPECT_TRUE(sent.take().empty());
    keys.button(2, A, false);
    EXPECT_EQ(sent.take(), (Events{"up Space"}));
}

TEST(PadKeysTest, ForgettingHeldKeysSendsNothingAndAwaitsANewPress) {
    Sent sent;
    PadKeys keys(sent.sender());
    keys.button(1, A, true);
    keys.axis(1, LEFT_X, 30000);
    // Drops the two presses, so that the next check sees the silence of forget_held() alone.
    sent.take();
    keys.forget_held();  // the host let go of every key itself
    keys.button(1, A, false);
    EXPECT_TRUE(sent.take().empty());
    keys.axis(1, LEFT_X, 31000);  // the stick, still pushed, counts again when it moves
    keys.button(1, A, true);
    EXPECT_EQ(sent.take(), (Events{"down Right", "down Space"}));
}

TEST(PadKeysTest, NewBindingsLetGoOfTheKeyThatWasPressed) {
    Sent sent;
    PadKeys keys(sent.sender());
    keys.button(1, X, true);
    PadBindings b = PadBindings::defaults();
    std::string error;
    ASSERT_TRUE(b.bind("x", "Space", error)) << error;
    // N goes up at the moment of the change, while X is still down. The later release of X then
    // sends nothing, and the new press uses the new binding.
    keys.set_bindings(b);
    keys.button(1, X, false);
    keys.button(1, X, true);
    EXPECT_EQ(sent.take(), (Events{"down N", "up N", "down Space"}));
}

}  // namespace
