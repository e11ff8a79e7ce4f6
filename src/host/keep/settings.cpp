/*
 * Turns the text of a settings file into a Settings value, produces the text of the defaults, and
 * maps between host key names and their USB HID usages. A file passes through a row of gates: it
 * is read under a size cap, its text and then its nesting are checked, toml++ parses it, and
 * parse_settings hands each section to a reader of its own. The readers share one Checker, which
 * holds the first error, and one Settings that starts out as the defaults, so whatever the file
 * leaves out keeps its default. On an error the half-filled Settings is dropped and the caller
 * gets the message instead.
 */
#include "host/keep/settings.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <toml++/toml.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/input/key_names.hpp"
#include "host/keep/board_link.hpp"
#include "host/keep/file_access.hpp"
#include "host/keep/text_shape.hpp"

namespace host {
namespace {

// One row of the table below, which is searched both ways: by name for parsing, by usage for
// showing a key. Both searches stop at the first match, so a usage or a name entered twice would
// hide its second row. The usages have gaps (100, and 102 to 223), so a row's position says
// nothing about its usage. The array's length is written out: 96 rows for 4 to 99, one for 101 and
// eight for 224 to 231 make 105. Too large a number would leave rows with usage 0 and an empty
// name.
struct HostKeyName {
    int usage;
    std::string_view name;
};

// SDL 2's names of the keyboard's keys, by USB HID usage.
constexpr std::array<HostKeyName, 105> HOST_KEY_NAMES{{
    {4, "A"},
    {5, "B"},
    {6, "C"},
    {7, "D"},
    {8, "E"},
    {9, "F"},
    {10, "G"},
    {11, "H"},
    {12, "I"},
    {13, "J"},
    {14, "K"},
    {15, "L"},
    {16, "M"},
    {17, "N"},
    {18, "O"},
    {19, "P"},
    {20, "Q"},
    {21, "R"},
    {22, "S"},
    {23, "T"},
    {24, "U"},
    {25, "V"},
    {26, "W"},
    {27, "X"},
    {28, "Y"},
    {29, "Z"},
    {30, "1"},
    {31, "2"},
    {32, "3"},
    {33, "4"},
    {34, "5"},
    {35, "6"},
    {36, "7"},
    {37, "8"},
    {38, "9"},
    {39, "0"},
    {40, "Return"},
    {41, "Escape"},
    {42, "Backspace"},
    {43, "Tab"},
    {44, "Space"},
    {45, "-"},
    {46, "="},
    {47, "["},
    {48, "]"},
    {49, "\\"},
    {50, "#"},
    {51, ";"},
    {52, "'"},
    {53, "`"},
    {54, ","},
    {55, "."},
    {56, "/"},
    {57, "CapsLock"},
    {58, "F1"},
    {59, "F2"},
    {60, "F3"},
    {61, "F4"},
    {62, "F5"},
    {63, "F6"},
    {64, "F7"},
    {65, "F8"},
    {66, "F9"},
    {67, "F10"},
    {68, "F11"},
    {69, "F12"},
    {70, "PrintScreen"},
    {71, "ScrollLock"},
    {72, "Pause"},
    {73, "Insert"},
    {74, "Home"},
    {75, "PageUp"},
    {76, "Delete"},
    {77, "End"},
    {78, "PageDown"},
    {79, "Right"},
    {80, "Left"},
    {81, "Down"},
    {82, "Up"},
    {83, "Numlock"},
    {84, "Keypad /"},
    {85, "Keypad *"},
    {86, "Keypad -"},
    {87, "Keypad +"},
    {88, "Keypad Enter"},
    {89, "Keypad 1"},
    {90, "Keypad 2"},
    {91, "Keypad 3"},
    {92, "Keypad 4"},
    {93, "Keypad 5"},
    {94, "Keypad 6"},
    {95, "Keypad 7"},
    {96, "Keypad 8"},
    {97, "Keypad 9"},
    {98, "Keypad 0"},
    {99, "Keypad ."},
    {101, "Application"},
    {224, "Left Ctrl"},
    {225, "Left Shift"},
    {226, "Left Alt"},
    {227, "Left GUI"},
    {228, "Right Ctrl"},
    {229, "Right Shift"},
    {230, "Right Alt"},
    {231, "Right GUI"},
}};

// One switch answers both whether a key is reserved and what for: nullptr means the key is free to
// bind, and any other result is worded to fit inside the brackets of the message in read_keys. 68
// and 69 are F11 and F12 in the table above.
const char* kept_key_use(int usage) {
    switch (usage) {
        case 65:  // F8
            return "send a game to the score board";
        case USAGE_F9:
            return "volume down";
        case USAGE_F10:
            return "volume up";
        case 68:
            return "full screen";
        case 69:
            return "screenshot";
        default:
            return nullptr;
    }
}

// The first problem found, with the line of the node it is about.
class Checker {
  public:
    explicit Checker(const std::string& name) : name_(name) {}
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Later calls change nothing, so a reader may carry on after a failure without losing the
    // message that matters. The text built here has at least its colons and a line number, so it
    // is never empty, which is what lets failed() tell an error by error_ alone.
    void fail(const toml::source_region& where, const std::string& what) {
        if (failed()) return;
        // The text may quote the file: one line, escaped, never a file's worth.
        error_ = shown_text(name_) + ":" + std::to_string(where.begin.line) + ": " +
                 shown_text(what, 400);
    }

