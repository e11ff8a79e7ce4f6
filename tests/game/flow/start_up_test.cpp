#include "game/flow/start_up.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/assets/title_picture.hpp"
#include "game/game_fixture.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/machine.hpp"
#include "game/machine/pc_helpers.hpp"
#include "game/machine/tick.hpp"
#include "game/script_host.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

constexpr uint8_t kModeControlAfterMode5 = 0x2E;  // what the BIOS mode set leaves in 0x3D8

bool question_on_screen() {
    // Row 10, column 0: the 'A' of "Are you ...".
    const uint8_t* video = pc::video_memory();
    for (int bank = 0; bank < 2; ++bank) {
        for (int line = 0; line < 4; ++line) {
            const int offset = bank * 0x2000 + 10 * 320 + line * 80;
            if (video[offset] != 0 || video[offset + 1] != 0) return true;
        }
    }
    return false;
}

bool screen_shows_title() {
    return std::memcmp(pc::video_memory(), TITLE_PICTURE.data(), TITLE_PICTURE.size()) == 0;
}

bool screen_empty() {
    const uint8_t* video = pc::video_memory();
    return std::all_of(video, video + 16384, [](uint8_t b) { return b == 0; });
}

// Runs start_up until the host stops the machine at `halt_tick`.
void run_start_up(ScriptHost& host, uint64_t halt_tick) {
    host.halt_at(halt_tick);
    EXPECT_THROW(start_up(), pc::MachineHalt);
}

// A key typed while the BIOS still owns the machine, before the program starts.
void type_before_start(pc::PcKey key) {
    machine::enable_interrupts();
    pc::key_press(key);
    run_ticks(2);
    pc::key_release(key);
    run_ticks(2);
    machine::disable_interrupts();
}

using StartUpTest = GameTest;

TEST_F(StartUpTest, MachineIsTakenOverBeforeTheQuestion) {
    ScriptHost host;
    std::vector<uint64_t> tick_cycles;
    host.every_tick = [&](uint64_t) { tick_cycles.push_back(pc::now_cycles()); };
    const machine::Handler bios_timer = machine::get_vector(8);
    const machine::Handler bios_keyboard = machine::get_vector(9);
    run_start_up(host, pc::ticks() + 100);

    EXPECT_EQ(machine::get_vector(8), &tick_handler);
    EXPECT_EQ(machine::get_vector(9), &keyboard_handler);
    EXPECT_EQ(run_variables.previous_timer_vector, bios_timer);
    EXPECT_EQ(run_variables.previous_keyboard_vector, bios_keyboard);
    // The very first tick already comes at the new rate.
    ASSERT_GE(tick_cycles.size(), 50u);
    for (size_t i = 1; i < tick_cycles.size(); ++i) {
        EXPECT_EQ(tick_cycles[i] - tick_cycles[i - 1], TICK_DIVISOR) << i;
    }
    EXPECT_LT(tick_cycles[0], TICK_DIVISOR + 1);
    const pc::SpeakerState speaker = pc::speaker_state();
    EXPECT_EQ(speaker.count, 4);
    EXPECT_TRUE(speaker.gate);
    EXPECT_TRUE(speaker.data);
    EXPECT_EQ(run_variables.random_state,
              static_cast<uint16_t>(pc::DEFAULT_START_COUNT << 8 | pc::DEFAULT_START_COUNT >> 8));
    EXPECT_EQ(pc::bios_video_mode(), 5);
    EXPECT_TRUE(question_on_screen());
    EXPECT_EQ(pc::bios_cursor().row, 10);
    EXPECT_EQ(pc::bios_cursor().column, 39);
}

// The mode set takes several ticks; the BIOS works with interrupts enabled, so each of them is
// served by the game's tick handler, which counts every tick it serves in its chain countdown.
TEST_F(StartUpTest, EveryTickThatFallsDueDuringTheSetUpIsServed) {
    const uint64_t before = pc::ticks();
    set_up_machine();
    run_ticks(1);
    const uint64_t due = pc::ticks() - before;
    ASSERT_GE(due, 5u);
    const int served = static_cast<uint8_t>(0u - game_state.bios_chain_countdown);
    EXPECT_EQ(served, static_cast<int>(due));
}

