#pragma once
// The SDL2 window host: the screen, the keyboard and the speaker of a real computer, in real time.
#include "host/options.hpp"

namespace host {

// Runs the game in a window until it restarts the machine, the window closes or --ticks runs
// out. Returns the exit status (2 when there is no display).
int run_window(const Options& options);

}  // namespace host
