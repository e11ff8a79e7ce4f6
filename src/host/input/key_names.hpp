#pragma once
// The PC keys by the names an input script uses, and the window's physical keys as PC keys.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/pc.hpp"

namespace host {

// Set-1 make codes of the keys a script or the window needs by name.
constexpr pc::PcKey PC_LEFT_CTRL{0x1D, false};
constexpr pc::PcKey PC_LEFT_SHIFT{0x2A, false};
constexpr pc::PcKey PC_SCROLL_LOCK{0x46, false};
constexpr pc::PcKey PC_ENTER{0x1C, false};

// Two names alike but for the case of their letters: how every name a player writes (a script's
// keys, the settings' keys and controls) is matched.
bool same_name(std::string_view a, std::string_view b);

// A script's key name (letters, digits, Enter, Esc, Space, Backspace, Left, Right, Up, Down,
// KP4, KP6, KP8, KP2, ScrollLock, Ctrl, Shift, Alt, Tab), matched without regard to case; or
// any key by its make code in hex, "Scan:XX", with the 0xE0 prefix "Scan:E0:XX".
std::optional<pc::PcKey> pc_key_named(std::string_view name);

// A name for any PC key that pc_key_named takes back to the same key: its script name where it
// has one, otherwise its make code, as in "Scan:3B" (F1) or "Scan:E0:1D" (right Ctrl).
std::string pc_key_name(pc::PcKey key);

// The key a character of a `type` string is typed with; `shifted` for capitals.
struct TypedKey {
    pc::PcKey key;
    bool shifted;
};
std::optional<TypedKey> pc_key_for_character(char character);

// The PC key of a physical host key, by its USB HID usage on the keyboard page (SDL's scancodes
// are these numbers), so that the keyboard layout does not matter. Pause acts as Scroll Lock for
// keyboards that lack it. Nothing for keys the PC keyboard does not have, or that the host keeps
// for itself (F11, F12).
std::optional<pc::PcKey> pc_key_for_usb_usage(int usage);

// A physical host key (its USB HID usage, which is SDL's scancode) that plays as a PC key.
struct KeyBinding {
    int usage;
    pc::PcKey key;
};

// The PC key a host key plays: its binding, else the key at its place on a PC keyboard.
std::optional<pc::PcKey> bound_pc_key(const std::vector<KeyBinding>& bindings, int usage);

}  // namespace host
