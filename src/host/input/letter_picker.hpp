#pragma once
// The letter picker of the high-score entry, for a player without a keyboard (a controller, a
// touch screen): up and down step through A-Z, 0-9 and a space; the host shows the character
// over the picture and the router types it as the PC keys that make it.
#include <string>

namespace host {

// What the host shows when a controller's level step chose `level` (1..5): "level 3: start
// begins it".
std::string level_chosen_line(int level);

class LetterPicker {
  public:
    static constexpr const char* CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";

    char current() const { return CHARACTERS[index_]; }
    // `by` +1 to the next (Down), -1 to the one before (Up), round from the end to the start.
    void step(int by);
    void reset() { index_ = 0; }
    // What the host shows while the entry is up, e.g. "initial: A  (up, down; fire types it;
    // start ends)"; a space as "space".
    std::string line() const;

  private:
    int index_ = 0;
};

}  // namespace host
