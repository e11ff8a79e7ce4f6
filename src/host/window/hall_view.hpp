#pragma once
// F2's view of the hall of fame, drawn over the picture as F1's keys are: the lines of the
// scores file as it stands when F2 is pressed, and the game picked in it to watch.
#include <string>
#include <vector>

#include "host/keep/scores.hpp"
#include "host/window/keys_overlay.hpp"

namespace host {

// A heading, then each level that has games (its heading, then "1." and the game's line), or a
// line that says no game is kept yet, or what is wrong with the file; "" as the path: the window
// keeps no scores (--no-scores).
std::vector<KeyLine> hall_view_lines(const std::string& scores_path);

// The games of the view, in its order, with one picked (the first at the start): Up and Down
// move through all of them, a number goes to that place in the level of the game picked.
class HallPick {
  public:
    explicit HallPick(const std::string& scores_path);
    // The view's lines with the game picked marked ">", and the keys that pick and watch.
    std::vector<KeyLine> lines() const;
    void previous();
    void next();
    void place(int place);            // 1..10; a place the level does not have picks nothing new
    const HallEntry* picked() const;  // none when there are no games

  private:
    std::string path_;
    ScoresFile file_;
    std::vector<HallEntry> games_;  // in the view's order: by level, best first
    size_t picked_ = 0;
};

}  // namespace host
