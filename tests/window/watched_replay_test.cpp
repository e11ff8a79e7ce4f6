// The real window watching a recording while the viewer does everything a viewer does: the focus
// taken away and given back, F1 opened and closed, keys, a controller's buttons and stick. None
// of it may reach the PC: the window's machine at the stop is the straight headless run's. Needs
// a display (scripts/test runs it under Xvfb); skipped without one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "host/run/runner.hpp"
#include "host/window/window.hpp"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void push_window_event(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    SDL_PushEvent(&event);
}

void push_key(SDL_Scancode code, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = code;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

TEST(WatchedReplay, NothingTheViewerDoesReachesThePc) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const fs::path dir = fs::temp_directory_path() / "formation_watched_replay";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Left held from tick 1775 to 4000: the ship's course shows whether the viewer let go of it.
    std::ofstream(dir / "keys.txt") << "seed 4\n5 tap y\n300 tap Space\n1200 tap Space\n"
                                       "1500 tap 3\n1520 tap Enter\n1775 down Left\n4000 up Left\n";
    host::Options record;
    record.headless = true;
    record.input_path = (dir / "keys.txt").string();
    record.ticks = 4500;
    record.record_path = (dir / "watched.rec").string();
    ASSERT_EQ(host::run_headless(record), 0);
    host::Options straight;
    straight.headless = true;
    straight.input_path = record.record_path;
    straight.ticks = 4500;
    straight.dump_path = (dir / "straight.json").string();
    ASSERT_EQ(host::run_headless(straight), 0);

    // A controller the window finds plugged in.
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "formation test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();

    host::Options watch;
    watch.replay_path = record.record_path;
    watch.ticks = 4500;  // 4.9 s of the recording, in real time
    watch.dump_path = (dir / "window.json").string();
    watch.no_scores = true;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int status = -1;
    std::thread window([&] { status = host::run_window(watch); });

    // The viewer, in the first 3 s of the recording's 4.9: the window runs in real time, so all
    // of it lands before the stop, and whatever lands, the stop's machine must not change.
    using namespace std::chrono_literals;
    std::this_thread::sleep_for(500ms);
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    std::this_thread::sleep_for(1500ms);  // Left is held from tick 1775 (1.95 s)
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);  // a press while paused
    std::this_thread::sleep_for(300ms);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    std::this_thread::sleep_for(200ms);
    push_key(SDL_SCANCODE_F1, true);
    push_key(SDL_SCANCODE_F1, false);
    std::this_thread::sleep_for(300ms);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);  // closes the view
    std::this_thread::sleep_for(200ms);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    push_key(SDL_SCANCODE_Y, true);
    std::this_thread::sleep_for(200ms);
    push_key(SDL_SCANCODE_Y, false);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    window.join();  // run_window closes SDL as it ends, the pad with it

    EXPECT_EQ(status, 0);
    EXPECT_EQ(read(dir / "window.json"), read(dir / "straight.json"));
    fs::remove_all(dir);
}

}  // namespace
