#pragma once
// The page's recording of the run it plays: the window's recorder, kept in memory, so that the
// page can copy it into a link, save it as a file and keep it beside a hall-of-fame game.
#include "host/keep/score_watcher.hpp"
#include "host/run/recorder.hpp"

namespace host::web {

InputRecorder& page_recorder();

// A player's game that ran out of ships, for the page's hall of fame (web/hall.js), with the
// recording of the run up to now, which replays it.
void keep_played_game(const PlayedGame& game);

}  // namespace host::web
