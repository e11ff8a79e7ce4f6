/*
 * Feeds TOML text to the settings parser and checks the values that come out, or the message that
 * explains a refusal. Most tests go through the local parse helper, which returns an empty
 * optional and fills an error string when the text is refused; the file test gets the same pair of
 * results from a temporary folder. Bindings are looked up with host::bound_pc_key, which maps a
 * host key's usage number to a PC key. The last test carries one binding into a headless game and
 * reads the ship's position from the dump.
 */
#include "host/keep/settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "game/state/game_state.hpp"
#include "host/input/key_names.hpp"
#include "host/run/runner.hpp"
#include "temp_files.hpp"

namespace {

namespace fs = std::filesystem;

// A PC key as (make code, prefixed), for comparing; -1 for none.
std::pair<int, bool> code(pc::PcKey key) {
    // A pair has ready-made equality, and GoogleTest can print both halves when a comparison
    // fails.
    return {key.scan, key.extended};
}
std::pair<int, bool> code(std::optional<pc::PcKey> key) {
    // An empty result becomes {-1, false} instead of being dereferenced, so a lookup that found no
    // key shows as an ordinary mismatch and the test goes on.
    return key ? code(*key) : std::pair<int, bool>{-1, false};
}

std::optional<host::Settings> parse(const std::string& text, std::string& error) {
    // The expected messages start with this fixed name: a fault on the second line begins with
    // f.toml:2:.
    return host::parse_settings(text, "f.toml", error);
}

TEST(Settings, EverySettingIsRead) {
    std::string error;
    auto s = parse(R"([window]
scale = 5
fullscreen = true
scaling = "integer"
pause_on_focus_loss = false
screenshot_folder = "/tmp/shots"

[sound]
volume = 0

[keys]
W = "Up"
"Left Ctrl" = "Space"
"keypad 8" = "scan:3b"

[gamepad]
x = "Space"
"leftx-" = "A"
start = "None"

[game]
monitor = "mono"

[keep]
recordings = 0

[board]
url = "https://board.example.org:8443"
)",
                   error);
    // The checks below dereference s, so a refusal has to end the test here, with the parser's
    // message as the reason.
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->scale, 5);
    EXPECT_TRUE(s->fullscreen);
    EXPECT_EQ(s->scaling, "integer");
    EXPECT_FALSE(s->pause_on_focus_loss);
    EXPECT_EQ(s->screenshot_folder, "/tmp/shots");
    // Zero is the bottom of the allowed range 0 to 100 and must survive as a real value; the
    // default is 80.
    EXPECT_EQ(s->volume, 0);
    EXPECT_EQ(s->monitor, "mono");
    EXPECT_EQ(s->recordings, 0);
    EXPECT_EQ(s->board_url, "https://board.example.org:8443");
    // The three [keys] lines land here; the [gamepad] lines go to a table of their own.
    ASSERT_EQ(s->bindings.size(), 3u);
    // 26 is the USB HID usage of W. The expected pair is the make code of Up, 0x48, with the
    // prefix that tells the arrow from keypad 8, which shares the code.
    EXPECT_EQ(code(host::bound_pc_key(s->bindings, 26)), code({0x48, true}));    // W
    EXPECT_EQ(code(host::bound_pc_key(s->bindings, 224)), code({0x39, false}));  // left Ctrl
    // Names without regard to case, on both sides.
    EXPECT_EQ(code(host::bound_pc_key(s->bindings, 96)), code({0x3B, false}));  // keypad 8
    // The controllers: the controls named change, the others keep their defaults.
    const host::PadAction& x = s->gamepad.action(*host::pad_control_named("x"));
    EXPECT_EQ(x.kind, host::PadAction::Kind::key);
    EXPECT_EQ(code(x.key), code({0x39, false}));
    EXPECT_EQ(code(s->gamepad.action(*host::pad_control_named("leftx-")).key), code({0x1E, false}));
    // "None" switches a control off. That differs from leaving it out of the table, which keeps
    // its default, as a shows below.
    EXPECT_EQ(s->gamepad.action(*host::pad_control_named("start")).kind,
              host::PadAction::Kind::none);
    const host::PadAction& a = s->gamepad.action(*host::pad_control_named("a"));
    EXPECT_EQ(code(a.key), code({0x39, false}));  // a's default, Space
}

