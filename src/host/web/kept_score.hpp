#pragma once
// The high score the page keeps in the browser: set into the game at each boot (through the
// boot's extras), and handed back to the page once the initials of a new one are in. Keeping it
// is a deliberate change from the original, which starts every run from 0; the game itself
// never knows.
#include <array>
#include <cstdint>

namespace host::web {

// The game's high score as the page keeps it: ScoreUnits and three printable characters.
struct HighScore {
    uint16_t units;
    std::array<char, 3> initials;
    bool operator==(const HighScore&) const = default;
};

// The game's high score now; a typed control character (the entry echoes it as a blank cell)
// becomes a space.
HighScore game_high_score();

// What the watch has seen of the game's high score since the boot.
struct HighScoreWatch {
    bool started = false;   // `seen` holds the high score the boot began with
    HighScore seen{};       // the last high score seen
    bool changed = false;   // it changed since it was last handed to the page
    bool in_entry = false;  // the game has since played one of its entry's tunes
};

// Once a tick. The high score changes a few times in an entry (the score, then an initial at a
// time); it goes to the page once the game is past its entry, which the game's tunes tell: the
// entry plays its own two, and the intro that always follows plays another.
void watch_high_score(HighScoreWatch& watch);

}  // namespace host::web
