/*
 * Compares whole window titles with the state they are built from, and the replay position text
 * with ticks and speed. The title joins its parts with dashes in a fixed order: level, replay,
 * pause, sound, then the passing note. The position text is made separately by replay_text and
 * handed to the title through the state.
 */
#include "host/window/title.hpp"

#include <gtest/gtest.h>

namespace {

TEST(WindowTitle, SaysWhatIsGoingOn) {
    struct Case {
        host::TitleState state;
        const char* title;
    };
    // A hold reads as paused even when the game's own pause flag is off, and its reason follows in
    // brackets. Level 0 leaves the bare name.
    const Case cases[] = {
        {{{false, false, 3}, false, host::HostHold::none, "", ""}, "formation - level 3"},
        {{{true, true, 3}, false, host::HostHold::none, "", ""},
         "formation - level 3 - paused - sound off"},
        {{{false, false, 1}, true, host::HostHold::none, "F1 shows the keys", ""},
         "formation - level 1 - replay - F1 shows the keys"},
        {{{true, false, 5}, false, host::HostHold::focus_lost, "", ""},
         "formation - level 5 - paused (focus lost)"},
        {{{false, true, 2}, false, host::HostHold::keys_shown, "saved formation-001.png", ""},
         "formation - level 2 - paused (keys shown: F1 or any key closes) - sound off - saved "
         "formation-001.png"},
        {{{false, false, 4}, false, host::HostHold::hall_shown, "", ""},
         "formation - level 4 - paused (hall of fame: Enter watches, F2 or another key closes)"},
        {{{false, false, 0}, false, host::HostHold::none, "", ""}, "formation"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::window_title(c.state), c.title);
}

TEST(WindowTitle, SaysWhereAWatchedRecordingStands) {
    // Seconds are cut, not rounded: 9108 ticks are 9.9997 s and show 0:09, and one tick more shows
    // 0:10. Normal speed is left out, and at the end "end" takes the place of "paused".
    struct Case {
        uint64_t tick, length;
        double speed;
        bool paused, at_end;
        const char* text;
    };
    // 910.83 ticks a second: 54,650 ticks is one minute.
    const Case cases[] = {
        {0, 54650, 1.0, false, false, "replay 0:00 / 1:00"},
        {9108, 600000, 2.0, false, false, "replay 0:09 / 10:58 x2"},
        {9109, 600000, 0.25, true, false, "replay 0:10 / 10:58 x1/4 paused"},
        {600000, 600000, 8.0, true, true, "replay 10:58 / 10:58 x8 end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::replay_text(c.tick, c.length, c.speed, c.paused, c.at_end), c.text);
    host::TitleState state{};
    state.game.level = 3;
    state.replay = true;
    // This text stands in for the plain "replay", so the word appears once in the title.
    state.watching = "replay 0:09 / 1:00";
    EXPECT_EQ(host::window_title(state), "formation - level 3 - replay 0:09 / 1:00");
}

}  // namespace
