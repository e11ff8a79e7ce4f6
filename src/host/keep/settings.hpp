#pragma once
// The settings file (TOML): the window, the sound and key bindings. Read only, never written by
// the program itself; `--write-config` writes the defaults for a player to edit.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/input/gamepad_bindings.hpp"
#include "host/input/key_names.hpp"
#include "pc/pc.hpp"

namespace host {

constexpr int DEFAULT_VOLUME = 80;  // of 100: room above for a quiet room, none for clipping
constexpr int VOLUME_STEP = 10;     // each press of the volume keys

constexpr int DEFAULT_RECORDINGS_KEPT = 50;
constexpr int MAX_RECORDINGS_KEPT = 100000;
struct Settings {
    // [window]
    int scale = 0;  // 0: fill the window at 4:3; else as --scale N
    bool fullscreen = false;
    std::string scaling = "sharp";  // "sharp", "nearest", "integer" or "crt"
    bool pause_on_focus_loss = true;
    std::string screenshot_folder;  // "" $XDG_DATA_HOME/formation/screenshots
    // [sound]
    int volume = DEFAULT_VOLUME;  // 0..100
    // [keys]
    std::vector<KeyBinding> bindings;
    // [gamepad]: the game controllers' defaults, changed control by control
    PadBindings gamepad = PadBindings::defaults();
    // [game]: the monitor question answered for the player: "colour", "mono" or "ask"
    std::string monitor = "ask";
    // [keep]: how many of the window's last runs stay recorded (0: none)
    int recordings = DEFAULT_RECORDINGS_KEPT;
    // [board]: the score board a finished game may be sent to; "" for none
    std::string board_url;
};

// A bad file (syntax, an unknown section or setting, a value out of range or of the wrong type,
// an unknown key name) sets `error` to "NAME:LINE: what is wrong" and returns nothing.
std::optional<Settings> parse_settings(std::string_view text, const std::string& name,
                                       std::string& error);

// Every setting with its default and a comment; parse_settings gives the defaults back.
std::string default_settings_text();

// Reads the file at `path`: the defaults when it is missing and `may_be_missing` (the usual
// place), an error naming the file otherwise.
std::optional<Settings> read_settings_file(const std::string& path, bool may_be_missing,
                                           std::string& error);

// --write-config: the defaults into a new file ("-" standard output), never over one that
// exists.
bool write_default_settings(const std::string& path, std::string& error);

// The host key names: SDL's scancode names ("W", "Left Ctrl", "Keypad 8", "Return"), without
// regard to case; nothing for a name that is no key.
std::optional<int> host_key_usage(std::string_view name);
std::string host_key_name(int usage);  // SDL's name; "" for none

// The window's keys that never reach the PC, so cannot be bound: F9 and F10 (volume), F11 (full
// screen), F12 (screenshot).
bool window_keeps_key(int usage);
constexpr int USAGE_F9 = 66;
constexpr int USAGE_F10 = 67;

}  // namespace host
