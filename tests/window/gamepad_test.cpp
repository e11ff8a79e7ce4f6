// Game controllers as SDL's virtual joysticks, with the machine run in-process: what they press
// reaches the game and the recording as PC keys, at the tick SDL tells of it.
#include "host/window/gamepad.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"
#include "host/run/boot.hpp"
#include "host/run/dump.hpp"
#include "host/run/runner.hpp"
#include "host/temp_files.hpp"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr int ROW_THAT_CAN_FIRE = 35;

// A controller SDL knows as one: every button and axis of the standard layout.
class VirtualPad {
  public:
    explicit VirtualPad(SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = type;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.vendor_id = 0x1234;
        desc.product_id = 0x5678;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "formation test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index);
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
        id_ = SDL_JoystickInstanceID(joystick_);
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void button(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }
    void axis(SDL_GameControllerAxis axis, Sint16 value) {
        SDL_JoystickSetVirtualAxis(joystick_, axis, value);
    }
    SDL_JoystickID id() const { return id_; }
    int device_index() const {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) return i;
        }
        return -1;
    }
    void unplug() {
        if (joystick_ == nullptr) return;
        // Device indices move as devices come and go: ours goes by its instance.
        const int index = device_index();
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        if (index >= 0) SDL_JoystickDetachVirtual(index);
    }

  private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

// The router's PC keys through the run control, as the window carries them out.
class ControlSink : public host::InputSink {
  public:
    explicit ControlSink(host::RunControl& control) : control_(control) {}
    void press(pc::PcKey key) override { control_.press(key); }
    void release(pc::PcKey key) override { control_.release(key); }
    void host(host::HostCommand) override {}
    void replay(host::ReplayCommand) override {}

  private:
    host::RunControl& control_;
};

// A controller's events through the router to the run control.
struct PadsTo {
    PadsTo(host::RunControl& control,
           const host::PadBindings& bindings = host::PadBindings::defaults())
        : sink(control), router(sink, setup(bindings)), pads(router) {}
    static host::RouterSetup setup(const host::PadBindings& bindings) {
        host::RouterSetup s;
        s.pads = bindings;
        return s;
    }
    ControlSink sink;
    host::InputRouter router;
    host::Gamepads pads;
};

// The machine's host: the script's keys, then the test's actions due at the tick, then SDL's
// events, which the actions' changes to the pads make at once.
class PadHost : public pc::HostPort {
  public:
    PadHost(host::RunControl& control, host::Gamepads& pads,
            std::multimap<uint64_t, std::function<void()>>& actions)
        : control_(control), pads_(pads), actions_(actions) {}
    void pump_input(uint64_t tick) override {
        control_.at_tick(tick);
        while (!actions_.empty() && actions_.begin()->first <= tick) {
            auto action = std::move(actions_.begin()->second);
            actions_.erase(actions_.begin());
            action();
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) pads_.handle(event);
    }
    void present() override {}
    void wait_until(uint64_t) override {}

  private:
    host::RunControl& control_;
    host::Gamepads& pads_;
    std::multimap<uint64_t, std::function<void()>>& actions_;
};

class GamepadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = host_tests::temp_dir() / (std::string("formation_pad_") + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        pads_.clear();
        SDL_Quit();
        fs::remove_all(dir_);
    }

    VirtualPad& plug_in() { return *pads_.emplace_back(std::make_unique<VirtualPad>()); }
    void at(uint64_t tick, std::function<void()> action) {
        actions_.emplace(tick, std::move(action));
    }
    // Holds `button` of `pad` from `tick` for `hold` ticks.
    void press(VirtualPad& pad, uint64_t tick, SDL_GameControllerButton button, uint64_t hold) {
        at(tick, [&pad, button] { pad.button(button, true); });
        at(tick + hold, [&pad, button] { pad.button(button, false); });
    }

    // Runs the machine for `ticks`, recording; returns the recording's key events
    // ("TICK down KEY"), and leaves the machine as the run stopped it.
    Lines run(uint64_t ticks, const host::PadBindings& bindings = host::PadBindings::defaults()) {
        host::Options options;
        options.ticks = ticks;
        options.record_path = path("recording.txt");
        std::string error;
        std::optional<host::RunPlan> plan = host::plan_run(options, error);
        EXPECT_TRUE(plan) << error;
        host::RunControl control(*plan);
        host::RunOutputs outputs(options, control.tick_clock(), nullptr);
        EXPECT_TRUE(outputs.open(host::seed_for_start_count(pc::DEFAULT_START_COUNT), error))
            << error;
        control.record_to(outputs.recorder());
        PadsTo to(control, bindings);
        host::Gamepads& pads = to.pads;
        EXPECT_TRUE(pads.start());
        PadHost pad_host(control, pads, actions_);
        host::boot_and_run(pad_host, outputs.sink(), pc::DEFAULT_START_COUNT);
        EXPECT_TRUE(outputs.finish(control.tick(), error)) << error;

        Lines events;
        std::ifstream in(path("recording.txt"));
        for (std::string line; std::getline(in, line);) {
            if (line.find(" down ") != std::string::npos || line.find(" up ") != std::string::npos)
                events.push_back(line);
        }
        return events;
    }

    // The recording played by the headless runner: its dump at the stop.
    nlohmann::json replayed_dump() {
        host::Options options;
        options.headless = true;
        options.input_path = path("recording.txt");
        options.dump_path = path("replayed.json");
        game::load_game_variables();
        EXPECT_EQ(host::run_headless(options), 0);
        std::ifstream in(path("replayed.json"));
        return nlohmann::json::parse(in);
    }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    std::vector<std::unique_ptr<VirtualPad>> pads_;

  private:
    fs::path dir_;
    std::multimap<uint64_t, std::function<void()>> actions_;
};

// As the window runs them: SDL does not read the joysticks in its own waits (so that a connected
// controller does not make every wait poll each millisecond). A wait for events reads them
// itself: a button pressed before it ends it at once; with nothing pressed it lasts its time.
TEST_F(GamepadTest, AWaitForEventsReadsTheControllersItself) {
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    host::Options options;
    std::string error;
    std::optional<host::RunPlan> plan = host::plan_run(options, error);
    ASSERT_TRUE(plan) << error;
    host::RunControl control(*plan);
    PadsTo to(control);
    host::Gamepads& pads = to.pads;
    VirtualPad& pad = plug_in();
    ASSERT_TRUE(pads.start());
    SDL_Event event;
    while (pads.wait_event(event, 50)) pads.handle(event);  // the controller arrives
    ASSERT_EQ(pads.connected(), 1u);

    using Clock = std::chrono::steady_clock;
    const auto waited_ms = [](Clock::time_point since) {
        return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
    };
    Clock::time_point begin = Clock::now();
    EXPECT_FALSE(pads.wait_event(event, 60));
    EXPECT_GE(waited_ms(begin), 55.0);

    // A wait that only polled at its end would last the whole minute; on a busy machine the
    // press may still take a while to arrive, so the bound is half of it, not a frame.
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    begin = Clock::now();
    ASSERT_TRUE(pads.wait_event(event, 60000));
    EXPECT_EQ(event.type, SDL_CONTROLLERBUTTONDOWN);
    EXPECT_LT(waited_ms(begin), 30000.0);
}

TEST_F(GamepadTest, NamesAreSdlsOwn) {
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        EXPECT_EQ(host::pad_button_name(b),
                  SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b)));
    }
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
        EXPECT_EQ(host::pad_axis_name(a),
                  SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(a)));
    }
}

