#pragma once
// The window's title: the program's name and what is going on, "formation - level 3 - paused —
// sound off", with a passing notice at its end.
#include <cstdint>
#include <string>

#include "game/flow/state_view.hpp"
#include "host/input/router.hpp"
#include "host/run/replay_text.hpp"

namespace host {

struct TitleState {
    game::GameStatus game{};
    bool replay = false;  // keys come from --input
    HostHold hold = HostHold::none;
    std::string notice;    // "" for none
    std::string watching;  // a recording watched with --replay: replay_text(); "" for none
    bool operator==(const TitleState&) const = default;
};

std::string window_title(const TitleState& state);

}  // namespace host
