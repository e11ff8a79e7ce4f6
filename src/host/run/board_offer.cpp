/*
 * Each tick feeds the game's summary to two watchers: one reports a game played to its end, the
 * other supplies that game's number in the run. The match becomes the single offer in GameOffer,
 * replacing an earlier one. BoardOffer announces it, and submit() cuts the recording at the
 * offer's tick and hands it to the sender.
 */
#include "host/run/board_offer.hpp"

namespace host {

bool GameOffer::at_tick(uint64_t tick, const game::GameSummary& now) {
    games_.sample(tick, now);
    // Asked after games_ has taken the same tick, so the loop below searches records that are up
    // to date.
    const std::optional<PlayedGame> done = kept_.at_tick(tick, now);
    if (!done) return false;
    // The game that began at the kept game's start: the watcher numbers every game, demos too.
    for (const GameRecord& game : games_.games()) {
        if (game.start_tick != done->start_tick || game.demo) continue;
        offered_ = OfferedGame{game.number, tick, done->units * POINTS_PER_UNIT, done->level};
        return true;
    }
    return false;
}

BoardOffer::BoardOffer(std::string board_url, const InputRecorder* recorder,
                       std::function<void(const std::string&)> say)
    : board_url_(std::move(board_url)), recorder_(recorder), say_(std::move(say)) {}

void BoardOffer::at_tick(uint64_t tick) {
    if (!offer_.at_tick(tick, game::game_summary())) return;
    const OfferedGame& game = *offer_.offered();
    say_("F8 sends this game (" + std::to_string(game.points) + " points) to the score board");
}

void BoardOffer::submit() {
    if (!board_client_built()) {
        say_(post_recording(board_url_, "", std::nullopt).text);
        return;
    }
    if (!offer_.offered()) {
        say_("no game played to its end yet to send to the score board");
        return;
    }
    if (recorder_ == nullptr || !recorder_->is_open()) {
        say_("this run is not recorded, so there is nothing to send to the score board");
        return;
    }
    const OfferedGame game = *offer_.offered();
    std::string recording = recording_up_to(recorder_->text(), game.end_tick);
    // The callback holds its own copy of say_, so it does not reach back into this object when the
    // reply comes.
    const bool started = sender_.send(board_url_, std::move(recording), game.number,
                                      [say = say_](const BoardReply& reply) { say(reply.text); });
    // A busy sender leaves the offer in place, so the key can be pressed again later.
    if (!started) {
        say_("still sending the last game to the score board");
        return;
    }
    offer_.clear();  // once: the board refuses a copy anyway
    say_("sending the game to the score board");
}

}  // namespace host
