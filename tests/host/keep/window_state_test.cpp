/*
 * Checks the small TOML record of volume, window size and full screen: turning it into text and
 * back, refusing faulty text, storing it on disk and merging it into the options. A field that was
 * not recorded is an empty optional, distinct from 0 or false. Merging depends on call order: the
 * window state goes in before the settings, on options that may already hold command-line values.
 */
#include "host/keep/window_state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/options.hpp"

namespace {

namespace fs = std::filesystem;

TEST(WindowState, WhatIsWrittenReadsBackTheSame) {
    // The fields are volume, width, height and full screen. Volume 0 and full screen false must
    // come back as recorded values, not as absent ones.
    const host::WindowState cases[] = {
        {},
        {70, std::nullopt, std::nullopt, std::nullopt},
        {0, 1280, 960, true},
        {std::nullopt, 64, 16384, false},
    };
    for (const host::WindowState& state : cases) {
        std::string error;
        auto back = host::parse_window_state(host::format_window_state(state), "s.toml", error);
        ASSERT_TRUE(back) << error << "\n" << host::format_window_state(state);
        EXPECT_EQ(*back, state) << host::format_window_state(state);
    }
}

TEST(WindowState, AFileThatWeWouldNotWriteIsRefusedWithItsLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[sound]\nvolume = \n", "s.toml:2: "},
        {"[sound]\nvolume = 101\n",
         "s.toml:2: [sound] volume must be a whole number from 0 to 100"},
        {"[window]\nwidth = 10\nheight = 100\n", "s.toml:2: [window] width must be a whole number"},
        {"[window]\nwidth = 900\n", "[window] width and height go together"},
        {"[window]\nfullscreen = 1\n", "s.toml:2: [window] fullscreen must be true or false"},
        {"[window]\n\nscale = 2\n", "s.toml:3: unknown field [window] scale"},
        {"[keys]\nW = \"Up\"\n", "s.toml:1: unknown section \"keys\""},
        {"volume = 3\n", "s.toml:1: unknown section \"volume\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(host::parse_window_state(c.text, "s.toml", error)) << c.text;
        // Matches anywhere in the message, so a row may leave out the line number, as the one with
        // a width alone does. The file name at the front is checked separately below.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "said: " << error;
        EXPECT_EQ(error.rfind("s.toml:", 0), 0u) << error;
    }
}

TEST(WindowState, TheFileIsWrittenWholeAndADamagedOneIsKeptAside) {
    const fs::path dir = fs::temp_directory_path() / "formation_window_state";
    fs::remove_all(dir);
    const std::string path = (dir / "formation" / "state.toml").string();
    std::string message;
    // A file that does not exist is no fault: the state is empty and there is no message.
    EXPECT_EQ(host::read_window_state_file(path, message), host::WindowState{});  // missing
    EXPECT_TRUE(message.empty());
    const host::WindowState state{30, 800, 600, false};
    ASSERT_TRUE(host::write_window_state_file(path, state, message))
        << message;  // makes the folder
    EXPECT_EQ(host::read_window_state_file(path, message), state);

    std::ofstream(path) << "[sound]\nvolume = loud\n";
    EXPECT_EQ(host::read_window_state_file(path, message), host::WindowState{});
    EXPECT_EQ(message.rfind(path + ":2: ", 0), 0u) << message;
    ASSERT_TRUE(host::write_window_state_file(path, state, message)) << message;
    std::ifstream aside(path + ".damaged-1");
    std::string first;
    std::getline(aside, first);
    EXPECT_EQ(first, "[sound]");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "formation"))
        names.push_back(e.path().filename());
    // Directory order is unspecified, so the names are sorted before comparing. The exact list
    // also rules out a temporary file left over from writing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"state.toml", "state.toml.damaged-1"}));
    fs::remove_all(dir);
}

TEST(WindowState, WhatThePlayerLeftWinsOverTheSettingsAndTheCommandLineOverBoth) {
    host::Settings settings;
    settings.volume = 80;
    host::Options left;
    // The earlier call wins: 40 goes in while the volume is unset, and the 80 applied next does
    // not replace it.
    host::apply_window_state({40, std::nullopt, std::nullopt, true}, left);
    host::apply_settings(settings, left);
    EXPECT_EQ(left.volume, 40);
    EXPECT_TRUE(left.fullscreen);

    host::Options given;
    given.volume = 90;  // --volume 90
    host::apply_window_state({40, std::nullopt, std::nullopt, std::nullopt}, given);
    host::apply_settings(settings, given);
    EXPECT_EQ(given.volume, 90);
    EXPECT_FALSE(given.fullscreen);

    host::Options none;
    host::apply_window_state({}, none);
    host::apply_settings(settings, none);
    EXPECT_EQ(none.volume, 80);
}

}  // namespace
