/*
 * Builds the window title by appending to the program's name a part for each condition that holds,
 * so level 3, paused and quiet gives "formation - level 3 - paused - sound off".
 */
#include "host/window/title.hpp"

namespace host {

std::string window_title(const TitleState& state) {
    // Plain ASCII: Xlib sets a title outside it only in a locale the program does not choose.
    const char* dash = " - ";
    std::string title = "formation";
    if (state.game.level != 0)
        title += dash + std::string("level ") + std::to_string(state.game.level);
    // One pause reason at most is shown: a hold by the host hides the game's own pause, which is
    // tested last.
    if (state.hold == HostHold::keys_shown) {
        title += dash + std::string("paused (keys shown: F1 or any key closes)");
    } else if (state.hold == HostHold::hall_shown) {
        title +=
            dash + std::string("paused (hall of fame: Enter watches, F2 or another key closes)");
    } else if (state.hold == HostHold::focus_lost) {
        title += dash + std::string("paused (focus lost)");
    } else if (state.hold == HostHold::hidden) {
        title += dash + std::string("paused (hidden)");
    } else if (state.game.paused) {
        title += dash + std::string("paused");
    }
    if (state.game.quiet) title += dash + std::string("sound off");
    // The recording's position text replaces the plain "replay" mark; the two never appear
    // together.
    if (!state.watching.empty()) {
        title += dash + state.watching;
    } else if (state.replay) {
        title += dash + std::string("replay");
    }
    if (!state.notice.empty()) title += dash + state.notice;
    return title;
}

}  // namespace host
