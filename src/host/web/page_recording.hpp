#pragma once
// The page's recording of the run it plays: the window's recorder, kept in memory, so that the
// page can copy it into a link, save it as a file and keep it beside a hall-of-fame game.
#include "host/run/recorder.hpp"

namespace host::web {

InputRecorder& page_recorder();

}  // namespace host::web