TEST_F(GamepadTest, AGamePlayedWithThePadAloneReplaysHeadless) {
    VirtualPad& pad = plug_in();
    press(pad, 100, SDL_CONTROLLER_BUTTON_Y, 10);             // Y: a colour monitor
    press(pad, 250, SDL_CONTROLLER_BUTTON_A, 10);             // past the title
    press(pad, 400, SDL_CONTROLLER_BUTTON_START, 10);         // past the intro
    press(pad, 690, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 5);  // level 1 chosen
    press(pad, 700, SDL_CONTROLLER_BUTTON_START, 10);         // and started
    // Along the top to the left edge, down past the formation, and fire.
    at(1300, [&pad] { pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768); });
    at(1950, [&pad] { pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -12000); });  // let go, not centred
    press(pad, 1951, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 449);
    at(2401, [&pad] { pad.button(SDL_CONTROLLER_BUTTON_A, true); });

    const Lines recording = run(2450);
    EXPECT_EQ(recording,
              (Lines{"100 down Y", "110 up Y", "250 down Space", "260 up Space", "400 down Enter",
                     "410 up Enter", "700 down 1", "710 up 1", "1300 down Left", "1950 up Left",
                     "1951 down Down", "2400 up Down", "2401 down Space"}));
    const nlohmann::json dump = host::machine_dump();
    const nlohmann::json& ship = dump["objects"][0];
    const nlohmann::json& missile = dump["objects"][1];
    EXPECT_EQ(dump["variables"]["colour_monitor"], 1);
    EXPECT_EQ(ship["column"], 0);
    EXPECT_GT(ship["row"], ROW_THAT_CAN_FIRE);
    EXPECT_EQ(missile["flags"], 1);  // flying
    EXPECT_LT(missile["row"], ship["row"]);

    // The recording holds the game: the headless runner plays it to the same state.
    EXPECT_EQ(replayed_dump(), dump);
}

// A digit at the menu starts a game at its level at once: the right shoulder only chooses the
// level (the host shows it), and start types that one digit, so level 5 needs no game at 1 to 4.
TEST_F(GamepadTest, TheRightShoulderChoosesTheLevelThatStartBegins) {
    VirtualPad& pad = plug_in();
    press(pad, 100, SDL_CONTROLLER_BUTTON_Y, 10);
    press(pad, 250, SDL_CONTROLLER_BUTTON_A, 10);
    press(pad, 400, SDL_CONTROLLER_BUTTON_START, 10);
    for (int step = 0; step < 5; ++step)
        press(pad, 600 + 20 * step, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 10);  // 1 to 5
    press(pad, 700, SDL_CONTROLLER_BUTTON_START, 10);
    const Lines recording = run(1300);
    EXPECT_EQ(recording, (Lines{"100 down Y", "110 up Y", "250 down Space", "260 up Space",
                                "400 down Enter", "410 up Enter", "700 down 5", "710 up 5"}));
    const nlohmann::json skill = host::machine_dump()["skill"];
    EXPECT_EQ(skill["ship_step_delay"], game::SKILL_TABLE[4].ship_step_delay);
    EXPECT_EQ(skill["bomb_drop_mask"], game::SKILL_TABLE[4].bomb_drop_mask);
    EXPECT_EQ(host::machine_dump()["objects"][0]["flags"], 1);  // the ship is in play
}

TEST_F(GamepadTest, UnpluggedWhileHeldLetsGoAtThatTickAndANewOneIsTaken) {
    VirtualPad& first = plug_in();
    at(50, [&first] {
        first.button(SDL_CONTROLLER_BUTTON_A, true);
        first.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    });
    at(80, [&first] { first.unplug(); });
    VirtualPad* second = nullptr;
    at(100, [this, &second] { second = &plug_in(); });
    at(120, [&second] { second->button(SDL_CONTROLLER_BUTTON_X, true); });
    EXPECT_EQ(run(150),
              (Lines{"50 down Down", "50 down Space", "80 up Down", "80 up Space", "120 down N"}));
}

TEST_F(GamepadTest, ARemovalToldWithoutTheReleasesStillLetsGo) {
    VirtualPad& pad = plug_in();
    press(pad, 50, SDL_CONTROLLER_BUTTON_Y, 100);
    at(70, [&pad] {
        SDL_Event removed{};
        removed.type = SDL_CONTROLLERDEVICEREMOVED;
        removed.cdevice.which = pad.id();
        SDL_PushEvent(&removed);
    });
    // Its later button events are no one's: the controller is closed.
    EXPECT_EQ(run(200), (Lines{"50 down Y", "70 up Y"}));
}

