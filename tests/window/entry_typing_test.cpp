// The real window at the high-score entry with the README's W A S D bindings: W, A and D type
// the initials on their labels (through SDL's text input), not the arrows they are bound to, and
// the recording replays them. Needs a display (scripts/test runs it under Xvfb); skipped
// without one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "game/flow/state_view.hpp"
#include "host/input/key_names.hpp"
#include "host/run/runner.hpp"
#include "host/window/window.hpp"
#include "pc/pc.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A key as the system gives it: the press, its text (as SDL sends it after the press), the
// release.
void push_typed(SDL_Scancode code, SDL_Keycode label, const char* text) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = label;
    event.key.state = SDL_PRESSED;
    SDL_PushEvent(&event);
    if (text != nullptr) {
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        std::strncpy(typed.text.text, text, sizeof typed.text.text - 1);
        SDL_PushEvent(&typed);
    }
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

// Waits, with a generous limit, for the emulation (on the window's thread) to reach a state.
// It reads the game's variables while they change: good enough for a test's waiting, and the
// verdict comes from the dumps written after the run.
template <typename Reached>
bool wait_for(Reached reached) {
    const auto limit = std::chrono::steady_clock::now() + 120s;
    while (!reached()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(EntryTyping, BoundWasdKeysTypeTheirLabelsAtTheEntry) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const fs::path dir = fs::temp_directory_path() / "formation_entry_typing";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Nothing of the player's own settings, state or saved games.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        setenv(name, dir.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A level 1 game that dives into the formation: 45 units, a new high score by tick 6,500,
    // the entry taking initials by tick 7,500.
    std::ofstream(dir / "play.txt") << "seed 1\n5 tap y\n300 tap Space\n1200 tap Space\n"
                                       "1500 tap 1\n1520 tap Enter\n2000 down Down\n"
                                       "2000 down Space\n5200 up Space\n5200 up Down\n";
    constexpr uint64_t STOP = 10'000;
    host::Options play;
    play.input_path = (dir / "play.txt").string();
    play.ticks = STOP;
    play.record_path = (dir / "typed.rec").string();
    play.dump_path = (dir / "window.json").string();
    play.no_scores = true;
    play.key_bindings = {{26, *host::pc_key_named("Up")},
                         {4, *host::pc_key_named("Left")},
                         {22, *host::pc_key_named("Down")},
                         {7, *host::pc_key_named("Right")}};
    int status = -1;
    std::thread window([&] { status = host::run_window(play); });

    ASSERT_TRUE(wait_for([] { return game::game_summary().high_score_units == 45; }));
    const uint64_t rise = pc::ticks();
    // The entry flushes the keys typed before it: type once it is surely waiting.
    ASSERT_TRUE(wait_for([&] { return pc::ticks() >= rise + 1'500; }));
    ASSERT_LT(pc::ticks(), STOP - 1'000) << "the machine is too slow for this test's stop";
    push_typed(SDL_SCANCODE_W, SDLK_w, "W");
    push_typed(SDL_SCANCODE_A, SDLK_a, "A");
    push_typed(SDL_SCANCODE_D, SDLK_d, "D");
    push_typed(SDL_SCANCODE_RETURN, SDLK_RETURN, nullptr);
    window.join();
    ASSERT_EQ(status, 0);

    const std::string seen = read(dir / "window.json");
    EXPECT_NE(seen.find("\"initials\": \"WAD\""), std::string::npos) << seen.substr(0, 400);
    // The recording holds PC keys: played headless it reaches the window's machine.
    host::Options again;
    again.headless = true;
    again.input_path = play.record_path;
    again.ticks = STOP;
    again.dump_path = (dir / "replayed.json").string();
    ASSERT_EQ(host::run_headless(again), 0);
    EXPECT_EQ(read(dir / "replayed.json"), seen);
    fs::remove_all(dir);
}

}  // namespace
