#pragma once
// The re-play of one recording, in a process of its own: the game's variables are the program's
// own, so two re-plays cannot share a process, and a recording that makes the machine spin or
// fail takes down only its child, which is killed at the time limit.
#include <optional>
#include <string>
#include <vector>

#include "host/run/verify.hpp"

namespace host::board {

struct ReplayOutcome {
    std::optional<std::vector<GameRecord>> games;  // the games the re-play saw
    std::string failure;                           // else why there are none
};

// Runs `board_program check` with `recording` on its standard input, for at most
// `limit_seconds` of wall time.
ReplayOutcome replay_in_child(const std::string& board_program, const std::string& recording,
                              double limit_seconds);

// `formation-board check`, the child's side: reads a recording from standard input, re-plays it
// and prints the games as `formation --verify --json` does, within `cpu_seconds` of processor
// time (0: no limit). Returns the exit status.
int run_check(long cpu_seconds);

// The path of this running program, for its children.
std::string own_program();

}  // namespace host::board