TEST(Settings, TheWrittenDefaultsReadBackAsTheDefaults) {
    std::string error;
    // The generated text has to be valid input for the parser; otherwise a freshly written file
    // would be refused.
    auto s = parse(host::default_settings_text(), error);
    ASSERT_TRUE(s) << error;
    const host::Settings defaults;
    EXPECT_EQ(s->scale, defaults.scale);
    EXPECT_EQ(s->fullscreen, defaults.fullscreen);
    // A literal, here and for the volume below, pins the default itself; comparing with a fresh
    // Settings would still pass if both changed together.
    EXPECT_EQ(s->scaling, "sharp");
    EXPECT_TRUE(s->pause_on_focus_loss);
    EXPECT_EQ(s->screenshot_folder, "");
    EXPECT_EQ(s->volume, 80);
    EXPECT_TRUE(s->bindings.empty());
    // The commented-out example binds what it says once the comments go.
    std::string uncommented = host::default_settings_text();
    // The search is case-sensitive, which keeps the keyboard's A apart from the controller's a.
    // Dropping two characters turns "# W = " into "W = ". If a line has gone from the text, find
    // gives npos and replace throws std::out_of_range, so the test fails instead of passing over
    // the example.
    for (const char* line :
         {"# W = ", "# A = ", "# S = ", "# D = ", "# a = ", "# start = ", "# back = ", "# b = ",
          "# x = ", "# y = ", "# leftshoulder = ", "# rightshoulder = ", "# dpleft = "})
        uncommented.replace(uncommented.find(line), 2, "");
    s = parse(uncommented, error);
    ASSERT_TRUE(s) << error;
    // W, A, S and D are host keys; the other nine lines uncommented above are controller controls
    // and do not count here.
    EXPECT_EQ(s->bindings.size(), 4u);
    // The controllers' table is there whole: every control that does something by default.
    const host::PadBindings pads = host::PadBindings::defaults();
    for (int control = 0; control < host::PAD_CONTROL_COUNT; ++control) {
        const host::PadAction& action = pads.action(control);
        if (action.kind == host::PadAction::Kind::none) continue;
        // Rebuilds the line from the tables, so text and defaults cannot drift apart: control a,
        // which plays Space by default, needs the line # a = "Space".
        const std::string line = "# " + host::pad_control_name(control) + " = \"" +
                                 host::pad_action_name(action) + "\"\n";
        EXPECT_NE(host::default_settings_text().find(line), std::string::npos) << line;
    }
}

