#pragma once
// The optional quick start: the monitor question answered for the player, as the keys a player
// would type, so that the run's recording keeps the answer and replays alike.
#include <string>
#include <vector>

#include "host/run/input_script.hpp"

namespace host {

// When the question is answered: as the test scripts do, before the game asks; the BIOS keeps
// the key until the game reads it.
constexpr uint64_t MONITOR_ANSWER_TICK = 5;

// "colour" adds a tap of Y at MONITOR_ANSWER_TICK, "mono" one of N, to `events` in tick order;
// "ask" (or anything else) adds nothing.
void answer_monitor_question(const std::string& monitor, std::vector<KeyEvent>& events);

}  // namespace host