TEST_F(StartUpTest, OnlyYOrNAnswersTheQuestion) {
    struct Case {
        const char* name;
        std::vector<ScriptHost::KeyEvent> events;  // ticks from the start
    };
    const Case kWrongAnswers[] = {
        {"Enter", {{50, keys::ENTER, true}, {55, keys::ENTER, false}}},
        {"Esc", {{50, keys::ESC, true}, {55, keys::ESC, false}}},
        {"Ctrl-C",
         {{40, keys::CTRL, true},
          {50, keys::letter('C'), true},
          {55, keys::letter('C'), false},
          {60, keys::CTRL, false}}},
        {"5", {{50, keys::digit(5), true}, {55, keys::digit(5), false}}},
        {"A", {{50, keys::letter('A'), true}, {55, keys::letter('A'), false}}},
    };
    for (const Case& c : kWrongAnswers) {
        SCOPED_TRACE(c.name);
        pc::power_on();
        load_game_variables();
        ScriptHost host;
        host.play(c.events);
        run_start_up(host, 300);
        EXPECT_EQ(run_variables.colour_monitor, 0);
        EXPECT_EQ(pc::bios_video_mode(), 5);
        EXPECT_EQ(pc::cga_mode_control(), kModeControlAfterMode5);  // no title picture yet
        EXPECT_TRUE(question_on_screen());
        EXPECT_TRUE(bios_buffer().empty());  // the key was read, and the question asked again
        EXPECT_EQ(pc::bios_cursor().row, 10);
        EXPECT_EQ(pc::bios_cursor().column, 39);
    }
}

TEST_F(StartUpTest, YAndNInEitherCaseFixTheMonitor) {
    struct Case {
        const char* name;
        std::vector<ScriptHost::KeyEvent> events;
        uint8_t colour;
        uint8_t bios_mode;
        uint8_t mode_control;  // while the title picture is shown
    };
    const Case kAnswers[] = {
        {"y", {{50, keys::letter('Y'), true}, {55, keys::letter('Y'), false}}, 1, 4, 0x0A},
        {"Y",
         {{40, keys::LEFT_SHIFT, true},
          {50, keys::letter('Y'), true},
          {55, keys::letter('Y'), false},
          {60, keys::LEFT_SHIFT, false}},
         1,
         4,
         0x0A},
        {"n", {{50, keys::letter('N'), true}, {55, keys::letter('N'), false}}, 0, 5, 0x0E},
        {"N",
         {{40, keys::LEFT_SHIFT, true},
          {50, keys::letter('N'), true},
          {55, keys::letter('N'), false},
          {60, keys::LEFT_SHIFT, false}},
         0,
         5,
         0x0E},
        {"Esc then y",
         {{30, keys::ESC, true},
          {35, keys::ESC, false},
          {50, keys::letter('Y'), true},
          {55, keys::letter('Y'), false}},
         1,
         4,
         0x0A},
    };
    for (const Case& c : kAnswers) {
        SCOPED_TRACE(c.name);
        pc::power_on();
        load_game_variables();
        ScriptHost host;
        host.play(c.events);
        run_start_up(host, 300);
        EXPECT_EQ(run_variables.colour_monitor, c.colour);
        EXPECT_EQ(pc::bios_video_mode(), c.bios_mode);
        EXPECT_EQ(pc::cga_mode_control(), c.mode_control);
        EXPECT_TRUE(screen_shows_title());
    }
}

TEST_F(StartUpTest, KeysTypedBeforeTheQuestionAreThrownAway) {
    // A 'y' already in the BIOS buffer must not answer the question.
    type_before_start(keys::letter('Y'));
    ASSERT_EQ(bios_buffer().size(), 1u);
    ScriptHost host;
    const uint64_t start = pc::ticks();
    host.tap(start + 60, keys::letter('N'), 20);
    run_start_up(host, start + 300);
    EXPECT_EQ(run_variables.colour_monitor, 0);
    EXPECT_EQ(pc::cga_mode_control(), 0x0E);
}

