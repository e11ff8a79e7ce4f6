#include "game/machine/tick.hpp"

#include <vector>

#include "../game_fixture.hpp"
#include "game/flow/start_up.hpp"
#include "game/machine/machine.hpp"
#include "game/state/game_state.hpp"
#include "pc/bios_timer.hpp"
#include "pc/pic.hpp"
#include "pc_helpers.hpp"

namespace game {

namespace {

// Wrappers around the two handlers, to number the game's ticks and see which go on to the BIOS.
int game_ticks = 0;
struct HandOff {
    int tick;
    bool still_in_service;  // the game sent no end-of-interrupt of its own before it
};
std::vector<HandOff> hand_offs;
machine::Handler bios_timer_handler = nullptr;

void numbered_tick_handler() {
    ++game_ticks;
    return tick_handler();
}
void watched_bios_timer_handler() {
    hand_offs.push_back({game_ticks, pc::pic::in_service(pc::pic::IRQ_TIMER)});
    return bios_timer_handler();
}

// The machine as start-up leaves it, with the wrappers in place. The mode set takes several tick
// periods, and the ticks that fall due meanwhile are served already: they are counted from the
// chain countdown, which every served tick lowers by one. Every later step is exactly one tick.
class TickTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        set_up_machine();
        game_ticks = static_cast<uint8_t>(0u - game_state.bios_chain_countdown);
        hand_offs.clear();
        machine::disable_interrupts();
        machine::set_vector(8, numbered_tick_handler);
        bios_timer_handler = run_variables.previous_timer_vector;
        run_variables.previous_timer_vector = watched_bios_timer_handler;
        machine::enable_interrupts();
        run_ticks(1);
    }
    // Steps the clock until the game has seen `count` ticks since start-up zeroed its state.
    static void run_until_game_tick(int count) {
        while (game_ticks < count) pc::advance_to_next_tick();
    }
};

TEST_F(TickTest, SevenTimersCountDownTogether) {
    const int start = game_ticks;
    machine::disable_interrupts();
    game_state.ship_timer = 10;
    game_state.formation_timer = 300;
    game_state.missile_timer = 1;
    game_state.bomb_timer = -5;
    game_state.bomb_drop_timer = 0;
    game_state.saucer_timer = 32767;
    game_state.note_timer = 7;  // no tune playing: it just counts
    machine::enable_interrupts();

    run_ticks(10);
    ASSERT_EQ(game_ticks - start, 10);
    EXPECT_EQ(game_state.ship_timer, 0);
    EXPECT_EQ(game_state.formation_timer, 290);
    EXPECT_EQ(game_state.missile_timer, -9);
    EXPECT_EQ(game_state.bomb_timer, -15);
    EXPECT_EQ(game_state.bomb_drop_timer, -10);
    EXPECT_EQ(game_state.saucer_timer, 32757);
    EXPECT_EQ(game_state.note_timer, -3);
}

TEST_F(TickTest, TimerSetToNExpiresAfterExactlyNTicks) {
    game_state.missile_timer = 37;
    run_ticks(36);
    EXPECT_EQ(game_state.missile_timer, 1);  // not yet expired
    run_ticks(1);
    EXPECT_EQ(game_state.missile_timer, 0);  // expired
}

TEST_F(TickTest, TimersWrapFromMostNegativeToMostPositive) {
    game_state.bomb_drop_timer = -32768;
    run_ticks(1);
    EXPECT_EQ(game_state.bomb_drop_timer, 32767);
}

TEST_F(TickTest, FirstHandOffOnThe256thTickThenEvery50th) {
    run_until_game_tick(256 + 3 * 50 + 10);
    ASSERT_EQ(hand_offs.size(), 4u);
    constexpr int kExpected[] = {256, 306, 356, 406};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(hand_offs[i].tick, kExpected[i]);
        EXPECT_TRUE(hand_offs[i].still_in_service) << hand_offs[i].tick;
    }
    EXPECT_EQ(game_state.bios_chain_countdown, 50 - 10);
}

TEST_F(TickTest, BiosTimeOfDayAdvancesOnlyOnHandOffs) {
    // Every tick is ended exactly once: by the game's end-of-interrupt, or by the BIOS on a
    // hand-off. A tick left in service would stop all further ticks.
    uint32_t time_of_day = pc::bios::time_of_day();
    for (int tick = game_ticks + 1; tick <= 520; ++tick) {
        pc::advance_to_next_tick();
        ASSERT_EQ(game_ticks, tick);
        ASSERT_FALSE(pc::pic::in_service(pc::pic::IRQ_TIMER)) << tick;
        const bool hand_off = tick >= 256 && (tick - 256) % 50 == 0;
        EXPECT_EQ(pc::bios::time_of_day() - time_of_day, hand_off ? 1u : 0u) << tick;
        time_of_day = pc::bios::time_of_day();
    }
}

TEST_F(TickTest, HandOffsRestartAfterANewGameZeroesTheCountdown) {
    run_until_game_tick(300);
    ASSERT_EQ(hand_offs.size(), 1u);
    zero_game_state();  // as new_game does, between two ticks
    const int zeroed_at = game_ticks;
    run_until_game_tick(zeroed_at + 256 + 50);
    ASSERT_EQ(hand_offs.size(), 3u);
    EXPECT_EQ(hand_offs[1].tick, zeroed_at + 256);
    EXPECT_EQ(hand_offs[2].tick, zeroed_at + 306);
}

TEST_F(TickTest, NoteTimerReachingZeroWithNoTuneChangesNothing) {
    SpeakerLog speaker;
    game_state.note_timer = 3;
    run_ticks(5);
    EXPECT_TRUE(speaker.changes.empty());
    EXPECT_EQ(game_state.note_timer, -2);
    EXPECT_EQ(pc::speaker_state().count, 4);
}

TEST_F(TickTest, TicksComeAt910HzAfterSetUp) {
    run_ticks(1);
    const uint64_t first = pc::now_cycles();
    run_ticks(100);
    EXPECT_EQ(pc::now_cycles() - first, 100u * TICK_DIVISOR);
}

}  // namespace

}  // namespace game