TEST(Settings, EveryKindOfFaultNamesTheFileAndItsLine) {
    struct Case {
        const char* text;
        const char* error;  // the start of the message
    };
    const Case cases[] = {
        // Syntax
        {"[window\nscale = 2\n", "f.toml:1: "},
        {"[window]\nscale = 2\nscale = 3\n", "f.toml:3: "},
        {"[sound]\nvolume = \n", "f.toml:2: "},
        // Unknown sections and settings
        {"[window]\nscale = 2\n\n[video]\nmode = 1\n", "f.toml:4: unknown section \"video\""},
        {"top = 1\n", "f.toml:1: unknown section \"top\""},
        {"[window]\nzoom = 2\n", "f.toml:2: unknown setting [window] zoom"},
        {"[sound]\n\nmute = true\n", "f.toml:3: unknown setting [sound] mute"},
        {"window = 3\n", "f.toml:1: \"window\" must be a section"},
        {"[[keys]]\nW = \"Up\"\n", "f.toml:1: \"keys\" must be a section"},
        // Out of range
        {"[window]\nscale = 17\n", "f.toml:2: [window] scale is 17, not from 0 to 16"},
        {"[window]\nscale = -1\n", "f.toml:2: [window] scale is -1, not from 0 to 16"},
        {"[sound]\nvolume = 101\n", "f.toml:2: [sound] volume is 101, not from 0 to 100"},
        {"[window]\nscaling = \"smooth\"\n",
         "f.toml:2: [window] scaling is \"smooth\", not \"sharp\", \"nearest\", \"integer\" or "
         "\"crt\""},
        // Wrong types
        {"[window]\nscale = \"2\"\n", "f.toml:2: [window] scale must be a whole number"},
        {"[sound]\nvolume = 50.5\n", "f.toml:2: [sound] volume must be a whole number"},
        {"[window]\n\nfullscreen = 1\n", "f.toml:3: [window] fullscreen must be true or false"},
        {"[window]\npause_on_focus_loss = \"no\"\n",
         "f.toml:2: [window] pause_on_focus_loss must be true or false"},
        {"[window]\nscaling = 3\n", "f.toml:2: [window] scaling must be a string"},
        {"[window]\nscreenshot_folder = false\n",
         "f.toml:2: [window] screenshot_folder must be a string"},
        {"[keys]\nW = 5\n", "f.toml:2: [keys] W must name a PC key"},
        // Key names
        {"[keys]\nWW = \"Up\"\n", "f.toml:2: [keys] \"WW\" is not a host key name"},
        {"[keys]\nW = \"Jump\"\n", "f.toml:2: [keys] W: \"Jump\" is not a PC key name"},
        {"[keys]\nW = \"Ctrl+C\"\n", "f.toml:2: [keys] W: \"Ctrl+C\" is not a PC key name"},
        {"[keys]\nF11 = \"Up\"\n", "f.toml:2: [keys] F11 is the window's own key (full screen)"},
        {"[keys]\nF9 = \"Up\"\n", "f.toml:2: [keys] F9 is the window's own key (volume down)"},
        {"[keys]\nW = \"Up\"\nw = \"Down\"\n", "f.toml:3: [keys] w is bound twice"},
        {"[gamepad]\nzz = \"Up\"\n", "f.toml:2: [gamepad] \"zz\" is not a controller's control"},
        {"[gamepad]\n\nx = \"Jump\"\n", "f.toml:3: [gamepad] x: "},
        {"[gamepad]\nx = 1\n", "f.toml:2: [gamepad] x must name a PC key"},
        {"[gamepad]\nx = \"Up\"\nX = \"Down\"\n", "f.toml:2: [gamepad] x is bound twice"},
        {"[game]\nmonitor = \"color\"\n",
         "f.toml:2: [game] monitor is \"color\", not \"colour\", \"mono\" or \"ask\""},
        {"[game]\nmonitor = true\n", "f.toml:2: [game] monitor must be a string"},
        {"[game]\nlevel = 3\n", "f.toml:2: unknown setting [game] level"},
        {"[keep]\nrecordings = -1\n", "f.toml:2: [keep] recordings is -1, not from 0 to 100000"},
        {"[keep]\nscores = 1\n", "f.toml:2: unknown setting [keep] scores"},
        {"[board]\nurl = \"http://board.example.org\"\n",
         "f.toml:2: [board] url: the board URL \"http://board.example.org\" is plain http to "
         "another machine; only https is sent over a network"},
        {"[board]\nurl = \"https://me:pw@b.example\"\n", "f.toml:2: [board] url: the board URL"},
        {"[board]\nurl = 1\n", "f.toml:2: [board] url must be a string"},
        {"[board]\nkey = \"x\"\n", "f.toml:2: unknown setting [board] key"},
        {"[keys]\nF8 = \"Up\"\n", "f.toml:2: [keys] F8 is the window's own key"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.text, error)) << c.text;
        // rfind from position 0 can match only at the very start, so this is a prefix test; the
        // tail of a long message is free to change.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "text:\n" << c.text << "said: " << error;
        // The search starts past "f.toml:" and finds the colon after the line number. For
        // "f.toml:2: " that is index 8, so the size must exceed 13, which leaves at least four
        // characters of explanation. The syntax rows need this, since they expect no wording.
        const size_t said = error.find(": ", std::string("f.toml:").size());
        EXPECT_GT(error.size(), said + 5) << "says nothing: " << error;
    }
}

TEST(Settings, HostKeyNamesAreSdlsAndBindingsReplaceTheKeysPlace) {
    // The numbers are USB HID keyboard usages. Names match without regard to case, so "return"
    // finds 40.
    EXPECT_EQ(host::host_key_usage("A"), 4);
    EXPECT_EQ(host::host_key_usage("return"), 40);
    EXPECT_EQ(host::host_key_usage("Keypad Enter"), 88);
    EXPECT_EQ(host::host_key_usage("Right GUI"), 231);
    EXPECT_FALSE(host::host_key_usage("Enter"));  // SDL calls it Return
    // An empty name finds nothing; in the other direction, usage 0 below gives an empty name.
    EXPECT_FALSE(host::host_key_usage(""));
    EXPECT_EQ(host::host_key_name(88), "Keypad Enter");
    EXPECT_EQ(host::host_key_name(0), "");

    // Two host keys are moved. A usage missing from the list falls back to the PC key in the same
    // place, so W and the real Up both play Up: a binding changes its own host key and takes
    // nothing from the others.
    const std::vector<host::KeyBinding> wasd{{26, {0x48, true}}, {4, {0x4B, true}}};
    EXPECT_EQ(code(host::bound_pc_key(wasd, 26)), code({0x48, true}));   // W plays Up
    EXPECT_EQ(code(host::bound_pc_key(wasd, 4)), code({0x4B, true}));    // A plays Left
    EXPECT_EQ(code(host::bound_pc_key(wasd, 22)), code({0x1F, false}));  // S is still S
    EXPECT_EQ(code(host::bound_pc_key({}, 26)), code({0x11, false}));    // unbound W is W
    EXPECT_EQ(code(host::bound_pc_key(wasd, 82)), code({0x48, true}));   // Up is still Up
    // The parser refuses bindings for the window's keys, as the F8, F9 and F11 rows above show.
    EXPECT_TRUE(host::window_keeps_key(host::USAGE_F10));
    EXPECT_FALSE(host::window_keeps_key(26));
}

