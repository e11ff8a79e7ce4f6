#pragma once
// F2's view of the hall of fame, drawn over the picture as F1's keys are: the lines of the
// scores file as it stands when F2 is pressed.
#include <string>
#include <vector>

#include "host/window/keys_overlay.hpp"

namespace host {

// A heading, then each level that has games (its heading, then "1." and the game's line), or a
// line that says no game is kept yet, or what is wrong with the file; "" as the path: the window
// keeps no scores (--no-scores).
std::vector<KeyLine> hall_view_lines(const std::string& scores_path);

}  // namespace host
