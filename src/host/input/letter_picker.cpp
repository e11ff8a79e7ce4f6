/*
 * Words the lines shown for a chosen level and a picked character, and moves the picker through
 * its characters.
 */
#include "host/input/letter_picker.hpp"

#include <cstring>
#include <string>

namespace host {

std::string level_chosen_line(int level) {
    return "level " + std::to_string(level) + ": start begins it";
}

void LetterPicker::step(int by) {
    const int count = static_cast<int>(std::strlen(CHARACTERS));
    // Adding count keeps the index from going negative: with 37 characters, -1 from 0 gives 36,
    // the space.
    index_ = ((index_ + by) % count + count) % count;
}

std::string LetterPicker::line() const {
    const std::string shown = current() == ' ' ? std::string("space") : std::string(1, current());
    return "initial: " + shown + "  (up, down; fire types it; start ends)";
}

}  // namespace host