TEST_F(GamepadTest, TwoControllersHoldAKeyUntilBothLetGo) {
    VirtualPad& one = plug_in();
    VirtualPad& two = plug_in();
    press(one, 50, SDL_CONTROLLER_BUTTON_A, 20);
    press(two, 60, SDL_CONTROLLER_BUTTON_A, 40);
    press(one, 110, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 10);
    press(two, 115, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 10);
    EXPECT_EQ(run(150), (Lines{"50 down Space", "100 up Space", "110 down Left", "115 down Right",
                               "120 up Left", "125 up Right"}));
}

TEST_F(GamepadTest, BindingsChooseTheKeys) {
    host::PadBindings bindings = host::PadBindings::defaults();
    std::string error;
    ASSERT_TRUE(bindings.bind("x", "Space", error)) << error;
    ASSERT_TRUE(bindings.bind("a", "None", error)) << error;
    ASSERT_TRUE(bindings.bind("lefttrigger", "LevelStep", error)) << error;
    VirtualPad& pad = plug_in();
    press(pad, 50, SDL_CONTROLLER_BUTTON_X, 5);
    press(pad, 60, SDL_CONTROLLER_BUTTON_A, 5);
    // A virtual trigger's travel is the whole axis: at rest at its minimum.
    at(70, [&pad] { pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MAX); });
    at(75, [&pad] { pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN); });
    // The step chose level 1; start types it.
    press(pad, 80, SDL_CONTROLLER_BUTTON_START, 5);
    EXPECT_EQ(run(100, bindings), (Lines{"50 down Space", "55 up Space", "80 down 1", "85 up 1"}));
}

// SDL reads the mapping file that SDL_GAMECONTROLLERCONFIG_FILE names when its controller
// subsystem starts: a joystick it did not know becomes a controller.
TEST_F(GamepadTest, AMappingFileMakesAJoystickAController) {
    char guid[33];
    {
        VirtualPad plain(SDL_JOYSTICK_TYPE_UNKNOWN);
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(plain.device_index()), guid,
                                  sizeof guid);
        ASSERT_FALSE(SDL_IsGameController(plain.device_index()));
    }
    testing::internal::CaptureStderr();
    {
        // Without a mapping it does nothing, and the player is told why.
        host::RunControl control(host::RunPlan{});
        PadsTo to(control);
        host::Gamepads& pads = to.pads;
        ASSERT_TRUE(pads.start());
        for (SDL_Event event; SDL_PollEvent(&event);) pads.handle(event);
        const size_t before = pads.connected();  // none, unless the machine has real ones
        VirtualPad plain(SDL_JOYSTICK_TYPE_UNKNOWN);
        for (SDL_Event event; SDL_PollEvent(&event);) pads.handle(event);
        EXPECT_EQ(pads.connected(), before);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("formation: the joystick \"formation test pad\" is not a game controller"),
              std::string::npos)
        << said;

    SDL_Quit();
    std::ofstream(path("mappings.txt"))
        << guid << ",formation test pad,a:b2,b:b1,x:b0,y:b3,leftx:a0,lefty:a1,platform:Linux,\n";
    setenv("SDL_GAMECONTROLLERCONFIG_FILE", path("mappings.txt").c_str(), 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    unsetenv("SDL_GAMECONTROLLERCONFIG_FILE");
    pads_.push_back(std::make_unique<VirtualPad>(SDL_JOYSTICK_TYPE_UNKNOWN));
    VirtualPad& pad = *pads_.back();
    // Its button 2 is the controller's a.
    at(50, [&pad] { pad.button(static_cast<SDL_GameControllerButton>(2), true); });
    EXPECT_EQ(run(100), (Lines{"50 down Space"}));
}

}  // namespace
