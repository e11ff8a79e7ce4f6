/*
 * Checks how a text script of key actions becomes a list of key events in tick order, and how that
 * list is played. The parser turns each action line into presses and releases, and sets the seed,
 * high score, build and stop tick beside them. A bad line yields no script but a message that
 * starts with the line's number. ScriptPlayer then hands over the events as the ticks come due.
 * Most tests go through the small parse and is helpers, which keep the expected events readable.
 */
#include "host/run/input_script.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "host/input/key_names.hpp"

namespace {

constexpr pc::PcKey KEY_Y{0x15, false};
constexpr pc::PcKey KEY_A{0x1E, false};
constexpr pc::PcKey KEY_C{0x2E, false};
constexpr pc::PcKey KEY_ENTER{0x1C, false};
// The extended flag is part of the key's identity: without it, scan code 0x4B is the Left key on
// the numeric keypad.
constexpr pc::PcKey KEY_GREY_LEFT{0x4B, true};

// Parses text through the stream overload. The message is copied out only when the caller asks for
// it, so a test that expects success can leave it off.
std::optional<host::InputScript> parse(const std::string& text, std::string* error = nullptr) {
    std::istringstream in(text);
    std::string e;
    auto script = host::parse_input_script(in, e);
    if (error != nullptr) *error = e;
    return script;
}

::testing::AssertionResult is(const host::KeyEvent& e, uint64_t tick, pc::PcKey key, bool press) {
    // Compares every field of an event. On a mismatch it prints the event that was found, which a
    // plain bool would not show.
    if (e.tick == tick && e.key.scan == key.scan && e.key.extended == key.extended &&
        e.press == press)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "event at " << e.tick << " scan " << int(e.key.scan) << (e.key.extended ? " E0" : "")
           << (e.press ? " down" : " up");
}

TEST(InputScript, ActionsBecomePressesAndReleases) {
    auto script = parse(
        "# answer the question, then hold left\n"
        "5 tap y\n"
        "\n"
        "20 down Left   # grey arrow\n"
        "30 up Left\n");
    ASSERT_TRUE(script);
    ASSERT_EQ(script->events.size(), 4u);
    EXPECT_TRUE(is(script->events[0], 5, KEY_Y, true));
    // A tap is a press and a release TAP_HOLD_TICKS later. The tests below write the sums out with
    // a hold of 3, so changing that constant means changing them too.
    EXPECT_TRUE(is(script->events[1], 5 + host::TAP_HOLD_TICKS, KEY_Y, false));
    EXPECT_TRUE(is(script->events[2], 20, KEY_GREY_LEFT, true));
    EXPECT_TRUE(is(script->events[3], 30, KEY_GREY_LEFT, false));
    EXPECT_FALSE(script->seed);
}

// The modifier goes down before its key and comes up after it, all within the tap's two ticks: 100
// for both presses, 103 for both releases. Events of one tick must keep this order, or the key
// would arrive without its modifier.
TEST(InputScript, ModifiersWrapTheirKey) {
    auto script = parse("100 tap Ctrl+C\n");
    ASSERT_TRUE(script);
    ASSERT_EQ(script->events.size(), 4u);
    EXPECT_TRUE(is(script->events[0], 100, host::PC_LEFT_CTRL, true));
    EXPECT_TRUE(is(script->events[1], 100, KEY_C, true));
    EXPECT_TRUE(is(script->events[2], 103, KEY_C, false));
    EXPECT_TRUE(is(script->events[3], 103, host::PC_LEFT_CTRL, false));
}

TEST(InputScript, TypeTapsEachCharacterWithShiftForCapitals) {
    auto script = parse("10 type \"Ay\"\n");
    ASSERT_TRUE(script);
    ASSERT_EQ(script->events.size(), 6u);
    EXPECT_TRUE(is(script->events[0], 10, host::PC_LEFT_SHIFT, true));
    EXPECT_TRUE(is(script->events[1], 10, KEY_A, true));
    EXPECT_TRUE(is(script->events[2], 13, KEY_A, false));
    EXPECT_TRUE(is(script->events[3], 13, host::PC_LEFT_SHIFT, false));
    // The spacing counts from press to press, not from the release before. The small letter needs
    // no Shift, so it makes two events where the capital made four.
    EXPECT_TRUE(is(script->events[4], 10 + host::TYPE_SPACING_TICKS, KEY_Y, true));
    EXPECT_TRUE(is(script->events[5], 13 + host::TYPE_SPACING_TICKS, KEY_Y, false));
}

TEST(InputScript, EventsAreOrderedByTickKeepingLineOrderWithinATick) {
    // The tap's release at 8 falls after the press written later at 6.
    auto script = parse("5 tap Enter\n6 down A\n8 up A\n");
    ASSERT_TRUE(script);
    ASSERT_EQ(script->events.size(), 4u);
    EXPECT_TRUE(is(script->events[0], 5, KEY_ENTER, true));
    EXPECT_TRUE(is(script->events[1], 6, KEY_A, true));
    EXPECT_TRUE(is(script->events[2], 8, KEY_ENTER, false));
    EXPECT_TRUE(is(script->events[3], 8, KEY_A, false));
}

TEST(InputScript, HighScoreLineGivesTheKeptScore) {
    auto script = parse("high-score 12345 41207F  # as --record writes it\n");
    ASSERT_TRUE(script);
    ASSERT_TRUE(script->high_score);
    // The line gives points, while the script keeps units of five points: 12345 / 5 = 2469.
    EXPECT_EQ(script->high_score->units, 2469);
    // The initials are three bytes in hex, 41 20 7F, so a space or an unprintable character
    // survives a format that splits its lines at blanks.
    EXPECT_EQ(script->high_score->initials, (std::array<char, 3>{'A', ' ', '\x7f'}));
    EXPECT_FALSE(parse("1 tap y\n")->high_score);
}

// The carriage return must be dropped with the line end, or it would stick to the last word and
// "n" would be an unknown key.
TEST(InputScript, SeedLineAndWindowsLineEnds) {
    auto script = parse("seed 0xBEEF\r\n3 tap n\r\n");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->seed, 0xBEEF);
    EXPECT_EQ(script->events.size(), 2u);
}

