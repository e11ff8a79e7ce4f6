#pragma once
// The kept high score, and the rule for when a new one is due to be kept: plain C++ that the
// window's scores file and the page's browser storage share.
#include <array>
#include <cstdint>
#include <optional>

namespace host {

// The game's high score in its own units (5 points each) and its three initials, as bytes.
struct KeptScore {
    uint16_t units = 0;
    std::array<char, 3> initials{' ', ' ', ' '};
    bool operator==(const KeptScore&) const = default;
};

constexpr uint32_t POINTS_PER_UNIT = 5;
constexpr uint32_t MAX_POINTS = 65535 * POINTS_PER_UNIT;  // the game's score is 16 bits of units

// What the initials entry can store: the printable characters the BIOS gives, 32..127 (it takes
// a control character as a blank).
constexpr bool storable_initial(unsigned char c) {
    return c >= 0x20 && c < 0x80;
}

// The variables the rule watches, as the game's read-only state view shows them.
struct WatchedVariables {
    KeptScore score;
    uint16_t random_state = 0;
    uint8_t game_counter = 0;
};
WatchedVariables watch_game_variables();

// When a new high score is written. The game raises the high score when a game ends and then
// takes the initials, and its state shows no end of the entry itself (an Enter at once changes
// nothing). So the entry counts as over when the game has moved on: at the first tick at which
// it draws a random number (the intro's sparkles come within a second of the entry; nothing
// between the game's end and the entry draws one) or starts a new game. A run that stops during
// an entry writes what it has: the score, with the initials typed so far.
class ScoreWatcher {
  public:
    explicit ScoreWatcher(uint16_t kept_units) : seen_units_(kept_units) {}
    // At a tick boundary: the score to write now, if any.
    std::optional<KeptScore> at_tick(const WatchedVariables& now);
    // At the stop: a new high score not yet written.
    std::optional<KeptScore> at_stop(const WatchedVariables& now);

  private:
    uint16_t seen_units_;
    bool pending_ = false;
    uint16_t random_at_rise_ = 0;
    uint8_t game_at_rise_ = 0;
};

}  // namespace host
