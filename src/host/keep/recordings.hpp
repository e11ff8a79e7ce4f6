#pragma once
// The window's recordings folder: one recording a run, named by the run's start time, and the
// bound that keeps the folder from growing without end.
#include <cstddef>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace host {

// Our own file extension: the file manager opens a recording with formation by it.
constexpr const char* RECORDING_EXTENSION = ".formation";

// "2026-12-26T07-15-00Z.formation": the start time in UTC, without colons (which some file
// systems refuse), so that names sort as the runs began.
std::string recording_name(std::time_t start);

// Whether `name` is one of the names recording_name gives (with a "-N" for a second run that
// began in the same second): the bound removes only those, never a file the player put there.
bool is_run_recording_name(const std::string& name);

// A path in `folder` for a run starting at `start` that no file holds yet.
std::string new_recording_path(const std::string& folder, std::time_t start);

// Removes the oldest run recordings of `folder` until `keep` of them are left, sparing every
// path in `held` (the hall of fame's). The paths removed, oldest first.
std::vector<std::string> prune_recordings(const std::string& folder, size_t keep,
                                          const std::set<std::string>& held);

// The recordings the hall of fame in the scores file at `scores_path` replays (none when the
// file is missing or cannot be read).
std::set<std::string> recordings_held_by(const std::string& scores_path);

}  // namespace host
