#pragma once
// Where a watched recording stands, in words: the window's title and the page's status line say
// it alike.
#include <cstdint>
#include <string>

namespace host {

// "replay 1:23 / 10:05", then the speed when it is not the normal one ("x2", "x1/4"), then
// "paused" or "end".
std::string replay_text(uint64_t tick, uint64_t length_ticks, double speed, bool paused,
                        bool at_end);

}  // namespace host