TEST_F(StartUpTest, TitlePictureInPaletteZeroOnColour) {
    ScriptHost host;
    host.tap(50, keys::letter('Y'), 20);
    run_start_up(host, 300);
    ASSERT_EQ(run_variables.colour_monitor, 1);
    // The mode set leaves palette 1 with intensity on a black background; the palette call
    // changes only the palette.
    EXPECT_EQ(pc::cga_colour_select(), 0x10);
}

TEST_F(StartUpTest, NoPaletteCallOnTheOtherMonitor) {
    ScriptHost host;
    host.tap(50, keys::letter('N'), 20);
    run_start_up(host, 300);
    ASSERT_EQ(run_variables.colour_monitor, 0);
    EXPECT_EQ(pc::cga_colour_select(), 0x30);
}

class TitlePictureTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        set_up_machine();
    }
    // Shows the picture, typing `early` before it is shown and `ending` at tick `end_tick`;
    // watches the screen at every tick before that.
    void show(uint64_t end_tick) {
        ScriptHost host;
        host.press(end_tick, keys::SPACE);
        host.every_tick = [&](uint64_t tick) {
            if (tick >= end_tick) return;
            shown_throughout &= screen_shows_title();
            mode_controls.push_back(pc::cga_mode_control());
        };
        show_title_picture();
        ended_at = pc::ticks();
    }
    bool shown_throughout = true;
    std::vector<uint8_t> mode_controls;
    uint64_t ended_at = 0;
};

TEST_F(TitlePictureTest, ShownUntilAKeyThenTheScreenIsEmpty) {
    struct Case {
        uint8_t colour;
        uint8_t bios_mode;
        uint8_t shown;  // 0x3D8 with the display enabled
    };
    constexpr Case kMonitors[] = {{1, 4, 0x0A}, {0, 5, 0x0E}};
    for (auto c : kMonitors) {
        SCOPED_TRACE(int(c.colour));
        SetUp();
        run_variables.colour_monitor = c.colour;
        machine::int10_set_mode(c.bios_mode);
        // Typed before the picture: thrown away, so the picture still waits for a new key.
        pc::key_press(keys::letter('A'));
        run_ticks(3);
        pc::key_release(keys::letter('A'));
        run_ticks(3);
        // Whatever was on the screen, the copy must replace it.
        for (uint16_t offset = 0; offset < 16384; ++offset) machine::video_write(offset, 0xFF);
        const uint64_t end_tick = pc::ticks() + 200;
        shown_throughout = true;
        mode_controls.clear();
        show(end_tick);

        EXPECT_TRUE(shown_throughout);
        ASSERT_FALSE(mode_controls.empty());
        for (uint8_t m : mode_controls) EXPECT_EQ(m, c.shown);
        EXPECT_GE(ended_at, end_tick);
        EXPECT_LE(ended_at, end_tick + 2);
        EXPECT_TRUE(screen_empty());
        EXPECT_EQ(pc::cga_mode_control(), c.shown);
        EXPECT_TRUE(bios_buffer().empty());  // the key that ended it is used up
    }
}

TEST_F(StartUpTest, RestartPutsTheBiosBackFirst) {
    const machine::Handler bios_timer = machine::get_vector(8);
    const machine::Handler bios_keyboard = machine::get_vector(9);
    set_up_machine();
    EXPECT_THROW(restart_machine(), pc::MachineRestart);
    EXPECT_EQ(machine::get_vector(8), bios_timer);
    EXPECT_EQ(machine::get_vector(9), bios_keyboard);
    const pc::SpeakerState speaker = pc::speaker_state();
    EXPECT_FALSE(speaker.gate);
    EXPECT_FALSE(speaker.data);
    // Channel 0 is back at the BIOS's 65,536 counts a tick.
    run_ticks(1);
    const uint64_t tick = pc::now_cycles();
    run_ticks(1);
    EXPECT_EQ(pc::now_cycles() - tick, 65536u);
}

}  // namespace

}  // namespace game
