#include "host/window/title.hpp"

#include <gtest/gtest.h>

namespace {

TEST(WindowTitle, SaysWhatIsGoingOn) {
    struct Case {
        host::TitleState state;
        const char* title;
    };
    const Case cases[] = {
        {{{false, false, 3}, false, host::HostHold::none, ""}, "formation - level 3"},
        {{{true, true, 3}, false, host::HostHold::none, ""},
         "formation - level 3 - paused - sound off"},
        {{{false, false, 1}, true, host::HostHold::none, "F1 shows the keys"},
         "formation - level 1 - replay - F1 shows the keys"},
        {{{true, false, 5}, false, host::HostHold::focus_lost, ""},
         "formation - level 5 - paused (focus lost)"},
        {{{false, true, 2}, false, host::HostHold::keys_shown, "saved formation-001.png"},
         "formation - level 2 - paused (keys shown: F1 or any key closes) - sound off - saved "
         "formation-001.png"},
        {{{false, false, 0}, false, host::HostHold::none, ""}, "formation"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::window_title(c.state), c.title);
}

}  // namespace
