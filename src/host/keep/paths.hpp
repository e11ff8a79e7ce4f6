#pragma once
// Where the window keeps its files: the XDG base directories, with their usual fallbacks.
#include <functional>
#include <optional>
#include <string>

namespace host {

// The environment as a lookup, so that tests need not change the real one: nullptr when unset.
using Environment = std::function<const char*(const char*)>;
Environment process_environment();

// $XDG_DATA_HOME/formation/scores.json, else ~/.local/share/formation/scores.json; nothing when
// neither variable gives an absolute folder (a relative XDG folder is ignored, as the XDG rules
// say).
std::optional<std::string> default_scores_path(const Environment& env);

// $XDG_DATA_HOME/formation/recordings, else ~/.local/share/formation/recordings: the window's
// recordings of its runs.
std::optional<std::string> default_recordings_folder(const Environment& env);

// $XDG_STATE_HOME/formation/state.toml, else ~/.local/state/formation/state.toml: how the window
// was left.
std::optional<std::string> default_state_path(const Environment& env);

// $XDG_CONFIG_HOME/formation/formation.toml, else ~/.config/formation/formation.toml.
std::optional<std::string> default_settings_path(const Environment& env);

}  // namespace host
