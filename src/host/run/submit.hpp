#pragma once
// --submit FILE --board URL [--game N]: a recording sent to a score board, its answer printed.
#include "host/options.hpp"

namespace host {

// 0 when the board queued the game (its id on standard output); 1 when the board refused it or
// could not be reached (why, on standard error); 2 for a file that cannot be read or a URL that
// is refused before anything is sent.
int run_submit(const Options& options);

}  // namespace host
