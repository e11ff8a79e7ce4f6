#pragma once
// The kept high score, and the rule for which games are kept and when: plain C++ that the
// window's scores file and the page's browser storage share.
#include <array>
#include <cstdint>
#include <optional>

#include "game/flow/state_view.hpp"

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

// A game a player played to its end, as the watcher saw it.
struct PlayedGame {
    uint8_t level = 0;  // 1..5; 0 if the parameters in force matched no level
    uint16_t units = 0;
    bool asked_initials = false;  // the game beat the run's high score and took initials
    std::array<char, 3> initials{' ', ' ', ' '};  // typed for it, when asked
    uint64_t start_tick = 0;                      // its new game
    uint64_t end_tick = 0;                        // it ran out of ships
    bool operator==(const PlayedGame&) const = default;
};

// Which games are kept, and when. Only a player's game that ran out of ships: a demo game never
// (the original forgot every score at power-off, so its autopilot never beat a player for long;
// what we keep is the players'), nor one left with Esc (the game itself never compares that
// score with the high score), nor one cut off by the end of the run. A game that beat the
// run's high score is kept once its initials are typed: the game's state shows no end of the
// entry itself (an Enter at once changes nothing), so the entry counts as over when the game
// draws a random number (the intro's sparkles come within a second of the entry; nothing between
// the game's end and the entry draws one) or starts a new game. A run that stops during an
// entry keeps what it has: the score, with the initials typed so far.
class GameKeepWatcher {
  public:
    // At a tick boundary: the game to keep now, if any.
    std::optional<PlayedGame> at_tick(uint64_t tick, const game::GameSummary& now);
    // At the stop: a game whose entry was cut off.
    std::optional<PlayedGame> at_stop(uint64_t tick, const game::GameSummary& now);
    // The high-score entry shows (from the high score's rise to the entry's end, as above): the
    // input router types initials by their labels then.
    bool entering() const { return phase_ == Phase::entering; }

  private:
    enum class Phase { idle, playing, entry_due, entering };
    std::optional<PlayedGame> finish(bool asked, const game::GameSummary& now);
    bool started_ = false;
    game::GameSummary last_{};
    Phase phase_ = Phase::idle;
    PlayedGame game_;
    uint16_t random_at_rise_ = 0;
};

}  // namespace host
