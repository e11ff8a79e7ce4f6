#include "host/run/quick_start.hpp"

#include <algorithm>

#include "host/input/key_names.hpp"

namespace host {

void answer_monitor_question(const std::string& monitor, std::vector<KeyEvent>& events) {
    const char* key = monitor == "colour" ? "Y" : monitor == "mono" ? "N" : nullptr;
    if (key == nullptr) return;
    const std::optional<pc::PcKey> answer = pc_key_named(key);
    if (!answer) return;
    // A tap, as the input script's: down, then up three ticks later.
    const KeyEvent tap[] = {{MONITOR_ANSWER_TICK, *answer, true},
                            {MONITOR_ANSWER_TICK + 3, *answer, false}};
    for (const KeyEvent& e : tap) {
        // After every event of the same tick, so that the order of the script's stays.
        auto at = std::upper_bound(
            events.begin(), events.end(), e.tick,
            [](uint64_t tick, const KeyEvent& other) { return tick < other.tick; });
        events.insert(at, e);
    }
}

}  // namespace host
