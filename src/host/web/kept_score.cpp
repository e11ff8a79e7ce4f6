/*
 * Reads the game's score and initials into one value and, polled with the same watch, hands a
 * changed value to the page once the entry's tunes have given way to another.
 */
#include "host/web/kept_score.hpp"

#include "game/assets/tunes.hpp"
#include "game/frame/game_state.hpp"
#include "host/web/page_bridge.hpp"

namespace host::web {
namespace {

bool printable(char c) {
    return c >= ' ' && c <= '~';
}

bool entry_tune_playing() {
    return state.tune_start == TUNE_NEW_HIGH_SCORE.notes ||
           state.tune_start == TUNE_INITIAL_TYPED.notes;
}

}  // namespace

HighScore game_high_score() {
    HighScore now{high_score, {' ', ' ', ' '}};
    // A 0 ends the initials early (a key without a character was typed): the rest show blank.
    for (int i = 0; i < 3 && initials_characters[i] != '\0'; ++i) {
        if (printable(initials_characters[i])) now.initials[i] = initials_characters[i];
    }
    return now;
}

void watch_high_score(HighScoreWatch& watch) {
    HighScore now = game_high_score();
    // The first call only takes a baseline, so a score set at boot is not reported as new.
    if (!watch.started) {
        watch = HighScoreWatch{true, now, false, false};
        return;
    }
    if (now != watch.seen) {
        watch.seen = now;
        watch.changed = true;
    }
    if (!watch.changed) return;
    if (entry_tune_playing()) {
        // A change seen before the tune starts waits here: without in_entry, half-typed initials
        // could be handed over.
        watch.in_entry = true;
    } else if (watch.in_entry) {
        page::keep_high_score(now.units, now.initials.data());
        watch.changed = false;
        watch.in_entry = false;
    }
}

}  // namespace host::web