TEST(Settings, WriteConfigNeverReplacesAFile) {
    const fs::path dir = host_tests::temp_dir() / "formation_write_config";
    // A run that stops at an assertion never reaches the clean-up at the end, and a file left
    // behind would make the first write fail.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "formation.toml").string();
    std::string error;
    ASSERT_TRUE(host::write_default_settings(path, error)) << error;
    // With false a missing file is an error, so this also shows that the write really made one.
    std::optional<host::Settings> back = host::read_settings_file(path, false, error);
    EXPECT_TRUE(back) << error;
    // Volume 3 differs from the default 80, so a file replaced by the next call would show in the
    // value read afterwards.
    std::ofstream(path) << "[sound]\nvolume = 3\n";
    EXPECT_FALSE(host::write_default_settings(path, error));
    EXPECT_NE(error.find("exists already"), std::string::npos) << error;
    EXPECT_EQ(host::read_settings_file(path, false, error)->volume, 3);
    // A missing file is the defaults only in its usual place; one named by --config must be there.
    EXPECT_TRUE(host::read_settings_file((dir / "none.toml").string(), true, error));
    EXPECT_FALSE(host::read_settings_file((dir / "none.toml").string(), false, error));
    EXPECT_NE(error.find("none.toml"), std::string::npos) << error;
    EXPECT_FALSE(host::read_settings_file(dir.string(), false, error));
    EXPECT_NE(error.find("a folder"), std::string::npos) << error;
    fs::remove_all(dir);
}

// The ship's column after a player's game with `keys` added to the start.
int ship_column_after(const std::string& keys) {
    const fs::path dir = host_tests::temp_dir() / "formation_binding";
    fs::create_directories(dir);
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before the run opens it. The callers' key at tick 4000 comes well after the last
    // starting key at 1200.
    std::ofstream(dir / "keys.txt") << "300 tap y\n600 tap Space\n900 tap Space\n1200 tap Enter\n"
                                    << keys;
    game::load_game_variables();
    host::Options options;
    options.headless = true;
    options.input_path = (dir / "keys.txt").string();
    // A key pressed at tick 4000 stays down for the remaining 3000 ticks, as the callers send no
    // release.
    options.ticks = 7000;
    options.dump_path = (dir / "dump.json").string();
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function returning int.
    EXPECT_EQ(host::run_headless(options), 0);
    std::ifstream in(dir / "dump.json");
    const int column = nlohmann::json::parse(in)["objects"][0]["column"];
    fs::remove_all(dir);
    return column;
}

TEST(Settings, AHostKeyBoundToRightMovesTheShip) {
    std::string error;
    auto s = parse("[keys]\nD = \"Right\"\n", error);
    ASSERT_TRUE(s) << error;
    // What the window's key handler does with a press of D.
    std::optional<pc::PcKey> played = host::bound_pc_key(s->bindings, *host::host_key_usage("D"));
    ASSERT_TRUE(played);
    // The column without steering, against which the other two runs are measured.
    const int still = ship_column_after("");
    // The script takes PC key names, so the bound key is turned back into its name; the run itself
    // is given no bindings.
    const int moved = ship_column_after("4000 down " + host::pc_key_name(*played) + "\n");
    const int as_d = ship_column_after("4000 down D\n");
    EXPECT_GT(moved, still + 20);
    // Without this check, a D that steered by itself would make the binding look effective.
    EXPECT_EQ(as_d, still) << "D unbound does not move the ship";
}

}  // namespace