  private:
    // A reference, not a copy: the name must outlive the Checker. In parse_settings it is the
    // caller's own argument, which does.
    const std::string& name_;
    std::string error_;
};

// Built by appending: GCC 12 at -O3 warns wrongly (-Wrestrict) on "literal" + std::string&&.
std::string setting_name(std::string_view section, std::string_view key) {
    // Gives "[window] scale" for the section "window" and the key "scale"; the error messages of
    // the readers begin with it. The key comes from the file and so goes through shown_text, while
    // the section is a literal of this code.
    std::string name = "[";
    name.append(section).append("] ").append(shown_text(key));
    return name;
}

// Leaves `out` alone when the node has another type, as read_int and read_string do, so a refused
// value never replaces what was there. The quoted "true" is a string in TOML and is refused.
void read_bool(Checker& check, const toml::node& node, const std::string& what, bool& out) {
    if (const auto* value = node.as_boolean()) {
        out = value->get();
    } else {
        check.fail(node.source(), what + " must be true or false");
    }
}

// Both ends of the range are allowed. A TOML float is not an integer node, so 80.0 is refused with
// the first message even though its value is whole.
void read_int(Checker& check, const toml::node& node, const std::string& what, int lowest,
              int highest, int& out) {
    const auto* value = node.as_integer();
    if (value == nullptr) {
        check.fail(node.source(), what + " must be a whole number from " + std::to_string(lowest) +
                                      " to " + std::to_string(highest));
        return;
    }
    // Compared as TOML's 64-bit integer, before the cast to int below. Cast first, 4294967376
    // (2^32 + 80) would come out as 80 on the usual platforms and pass as a volume; here it is
    // refused, and the message shows the number as it was written.
    if (value->get() < lowest || value->get() > highest) {
        check.fail(node.source(), what + " is " + std::to_string(value->get()) + ", not from " +
                                      std::to_string(lowest) + " to " + std::to_string(highest));
        return;
    }
    out = static_cast<int>(value->get());
}

void read_string(Checker& check, const toml::node& node, const std::string& what,
                 std::string& out) {
    if (const auto* value = node.as_string()) {
        out = value->get();
    } else {
        check.fail(node.source(), what + " must be a string in quotes");
    }
}

// The pattern of the section readers from here to read_board: go through the table's keys, store
// each value that is accepted, and stop at the first failure. An unknown name is reported at the
// key's place in the file, a bad value at the value's. A new setting needs a branch here, its name
// in the list of the last message, and a line in default_settings_text.
void read_window(Checker& check, const toml::table& table, Settings& settings) {
    for (auto&& [key, node] : table) {
        const std::string what = setting_name("window", key.str());
        if (key == "scale") {
            read_int(check, node, what, 0, 16, settings.scale);
        } else if (key == "fullscreen") {
            read_bool(check, node, what, settings.fullscreen);
        } else if (key == "scaling") {
            // Read into a local first, so that settings.scaling only ever holds one of the four
            // names. The comparison is exact: "Sharp" is refused, and so is an empty string.
            std::string mode;
            read_string(check, node, what, mode);
            if (check.failed()) return;
            if (mode != "sharp" && mode != "nearest" && mode != "integer" && mode != "crt") {
                check.fail(node.source(), what + " is \"" + mode +
                                              "\", not \"sharp\", \"nearest\", \"integer\" "
                                              "or \"crt\"");
                return;
            }
            settings.scaling = mode;
        } else if (key == "pause_on_focus_loss") {
            read_bool(check, node, what, settings.pause_on_focus_loss);
        } else if (key == "screenshot_folder") {
            read_string(check, node, what, settings.screenshot_folder);
        } else {
            check.fail(key.source(), "unknown setting " + what +
                                         " (the window has scale, fullscreen, scaling, "
                                         "pause_on_focus_loss, screenshot_folder)");
        }
        if (check.failed()) return;
    }
}

void read_sound(Checker& check, const toml::table& table, Settings& settings) {
    for (auto&& [key, node] : table) {
        const std::string what = setting_name("sound", key.str());
        if (key == "volume") {
            read_int(check, node, what, 0, 100, settings.volume);
        } else {
            check.fail(key.source(), "unknown setting " + what + " (the sound has volume)");
        }
        if (check.failed()) return;
    }
}

// The answer goes through a local, as the scaling does, and is stored once it is known to be one
// of the three words.
void read_game(Checker& check, const toml::table& table, Settings& settings) {
    for (auto&& [key, node] : table) {
        const std::string what = setting_name("game", key.str());
        if (key == "monitor") {
            std::string answer;
            read_string(check, node, what, answer);
            if (check.failed()) return;
            if (answer != "colour" && answer != "mono" && answer != "ask") {
                check.fail(node.source(),
                           what + " is \"" + answer + "\", not \"colour\", \"mono\" or \"ask\"");
                return;
            }
            settings.monitor = answer;
        } else {
            check.fail(key.source(), "unknown setting " + what + " (the game has monitor)");
        }
        if (check.failed()) return;
    }
}

// 0 is a valid count, not a missing one: it turns the recordings off.
void read_keep(Checker& check, const toml::table& table, Settings& settings) {
    for (auto&& [key, node] : table) {
        const std::string what = setting_name("keep", key.str());
        if (key == "recordings") {
            read_int(check, node, what, 0, MAX_RECORDINGS_KEPT, settings.recordings);
        } else {
            check.fail(key.source(), "unknown setting " + what + " (keeping has recordings)");
        }
        if (check.failed()) return;
    }
}

void read_board(Checker& check, const toml::table& table, Settings& settings) {
    for (auto&& [key, node] : table) {
        const std::string what = setting_name("board", key.str());
        if (key == "url") {
            std::string url;
            read_string(check, node, what, url);
            if (check.failed()) return;
            std::string why;
            // An empty url means no board and skips the check, which is how the default file's
            // empty value passes. Any other url must satisfy check_board_url, whose reason becomes
            // the end of the message.
            if (!url.empty() && !check_board_url(url, why)) {
                check.fail(node.source(), what + ": " + why);
                return;
            }
            settings.board_url = url;
        } else {
            check.fail(key.source(), "unknown setting " + what + " (the board has url)");
        }
        if (check.failed()) return;
    }
}

// Here the file chooses the keys: the left side is a host key's name and the right side a PC
// key's. Each row is checked in full before it is added, so `bindings` holds no reserved key and
// no host key twice.
void read_keys(Checker& check, const toml::table& table, Settings& settings) {
    for (auto&& [key, node] : table) {
        const std::string host_name(key.str());
        const std::optional<int> usage = host_key_usage(host_name);
        if (!usage) {
            check.fail(key.source(), "[keys] \"" + host_name +
                                         "\" is not a host key name (SDL's names: A, W, Left "
                                         "Ctrl, Keypad 8, Return, Space, ...)");
            return;
        }
        // A binding to one of these keys is refused rather than ignored, so that the player learns
        // why it could not work.
        if (const char* use = kept_key_use(*usage)) {
            check.fail(key.source(), "[keys] " + host_name + " is the window's own key (" + use +
                                         ") and cannot be bound");
            return;
        }
        // TOML itself refuses the same key written twice, but `a` and `A` are two different keys
        // to it. Both have usage 4, so the comparison is by usage and not by name.
        for (const KeyBinding& earlier : settings.bindings) {
            if (earlier.usage == *usage) {
                check.fail(key.source(), "[keys] " + host_name + " is bound twice");
                return;
            }
        }
        const auto* pc_name = node.as_string();
        if (pc_name == nullptr) {
            check.fail(node.source(),
                       "[keys] " + host_name + " must name a PC key in quotes, such as \"Up\"");
            return;
        }
        const std::optional<pc::PcKey> pc_key = pc_key_named(pc_name->get());
        if (!pc_key) {
            check.fail(node.source(), "[keys] " + host_name + ": \"" + pc_name->get() +
                                          "\" is not a PC key name (the input script's names: "
                                          "Up, Down, Left, Right, Space, Enter, A, 1, Scan:3B, "
                                          "...)");
            return;
        }
        settings.bindings.push_back({*usage, *pc_key});
    }
}

// Changes the default bindings in place, control by control, so a control that the section does
// not name keeps its default action.
void read_gamepad(Checker& check, const toml::table& table, Settings& settings) {
    // The controls this file has bound so far. settings.gamepad cannot tell that, because it is
    // filled with defaults before the first row is read.
    std::vector<int> bound;
    for (auto&& [key, node] : table) {
        const std::string control(key.str());
        const std::optional<int> index = pad_control_named(control);
        if (!index) {
            check.fail(key.source(), "[gamepad] \"" + control +
                                         "\" is not a controller's control (SDL's names: a, b, x, "
                                         "y, start, back, dpleft, leftx-, lefttrigger, ...)");
            return;
        }
        // Compared by control index, since two spellings that lead to one control are separate
        // keys to TOML.
        if (std::find(bound.begin(), bound.end(), *index) != bound.end()) {
            check.fail(key.source(), "[gamepad] " + control + " is bound twice");
            return;
        }
        bound.push_back(*index);
        const auto* action = node.as_string();
        if (action == nullptr) {
            check.fail(node.source(), "[gamepad] " + control +
                                          " must name a PC key in quotes, \"LevelStep\" or "
                                          "\"None\"");
            return;
        }
        std::string error;
        // bind judges the action's name and explains a refusal in `error`; the control's name is
        // already known to be good here.
        if (!settings.gamepad.bind(control, action->get(), error)) {
            check.fail(node.source(), "[gamepad] " + control + ": " + error);
            return;
        }
    }
}

}  // namespace

// Takes the usage from the first row whose name same_name accepts, so the spelling in the file
// need not match the table's exactly.
std::optional<int> host_key_usage(std::string_view name) {
    for (const HostKeyName& key : HOST_KEY_NAMES) {
        if (same_name(key.name, name)) return key.usage;
    }
    return std::nullopt;
}

// The way back from host_key_usage, with the table's own spelling: "left ctrl" read from a file is
// shown again as "Left Ctrl".
std::string host_key_name(int usage) {
    for (const HostKeyName& key : HOST_KEY_NAMES) {
        if (key.usage == usage) return std::string(key.name);
    }
    return "";
}

// Asks the same switch that read_keys does, so a key the window keeps and a key that cannot be
// bound are one and the same set.
bool window_keeps_key(int usage) {
    return kept_key_use(usage) != nullptr;
}

std::optional<Settings> parse_settings(std::string_view text, const std::string& name,
                                       std::string& error) {
    // Checked here as well as in read_settings_file, because a caller may hand over text that
    // never came from a file. A text of exactly the cap is still accepted.
    if (text.size() > SETTINGS_CAP_BYTES) {
        error = shown_text(name) + ": larger than " +
                std::to_string(SETTINGS_CAP_BYTES / MEGABYTE) + " MB";
        return std::nullopt;
    }
    // Has to come before toml::parse: it limits how deep values nest and how many dotted parts a
    // key has, so that the parser never meets a text beyond those limits.
    if (!check_toml_shape(text, name, error)) return std::nullopt;
    toml::table document;
    // toml++ reports a syntax error by throwing. It is caught here and given the same NAME:LINE
    // form as the Checker's messages, so callers see one kind of error and no exception from the
    // parser.
    try {
        document = toml::parse(text, name);
    } catch (const toml::parse_error& e) {
        error = shown_text(name) + ":" + std::to_string(e.source().begin.line) + ": " +
                shown_text(e.description(), 400);
        return std::nullopt;
    }
    Settings settings;
    Checker check(name);
    for (auto&& [key, node] : document) {
        const toml::table* table = node.as_table();
        // This list and the chain below must agree. The chain's last branch takes whatever is left
        // as [keys], so a section added only here would have its settings read as key bindings.
        const bool known = key == "window" || key == "sound" || key == "keys" || key == "gamepad" ||
                           key == "keep" || key == "game" || key == "board";
        if (!known) {
            check.fail(key.source(), "unknown section \"" + std::string(key.str()) +
                                         "\" (the sections are [window], [sound], [keys], "
                                         "[gamepad], [game], [keep] and [board])");
        } else if (table == nullptr) {
            // Reached by a known name that is not a table, such as `window = 3` or the array form
            // [[window]].
            std::string message = "\"";
            message.append(key.str())
                .append("\" must be a section, [")
                .append(key.str())
                .append("]");
            check.fail(node.source(), message);
        } else if (key == "window") {
            read_window(check, *table, settings);
        } else if (key == "sound") {
            read_sound(check, *table, settings);
        } else if (key == "gamepad") {
            read_gamepad(check, *table, settings);
        } else if (key == "keep") {
            read_keep(check, *table, settings);
        } else if (key == "game") {
            read_game(check, *table, settings);
        } else if (key == "board") {
            read_board(check, *table, settings);
        } else {
            read_keys(check, *table, settings);
        }
        // Tested after each section, so no later section is read once one has failed, and the
        // settings gathered so far are not returned.
        if (check.failed()) {
            error = check.error();
            return std::nullopt;
        }
    }
    return settings;
}

std::string default_settings_text() {
    // The values in this text are typed out by hand: a changed default in Settings, such as
    // DEFAULT_VOLUME, must be changed here too, or parsing this text no longer gives the defaults
    // back. The example lines stay behind a # so that they bind nothing until a player uncomments
    // them.
    std::string text =
        R"(# formation's settings, each with its default. The command line wins over this file.
# formation reads it when a window opens (from $XDG_CONFIG_HOME/formation/formation.toml, else
# ~/.config/formation/formation.toml, or the file --config names) and never writes it.

[window]
# 0 fills the window at 4:3; N from 1 to 16 draws each screen pixel N wide and 1.2 N high.
scale = 0
# Start full screen (F11 or Alt+Enter switch while playing).
fullscreen = false
# How the picture is scaled, as --scaling: "sharp" (whole pixels, one blended row or column at
# each seam), "nearest", "integer" (whole host pixels only, with black bars) or "crt" (scan
# lines and their gaps, each pixel's light spread softly, as a monitor of the time shows them).
scaling = "sharp"
# Stop the game while the window does not have the focus (false: as --no-focus-pause).
pause_on_focus_loss = true
# Where F12 saves screenshots, as --screenshot-folder; "" is $XDG_DATA_HOME/formation/screenshots.
screenshot_folder = ""

[sound]
# The speaker's loudness, 0 (silent) to 100. F9 turns it down and F10 up by 10 while playing.
volume = 80

[keys]
# Host keys, by SDL's key names, played as PC keys, by the input script's names. A bound key
# plays only its PC key. To move with W A S D:
# W = "Up"
# A = "Left"
# S = "Down"
# D = "Right"

[gamepad]
# Game controllers' controls, by SDL's names (a, b, x, y, back, start, leftshoulder,
# rightshoulder, dpup, dpdown, dpleft, dpright, leftx-, leftx+, lefty-, lefty+, lefttrigger,
# righttrigger, ...), played as PC keys by the input script's names ("Ctrl+" before one to hold
# Ctrl with it), "LevelStep" (chooses the next skill level, which the next Enter types as its
# digit: a game at any level) or "None". Those not named keep their defaults; every other control does nothing:
)";
    // The whole table, from the defaults themselves, so that it never says less than they do.
    const PadBindings defaults = PadBindings::defaults();
    // These lines must come before the [game] heading that follows, because a line that a player
    // uncomments belongs to the last heading above it.
    for (int control = 0; control < PAD_CONTROL_COUNT; ++control) {
        const PadAction& action = defaults.action(control);
        // Controls with no default action are left out; the last sentence of the text above
        // already covers them.
        if (action.kind == PadAction::Kind::none) continue;
        text += "# " + pad_control_name(control) + " = \"" + pad_action_name(action) + "\"\n";
    }
    text += R"(
[game]
# The monitor question answered for you at the start: "colour" (Y), "mono" (N), or "ask". The
# answer is typed as keys, which the run's recording keeps.
monitor = "ask"

[keep]
# How many of the window's last runs stay recorded in $XDG_DATA_HOME/formation/recordings (a run
# that holds a hall-of-fame game stays as well); 0 records none. --no-record skips one run.
recordings = 50

[board]
# A score board (formation-board) to offer your finished games to: "https://HOST[:PORT]", or
# plain http to 127.0.0.1 or localhost only; "" for none. Nothing is ever sent without it, and
# only when you press F8 after a game you played: its recording, with the initials you typed.
url = ""
)";
    return text;
}

