/*
 * Checks that answering the monitor question merges a Y or N tap into an existing list of key
 * events, or leaves the list alone for "ask", by comparing both as text lines.
 */
#include "host/run/quick_start.hpp"

#include <gtest/gtest.h>

#include "host/input/key_names.hpp"

namespace {

// Each event as "TICK down|up KEY".
std::vector<std::string> told(const std::vector<host::KeyEvent>& events) {
    std::vector<std::string> lines;
    for (const host::KeyEvent& e : events)
        lines.push_back(std::to_string(e.tick) + (e.press ? " down " : " up ") +
                        host::pc_key_name(e.key));
    return lines;
}

TEST(QuickStart, TheMonitorAnswerIsATapAmongTheKeysInTickOrder) {
    const pc::PcKey space = *host::pc_key_named("Space");
    struct Case {
        const char* monitor;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"colour", {"2 down Space", "5 down Space", "5 down Y", "8 up Y", "300 up Space"}},
        {"mono", {"2 down Space", "5 down Space", "5 down N", "8 up N", "300 up Space"}},
        {"ask", {"2 down Space", "5 down Space", "300 up Space"}},
    };
    for (const Case& c : cases) {
        // The second Space press shares tick 5 with the added key to pin down how a tie is
        // ordered: the new press goes after it, and the release at 8 still lands before Space's at
        // 300.
        std::vector<host::KeyEvent> events{{2, space, true}, {5, space, true}, {300, space, false}};
        host::answer_monitor_question(c.monitor, events);
        EXPECT_EQ(told(events), c.events) << c.monitor;
    }
}

}  // namespace