TEST(InputScript, ARecordingNamesItsBuildAndItsStop) {
    std::string error;
    auto script = parse(
        "# comment\nrecording formation 1.2.3 course 00ff00ff00ff00ff\nseed 9\n5 down y\n"
        "8 up y\nstop 40\n",
        &error);
    ASSERT_TRUE(script) << error;
    ASSERT_TRUE(script->recording);
    EXPECT_EQ(script->recording->version, "1.2.3");
    EXPECT_EQ(script->recording->course, "00ff00ff00ff00ff");
    EXPECT_EQ(script->stop_tick, 40u);
    ASSERT_EQ(script->events.size(), 2u);
    // A hand-written script may still list its lines in any order.
    script = parse("9 tap y\n5 tap y\nstop 12\n", &error);
    // The stop may fall on the tick of the last event: the tap at 9 is released at 12, and "stop
    // 12" is accepted. Only a script with a recording line must keep its ticks in order.
    ASSERT_TRUE(script) << error;
    EXPECT_FALSE(script->recording);
    EXPECT_TRUE(is(script->events[0], 5, KEY_Y, true));
}

// The compact form a shared link carries: "+N" is N ticks after the event line before (a tap
// counts from its press), and reads to the same events as the plain form.
TEST(InputScript, DeltaTicksCountFromTheLineBefore) {
    std::string error;
    auto compact = parse(
        "recording formation 1.0.0 course 0123456789abcdef\nseed 3\n+5 down y\n+3 up y\n"
        "20 tap a\n+0 down Left\n+10 up Left\nstop 40\n",
        &error);
    ASSERT_TRUE(compact) << error;
    auto plain = parse(
        "recording formation 1.0.0 course 0123456789abcdef\nseed 3\n5 down y\n8 up y\n"
        "20 tap a\n20 down Left\n30 up Left\nstop 40\n",
        &error);
    ASSERT_TRUE(plain) << error;
    // Sizes are asserted first because the loop indexes both lists. In the compact text, +0 after
    // "20 tap a" means tick 20, not the release at 23, and +10 then gives 30.
    ASSERT_EQ(compact->events.size(), plain->events.size());
    for (size_t i = 0; i < plain->events.size(); ++i) {
        const host::KeyEvent& e = plain->events[i];
        EXPECT_TRUE(is(compact->events[i], e.tick, e.key, e.press)) << "event " << i;
    }
}