// Three outcomes of reading lead to three answers: a missing file may stand for the defaults, a
// refused one ends with the error that read_named_file was given to fill, and one that was read
// goes on to the checks.
std::optional<Settings> read_settings_file(const std::string& path, bool may_be_missing,
                                           std::string& error) {
    std::string text;
    switch (read_named_file(path, SETTINGS_CAP_BYTES, text, error)) {
        case ReadResult::missing:
            if (may_be_missing) return Settings{};
            // A file that was asked for by name has to exist. The result says only that it is
            // missing, so the system's wording is fetched for ENOENT directly instead of trusting
            // errno to be unchanged.
            error = "cannot read the settings " + shown_text(path) + ": " + std::strerror(ENOENT);
            return std::nullopt;
        case ReadResult::refused:
            return std::nullopt;
        case ReadResult::read:
            break;
    }
    // Runs on the raw text before any TOML is looked at; `path` serves as the name in the messages
    // of both steps.
    if (!check_text(text, path, error)) return std::nullopt;
    return parse_settings(text, path, error);
}

bool write_default_settings(const std::string& path, std::string& error) {
    const std::string text = default_settings_text();
    // A file that is really called "-" can still be written as "./-".
    if (path == "-") return write_standard_output(text, error);
    // O_EXCL: a player's own settings are never replaced by the defaults.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        // EEXIST gets its own message because nothing went wrong with the disk or the rights: a
        // file is already there and is kept.
        error = errno == EEXIST ? path + " exists already: the settings are not written over it"
                                : "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    bool ok = true;
    // write may take only part of the text, so the loop goes on from `done`: if 3000 of 5000 bytes
    // are taken, the next call starts at byte 3000 and asks for the other 2000.
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal that interrupts the call before it wrote anything is no failure. The same bytes
        // are tried again, with `ok` and `done` unchanged.
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 counts as a failure too; otherwise the loop could go round forever without
        // getting further.
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    const int saved = errno;
    // Some file systems report a failed write only when the file is closed, so success is not
    // certain until this returns 0.
    if (::close(fd) != 0) ok = false;
    // O_EXCL means that this call created the file, so removing it cannot take a player's own
    // settings. Left in place, a half-written file would also make the next attempt stop at
    // EEXIST.
    if (!ok) {
        ::unlink(path.c_str());
        error = "cannot write " + path + ": " + std::strerror(saved);
    }
    return ok;
}

}  // namespace host
