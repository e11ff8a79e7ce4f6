#pragma once
// What the window remembers of how a player left it: the volume (F9, F10), the window's size and
// full screen. A file of its own ($XDG_STATE_HOME/formation/state.toml), apart from the settings
// file, which stays the player's and is never written; this one is written whole at the end of a
// window run.
#include <optional>
#include <string>
#include <string_view>

namespace host {

struct WindowState {
    std::optional<int> volume;  // 0..100
    std::optional<int> width;   // the window's size when not full screen, in screen pixels
    std::optional<int> height;
    std::optional<bool> fullscreen;
    bool operator==(const WindowState&) const = default;
};

constexpr int MIN_WINDOW_SIDE = 64;
constexpr int MAX_WINDOW_SIDE = 16384;

// [sound] volume, [window] width, height, fullscreen; each may be left out. Anything else sets
// `error` to "NAME:LINE: what is wrong".
std::optional<WindowState> parse_window_state(std::string_view text, const std::string& name,
                                              std::string& error);
std::string format_window_state(const WindowState& state);

// Reads the file: nothing known when it is missing; when it cannot be read, nothing known and
// `message` says why (the window goes on; the next write first keeps the file aside).
WindowState read_window_state_file(const std::string& path, std::string& message);

// Writes `state` whole (a temporary file beside it, flushed, renamed over it), making the folder
// if needed; a file there that cannot be read is first kept aside as PATH.damaged-N.
bool write_window_state_file(const std::string& path, const WindowState& state,
                             std::string& message);

}  // namespace host