TEST(InputScript, BadLinesNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Some cases sit on a limit. The largest 64-bit tick is a valid number, but a tap there has no
    // room for its release; one more is no tick number at all. 327680 points would be 65536 units,
    // one above 16 bits. With "5 tap y", a stop at 7 comes before the release at 8.
    const Case cases[] = {
        {"5 tap y\nfive tap y\n", "line 2: \"five\" is not a tick number"},
        {"5 press y\n", "line 1: unknown action \"press\""},
        {"# c\n5 tap Foo\n", "line 2: unknown key \"Foo\""},
        {"5 tap\n", "line 1: a key is missing"},
        {"5\n", "line 1: an action"},
        {"5 tap y z\n", "line 1: unexpected \"z\""},
        {"5 tap Alt+y\n", "line 1: unknown modifier \"Alt\""},
        {"5 tap Ctrl+\n", "line 1: a key name is missing"},
        {"5 type abc\n", "line 1: type takes a quoted string"},
        {"5 type \"ab\n", "line 1: the quoted string has no closing"},
        {"5 type \"a!\"\n", "line 1: cannot type the character '!'"},
        {"5 tap \"y\"\n", "line 1: only type takes a quoted string"},
        {"seed\n", "line 1: seed takes one number"},
        {"seed 65536\n", "line 1: the seed must be a number from 0 to 65535"},
        {"seed 1\n\nseed 2\n", "line 3: a second seed (the first is on line 1)"},
        {"high-score 12 414243\n", "line 1: \"12\" is not a score the game can make"},
        {"high-score 327680 414243\n", "line 1: \"327680\" is not a score"},
        {"high-score 10 41420D\n", "line 1: \"41420D\" are not three initials"},
        {"high-score 10 004142\n", "line 1: \"004142\" are not three initials"},
        {"high-score 10 4142+3\n", "line 1: \"4142+3\" are not three initials"},
        {"high-score 10 4142\n", "line 1: high-score takes the points"},
        {"high-score 10 414243\nhigh-score 5 414243\n", "line 2: a second high-score"},
        {"18446744073709551615 tap y\n", "line 1: the tick is too large"},
        {"18446744073709551616 tap y\n", "line 1: \"18446744073709551616\" is not a tick"},
        {"-1 tap y\n", "line 1: \"-1\" is not a tick number"},
        // Recordings: the build line first, ticks in order, nothing after the stop.
        {"seed 1\nrecording formation 1.0.0 course 0123456789abcdef\n",
         "line 2: the recording line must be the first line"},
        {"recording formation 1.0.0\n", "line 1: a recording line reads"},
        {"recording other 1.0.0 course 0123456789abcdef\n", "line 1: a recording line reads"},
        {"recording formation 1.0.0 course 0123456789abcdeg\n",
         "line 1: the course digest must be 16 hex digits"},
        {"recording formation 1.0.0 course 0123\n",
         "line 1: the course digest must be 16 hex digits"},
        {"recording formation 1.0.0 course 0123456789abcdef\n9 down y\n8 up y\n",
         "line 3: tick 8 goes back before tick 9 of line 2"},
        {"5 tap y\nstop 7\n", "line 2: the stop at tick 7 comes before the event on line 1"},
        {"stop 7\n9 tap y\n", "line 2: nothing may follow the stop on line 1"},
        {"stop\n", "line 1: stop takes one tick"},
        {"stop x\n", "line 1: \"x\" is not a tick number"},
        {"5 tap y\n+x tap y\n", "line 2: \"+x\" is not a tick number"},
        {"5 tap y\n+ tap y\n", "line 2: \"+\" is not a tick number"},
        {"5 tap y\n+-1 tap y\n", "line 2: \"+-1\" is not a tick number"},
        {"18446744073709551615 down y\n+1 up y\n", "line 2: the tick is too large"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.text, &error)) << c.text;
        // rfind from position 0 tests for a prefix, so a case may give just the start of a
        // message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nwanted: " << c.error;
    }
}

