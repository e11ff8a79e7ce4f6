#pragma once
// The window's offer to send a finished game to the score board ([board] url): it follows every
// game of the run, offers the last one a player played to its end (never a demo), and on the
// player's key sends the run's recording cut at that game's end, with the game's number, on the
// sender's own thread, so that the emulation never waits on the network.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/flow/state_view.hpp"
#include "host/keep/board_link.hpp"
#include "host/keep/scores.hpp"
#include "host/run/recorder.hpp"
#include "host/run/verify.hpp"

namespace host {

// A game that may be sent: its number in the run (1 is the first, demos counted, as the board
// counts them) and the tick the recording is cut at.
struct OfferedGame {
    int number = 0;
    uint64_t end_tick = 0;
    uint32_t points = 0;
    uint8_t level = 0;
    bool operator==(const OfferedGame&) const = default;
};

// Which game is on offer, from the game's summary at each tick boundary. A player's game is
// offered once it is over as the hall of fame sees it: out of ships, and its initials typed.
class GameOffer {
  public:
    // True when a new game came on offer at this tick.
    bool at_tick(uint64_t tick, const game::GameSummary& now);
    const std::optional<OfferedGame>& offered() const { return offered_; }
    void clear() { offered_.reset(); }

  private:
    GameWatcher games_;
    GameKeepWatcher kept_;
    std::optional<OfferedGame> offered_;
};

class BoardOffer {
  public:
    // `say` shows a message on the display, from any thread.
    BoardOffer(std::string board_url, const InputRecorder* recorder,
               std::function<void(const std::string&)> say);
    void at_tick(uint64_t tick);  // with the game's own summary
    void submit();                // the player's key

  private:
    std::string board_url_;
    const InputRecorder* recorder_;
    std::function<void(const std::string&)> say_;
    GameOffer offer_;
    BoardSender sender_;  // last: its thread ends before the rest goes
};

}  // namespace host