TEST(InputScript, OutsideBytesAreRefusedOrShownEscaped) {
    struct Case {
        std::string text;
        std::string error;  // "" when the script is good
    };
    // The first text is built with an explicit length, since a string made from a plain literal
    // would end at the NUL. The last has 1000001 capitals at four events each, 4000004 in all,
    // just over the limit.
    const Case cases[] = {
        // A NUL is refused where it is, never taken as the text's end.
        {std::string("5 tap y\n7 tap y\0 junk\n", 20),
         "line 2: a NUL byte (\\x00): not a text file"},
        // A byte-order mark is not part of the first line.
        {"\xEF\xBB\xBFseed 12\n5 tap y\n", ""},
        {"5 tap \x1b[2J\xff\n", "line 1: unknown key \"\\x1b[2J\\xff\""},
        // A long key name is cut in the message: one line, not a file's worth.
        {"5 tap " + std::string(100000, 'k') + "\n",
         "line 1: unknown key \"" + std::string(180, 'k')},
        // A typed string asks for four key events a capital: bounded, whatever the file's size.
        {"0 type \"" + std::string(host::MAX_SCRIPT_EVENTS / 4 + 1, 'A') + "\"\n",
         "line 1: more than 4000000 key events in the script"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto script = host::parse_input_script(std::string_view(c.text), error);
        // This is the real check for a good script: an empty expected error is a prefix of any
        // message, so the next line cannot fail for it.
        EXPECT_EQ(script.has_value(), c.error.empty()) << error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error.substr(0, 300);
        EXPECT_LT(error.size(), 300u);
        if (c.error.empty()) {
            EXPECT_EQ(script->seed, 12);
        }
    }
}

TEST(InputScript, PlayerDeliversEventsOnceTheirTickHasCome) {
    std::vector<host::KeyEvent> events{{0, KEY_Y, true}, {3, KEY_Y, false}, {3, KEY_A, true}};
    host::ScriptPlayer player(events);
    pc::power_on();
    // Tick 2 releases just the event at 0; the two at tick 3 are still waiting, so the player is
    // not finished.
    player.deliver_due(2);
    EXPECT_FALSE(player.finished());
    player.deliver_due(7);  // a late boundary still delivers everything due
    EXPECT_TRUE(player.finished());
}

// The second argument is the largest value allowed, itself included. The whole text must be the
// number: a sign, a trailing blank or a bare "0x" gives no value rather than a partial one.
TEST(Numbers, DecimalAndHexWithinBounds) {
    EXPECT_EQ(host::parse_unsigned("65535", 0xFFFF), 65535u);
    EXPECT_EQ(host::parse_unsigned("0x3c5a", 0xFFFF), 0x3C5Au);
    EXPECT_FALSE(host::parse_unsigned("65536", 0xFFFF));
    EXPECT_FALSE(host::parse_unsigned("0x", 0xFFFF));
    EXPECT_FALSE(host::parse_unsigned("", 0xFFFF));
    EXPECT_FALSE(host::parse_unsigned("+5", 0xFFFF));
    EXPECT_FALSE(host::parse_unsigned("5 ", 0xFFFF));
}

}  // namespace
