// The game flow as it runs: new games, the play loop's hold, the pause, the ways a game ends and
// the attract cycle's colours. The play loop and the attract cycle are driven through the PC with
// a scripted host, which also stops them at a chosen tick.
#include "game/flow/flow.hpp"

#include <algorithm>
#include <vector>

#include "game/assets/sprites.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/drawing.hpp"
#include "game/display/geometry.hpp"
#include "game/display/score.hpp"
#include "game/display/screen.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/pc_helpers.hpp"
#include "game/objects_helpers.hpp"
#include "game/play/explosions.hpp"
#include "game/play/formation.hpp"
#include "game/play/missile.hpp"
#include "game/play/objects.hpp"
#include "game/play/saucer.hpp"
#include "game/play/ship.hpp"
#include "game/script_host.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"
#include "pc/clock.hpp"

namespace game {

namespace {

int reserve_count() {
    return static_cast<int8_t>(ship().count);
}

// A missile in flight at (row, column), as a launch leaves it.
void launch_missile_at(unsigned row, unsigned column) {
    put_drawn(missile(), SPR_MISSILE, row, column);
}

bool quiet() {
    return (ship().flags & OBJ_DYING) == 0 && missile().flags == 0 &&
           game_state.bombs_in_flight == 0 && saucer().flags == 0;
}

bool game_over_shown() {
    return text_shows(3, 15, "GAME OVER", 2);
}

class FlowTest : public InstalledGameTest {
  protected:
    // What the attract cycle does when the menu starts a game.
    static void begin_game() {
        clear_screen();
        new_game();
        add_score(0);
        show_high_score();
    }

    // Runs the play loop until `stop_tick`; `entered(tick)` is told once, at the first tick at
    // which the game's first ship is in play.
    void play_until(uint64_t stop_tick, std::function<void(uint64_t)> entered,
                    std::function<void(uint64_t)> each_tick = nullptr) {
        bool seen = false;
        host.every_tick = [&, entered, each_tick](uint64_t tick) {
            if (!seen && ship().flags == OBJ_ACTIVE) {
                seen = true;
                if (entered) entered(tick);
            }
            if (each_tick) each_tick(tick);
        };
        host.halt_at(stop_tick);
        EXPECT_THROW(play_loop(), pc::MachineHalt);
    }
};

}  // namespace

TEST_F(FlowTest, NewGameZeroesTheStateAndShowsOneIconPerShipOfTheLevel) {
    struct Case {
        uint8_t level;
        int icons;
    };
    constexpr Case kCases[] = {{3, 3}, {5, 5}, {1, 3}, {4, 4}};
    for (auto c : kCases) {
        clear_screen();
        select_skill(c.level);
        run_variables.game_counter = 255;  // wraps
        game_state.score = 1234;
        game_state.play_hold = 1;
        game_state.hold_countdown = 77;
        game_state.held_controls = CTL_FIRE;
        game_state.toggled_controls = CTL_PAUSE | CTL_QUIET;
        game_state.ship_timer = 99;
        game_state.formation_timer = 99;
        game_state.invaders_left = 3;
        game_state.wave_number = 4;
        game_state.formation_delay = 100;
        ship().flags = OBJ_ACTIVE;
        ship().count = 2;
        missile().flags = OBJ_ACTIVE;
        saucer().flags = OBJ_ACTIVE;

        new_game();

        EXPECT_EQ(run_variables.game_counter, 0) << int(c.level);
        EXPECT_EQ(game_state.score, 0);
        EXPECT_EQ(game_state.play_hold, 0);
        EXPECT_EQ(game_state.hold_countdown, 0);
        EXPECT_EQ(game_state.held_controls, 0);
        EXPECT_EQ(game_state.toggled_controls, 0);
        EXPECT_EQ(game_state.ship_timer, 0);
        EXPECT_EQ(game_state.formation_timer, 0);
        EXPECT_EQ(game_state.invaders_left, 0);  // the first pass lays out wave 1
        EXPECT_EQ(game_state.wave_number, 0);
        EXPECT_EQ(ship().flags, 0);
        EXPECT_EQ(missile().flags, 0);
        EXPECT_EQ(saucer().flags, 0);
        EXPECT_EQ(reserve_count(), c.icons) << int(c.level);
        for (int k = 0; k < c.icons; ++k)
            EXPECT_TRUE(shows(SPR_SHIP, 0, 25 + 7 * k)) << int(c.level) << " icon " << k;
        EXPECT_TRUE(blank(0, 25 + 7 * c.icons, 16, 6)) << int(c.level);
    }
}

// The loop runs the march (step 3) in a pass exactly when play_hold is 0 as the pass begins.
TEST_F(FlowTest, AfterAnEntryTheHoldFreesTheNextPassAndThenEvery2000th) {
    // ship_deploy's entry, in pass 1: its own update_hold then frees pass 2.
    game_state.hold_countdown = 1;
    set_hold();
    update_hold();
    std::vector<int> free_passes;
    for (int pass = 2; pass <= 7000; ++pass) {
        if (game_state.play_hold == 0) free_passes.push_back(pass);
        update_hold();
    }
    EXPECT_EQ(free_passes, (std::vector<int>{2, 2002, 4002, 6002}));
}

TEST_F(FlowTest, WaitingForQuietHoldsWhileTheShipDiesOrAnythingElseMoves) {
    struct Case {
        const char* what;
        uint8_t ship_flags, missile_flags, bombs, saucer_flags;
        bool held;
    };
    constexpr Case kCases[] = {
        {"quiet, ship in play", OBJ_ACTIVE, 0, 0, 0, false},
        {"quiet, no ship", 0, 0, 0, 0, false},
        {"ship dying", OBJ_ACTIVE | OBJ_DYING, 0, 0, 0, true},
        {"missile flying", OBJ_ACTIVE, OBJ_ACTIVE, 0, 0, true},
        {"a bomb falling", 0, 0, 1, 0, true},
        {"saucer flying", OBJ_ACTIVE, 0, 0, OBJ_ACTIVE, true},
        {"saucer showing its value", OBJ_ACTIVE, 0, 0, OBJ_DYING, true},
    };
    for (auto c : kCases) {
        ship().flags = c.ship_flags;
        missile().flags = c.missile_flags;
        game_state.bombs_in_flight = c.bombs;
        saucer().flags = c.saucer_flags;

        game_state.hold_countdown = 0;
        set_hold();
        update_hold();
        EXPECT_EQ(game_state.play_hold != 0, c.held) << c.what;

        // Off stays off: the hold never turns itself on.
        game_state.play_hold = 0;
        update_hold();
        EXPECT_EQ(game_state.play_hold, 0) << c.what;

        // Waiting for the first shot ignores all of it until the shot.
        game_state.hold_countdown = 500;
        set_hold();
        update_hold();
        EXPECT_NE(game_state.play_hold, 0) << c.what;
        EXPECT_EQ(game_state.hold_countdown, 499) << c.what;
    }
}

TEST_F(FlowTest, TheMarchRunsInTheEntryPassThePassAfterAndOnceEvery2000Passes) {
    begin_game();
    struct Change {
        int march_counter;
        uint64_t tick;
    };
    std::vector<Change> changes;
    int last = game_state.march_counter;
    uint64_t entry_tick = 0;
    play_until(
        4000, [&](uint64_t tick) { entry_tick = tick; },
        [&](uint64_t tick) {
            if (game_state.march_counter != last) {
                last = game_state.march_counter;
                changes.push_back({last, tick});
            }
        });
    ASSERT_NE(entry_tick, 0u);
    EXPECT_EQ(game_state.wave_number, 1);
    EXPECT_EQ(reserve_count(), 2);  // 3 ships at level 3: one came down

    // The entry pass starts the first sweep (45), the pass after it moves one invader (44).
    ASSERT_GE(changes.size(), 4u);
    size_t i = 0;
    while (i < changes.size() && changes[i].march_counter != 44) ++i;
    ASSERT_LT(i + 3, changes.size());
    EXPECT_LE(changes[i].tick, entry_tick + 1);
    // Then one move per 2000 hold passes, each costing a pass and a key poll.
    const double pass_ticks =
        double(pc::clock::pass_cost_cycles + pc::clock::key_poll_cost_cycles) / 1310.0;
    const auto lo = static_cast<uint64_t>(2000 * pass_ticks);
    for (size_t k = i + 1; k < i + 4; ++k) {
        EXPECT_EQ(changes[k].march_counter, changes[k - 1].march_counter - 1);
        const uint64_t gap = changes[k].tick - changes[k - 1].tick;
        EXPECT_GE(gap, lo) << k;
        EXPECT_LE(gap, lo + 1) << k;
    }
}

TEST_F(FlowTest, TheFirstShotEndsTheEntryHoldAtOnceWhenNothingElseMoves) {
    begin_game();
    uint64_t shot_tick = 0;
    int counter_at_shot = 0;
    std::vector<int> counters;  // march_counter at each tick from the shot on
    play_until(
        3000,
        [&](uint64_t tick) {
            // Along the top band to the left edge, clear of the formation, then down far
            // enough to fire.
            host.press(tick + 1, keys::LEFT);
            host.release(tick + 1150, keys::LEFT);
            host.press(tick + 1160, keys::DOWN);
            host.release(tick + 1460, keys::DOWN);
            shot_tick = tick + 1500;
            host.tap(shot_tick, keys::SPACE);
            host.halt_at(shot_tick + 12);
        },
        [&](uint64_t tick) {
            if (shot_tick != 0 && tick == shot_tick) counter_at_shot = game_state.march_counter;
            if (shot_tick != 0 && tick > shot_tick) counters.push_back(game_state.march_counter);
        });
    ASSERT_NE(shot_tick, 0u);
    EXPECT_EQ(ship().column, 0);
    EXPECT_GE(ship().row, MISSILE_MIN_SHIP_ROW);
    EXPECT_EQ(ship().flags, OBJ_ACTIVE);
    EXPECT_EQ(missile().flags, OBJ_ACTIVE);  // fired, and still climbing
    EXPECT_EQ(game_state.hold_countdown, 0);
    EXPECT_EQ(game_state.play_hold, 0);  // the missile in flight does not bring the hold back
    // The entry descent now goes on at one invader a pass: about two a tick.
    ASSERT_FALSE(counters.empty());
    EXPECT_GE(counter_at_shot - counters.back(), 15);
}

// The hold stops the saucer's appearance countdown, not what is already under way: a flying
// saucer crosses on and an exploding invader runs through its sequence.
TEST_F(FlowTest, OnHoldExplosionsAndAFlyingSaucerGoOnButTheAppearanceCountdownStands) {
    for (bool saucer_flying : {false, true}) {
        SetUp();
        begin_game();
        wave_setup();
        GameObject& s = ship();
        s.flags = OBJ_ACTIVE;  // a ship in play: no entry in this pass
        s.frame = SPR_SHIP;
        place_object(s, at(150, 40));
        draw_sprite(s.frame, s.screen_offset);
        game_state.hold_countdown = 1500;  // waiting for the first shot, about 725 ticks
        set_hold();
        invader_hit(run_variables.object_table[SLOT_FIRST_INVADER]);

        GameObject& u = saucer();
        u.count = 0;
        u.timer = 5;  // ten calls of saucer_appear would launch it
        if (saucer_flying) {
            u.flags = OBJ_ACTIVE;
            u.heading = +1;
            u.frame = SPR_SAUCER_B;
            place_object(u, at(SAUCER_ROW, 0));
        }

        const uint64_t start = now_tick();
        play_until(start + 600, nullptr);

        ASSERT_NE(game_state.play_hold, 0) << saucer_flying;
        EXPECT_EQ(run_variables.object_table[SLOT_FIRST_INVADER].flags, 0) << saucer_flying;
        EXPECT_EQ(game_state.invaders_left, 44) << saucer_flying;
        EXPECT_EQ(u.timer, 5) << saucer_flying;
        EXPECT_EQ(u.count, 0) << saucer_flying;
        if (saucer_flying) {
            EXPECT_EQ(u.flags, OBJ_ACTIVE);
            EXPECT_GE(u.column, 14);  // a column every 40 ticks
        } else {
            EXPECT_EQ(u.flags, 0);
        }
    }
}

TEST_F(FlowTest, AfterAShipLossTheNextShipWaitsForTheMissile) {
    begin_game();
    uint64_t lost_tick = 0, dead_tick = 0, missile_gone_tick = 0, next_ship_tick = 0;
    int counter_at_loss = 0;
    bool march_moved = false;
    play_until(
        4000,
        [&](uint64_t tick) {
            host.at(tick + 10, [&] {
                // A missile low on the left edge climbs longer than the dying sequence lasts.
                launch_missile_at(186, 2);
                ship_lost();
                lost_tick = pc::ticks();
                counter_at_loss = game_state.march_counter;
            });
        },
        [&](uint64_t tick) {
            if (lost_tick == 0 || next_ship_tick != 0) return;
            if (dead_tick == 0 && ship().flags == 0) dead_tick = tick;
            if (missile_gone_tick == 0 && missile().flags == 0) missile_gone_tick = tick;
            if (reserve_count() == 1) next_ship_tick = tick;
            if (game_state.march_counter != counter_at_loss) march_moved = true;
        });
    ASSERT_NE(next_ship_tick, 0u);
    EXPECT_GE(dead_tick - lost_tick, 22u * 45 - 45);  // the dying sequence ran its course
    EXPECT_GT(missile_gone_tick, dead_tick);
    EXPECT_GE(next_ship_tick, missile_gone_tick);
    EXPECT_LE(next_ship_tick, missile_gone_tick + 1);
    EXPECT_FALSE(march_moved);  // nor did the formation move while it waited
}

TEST_F(FlowTest, AfterTheLastShipIsLostTheGameEndsOnlyOnceTheScreenIsQuiet) {
    begin_game();
    uint64_t lost_tick = 0, dead_tick = 0, missile_gone_tick = 0, game_over_tick = 0;
    bool came_down = false;
    host.every_tick = [&](uint64_t tick) {
        if (lost_tick == 0 && ship().flags == OBJ_ACTIVE) {
            lost_tick = tick + 10;
            host.at(lost_tick, [] {
                // The game's last ship: nothing left in reserve, and a missile that climbs on
                // well after the dying sequence has ended.
                ship().count = 0;
                launch_missile_at(186, 2);
                ship_lost();
            });
        }
        if (lost_tick == 0 || tick <= lost_tick) return;
        if (dead_tick == 0 && ship().flags == 0) dead_tick = tick;
        if (missile_gone_tick == 0 && missile().flags == 0) missile_gone_tick = tick;
        if (ship().flags == OBJ_ACTIVE) came_down = true;
        if (game_over_tick == 0 && game_over_shown()) game_over_tick = tick;
    };
    host.halt_at(20'000);
    play_loop();  // returns after the game-over screen
    ASSERT_NE(game_over_tick, 0u);
    EXPECT_FALSE(came_down);
    EXPECT_LT(dead_tick, missile_gone_tick);
    // None left is found at the first free pass after the missile is gone; then end_game's 500.
    EXPECT_GE(game_over_tick, missile_gone_tick + 500);
    EXPECT_LE(game_over_tick, missile_gone_tick + 501);
}

TEST_F(FlowTest, AfterTheLastExplosionOfAWaveTheNextWaveComesOnlyWhenQuiet) {
    begin_game();
    uint64_t hit_tick = 0, last_explosion_tick = 0, quiet_tick = 0, wave_tick = 0;
    uint64_t missile_gone_tick = 0;
    play_until(
        5000,
        [&](uint64_t tick) {
            host.at(tick + 10, [&] {
                // As after the first shot: the hold is off, and a missile is still climbing
                // from low on the screen when the wave's last invader has finished exploding.
                game_state.hold_countdown = 0;
                game_state.play_hold = 0;
                launch_missile_at(186, 2);
                game_state.invaders_left = 1;
                invader_hit(run_variables.object_table[SLOT_FIRST_INVADER]);
                hit_tick = pc::ticks();
            });
        },
        [&](uint64_t tick) {
            if (hit_tick == 0 || wave_tick != 0) return;
            if (last_explosion_tick == 0 && game_state.invaders_left == 0)
                last_explosion_tick = tick;
            if (missile_gone_tick == 0 && missile().flags == 0) missile_gone_tick = tick;
            if (last_explosion_tick != 0 && quiet_tick == 0 && quiet()) quiet_tick = tick;
            if (last_explosion_tick != 0 && quiet_tick != 0 && !quiet() &&
                game_state.wave_number == 1)
                quiet_tick = 0;  // something moved again before the wave came
            if (game_state.wave_number == 2) wave_tick = tick;
        });
    ASSERT_NE(wave_tick, 0u);
    ASSERT_NE(last_explosion_tick, 0u);
    EXPECT_LT(last_explosion_tick, missile_gone_tick);
    EXPECT_GE(wave_tick, missile_gone_tick);
    EXPECT_GE(wave_tick, quiet_tick);
    EXPECT_LE(wave_tick, quiet_tick + 1);
    EXPECT_EQ(game_state.invaders_left, 45);
}

TEST_F(FlowTest, KeysWaitingInTheBiosBufferAreTakenOnePerPass) {
    // Ten keys typed before the game, none of them a game key.
    for (int k = 0; k < 10; ++k) host.tap(now_tick() + 1 + 5 * k, keys::letter('A'));
    run_to_tick(now_tick() + 60);
    uint16_t waiting[16];
    ASSERT_EQ(pc::bios_key_buffer(waiting), 10);
    begin_game();
    std::vector<int> left;  // keys still waiting at each tick from the entry on
    play_until(
        3000, [&](uint64_t tick) { host.halt_at(tick + 12); },
        [&](uint64_t) {
            if (ship().flags == OBJ_ACTIVE) left.push_back(pc::bios_key_buffer(waiting));
        });
    ASSERT_GE(left.size(), 8u);
    // The entry holds up the first pass, so the keys are still there when the ship is in; from
    // there each pass (a pass and two key calls, 669 cycles: under two a tick) takes one.
    EXPECT_GE(left.front(), 8);
    for (size_t k = 1; k < left.size(); ++k) {
        EXPECT_LE(left[k - 1] - left[k], 2) << k;
        EXPECT_GE(left[k - 1] - left[k], left[k - 1] == 0 ? 0 : 1) << k;
    }
    EXPECT_EQ(left.back(), 0);
}

TEST_F(FlowTest, APauseOfAnyLengthGivesEveryTimerBackAsItWas) {
    constexpr uint64_t kLengths[] = {1, 300, 40'000};  // the last one longer than a wrap
    for (uint64_t length : kLengths) {
        run_to_tick(now_tick() + 10);  // the last tap's release is through
        const uint64_t start = now_tick() + 1;
        host.tap(start, keys::SCROLL_LOCK);
        run_to_tick(start + 1);
        ASSERT_NE(game_state.toggled_controls & CTL_PAUSE, 0) << length;
        host.tap(start + 1 + length, keys::SCROLL_LOCK);

        game_state.ship_timer = 29;
        game_state.formation_timer = 500;
        game_state.missile_timer = -3;
        game_state.bomb_timer = 14;
        game_state.bomb_drop_timer = 0;
        game_state.saucer_timer = 2;
        game_state.note_timer = 5;  // no tune plays, so reaching 0 does nothing
        pause_play();

        EXPECT_GE(now_tick(), start + 1 + length);
        EXPECT_LE(now_tick(), start + 2 + length);
        EXPECT_EQ(game_state.ship_timer, 29) << length;
        EXPECT_EQ(game_state.formation_timer, 500) << length;
        EXPECT_EQ(game_state.missile_timer, -3) << length;
        EXPECT_EQ(game_state.bomb_timer, 14) << length;
        EXPECT_EQ(game_state.bomb_drop_timer, 0) << length;
        EXPECT_EQ(game_state.saucer_timer, 2) << length;
        EXPECT_EQ(game_state.note_timer, 5) << length;
        EXPECT_EQ(game_state.toggled_controls & CTL_PAUSE, 0);
    }
}

TEST_F(FlowTest, EscDuringAPauseLeavesOnlyAtTheFirstPassAfterIt) {
    begin_game();
    uint64_t pause_tick = 0, resume_tick = 0;
    uint32_t generation = 0;
    bool changed = false;
    Position ship_at{};
    host.every_tick = [&](uint64_t tick) {
        if (pause_tick == 0 && ship().flags == OBJ_ACTIVE) {
            pause_tick = tick + 10;
            resume_tick = pause_tick + 400;
            host.tap(pause_tick, keys::SCROLL_LOCK);
            host.press(pause_tick + 100, keys::ESC);  // held through the rest of the pause
            host.tap(resume_tick, keys::SCROLL_LOCK);
        }
        if (pause_tick != 0 && tick == pause_tick + 2) {
            generation = pc::video_generation();
            ship_at = {ship().row, ship().column};
        }
        if (pause_tick != 0 && tick > pause_tick + 2 && tick < resume_tick) {
            if (pc::video_generation() != generation || ship().row != ship_at.row ||
                ship().column != ship_at.column)
                changed = true;
        }
    };
    host.halt_at(3000);
    play_loop();  // returns: the game was left
    ASSERT_NE(resume_tick, 0u);
    EXPECT_FALSE(changed);  // nothing drawn, nothing moved while paused
    EXPECT_GE(now_tick(), resume_tick);
    EXPECT_LE(now_tick(), resume_tick + 1);
}

TEST_F(FlowTest, EscLeavesAtOnceAndTheHighScoreStaysAsItWas) {
    begin_game();
    run_variables.high_score = 10;
    uint64_t esc_tick = 0;
    host.every_tick = [&](uint64_t tick) {
        if (esc_tick == 0 && ship().flags == OBJ_ACTIVE) {
            esc_tick = tick + 5;
            host.at(esc_tick, [] { game_state.score = 2000; });  // far above the high score
            host.press(esc_tick, keys::ESC);
        }
    };
    host.halt_at(3000);
    play_loop();
    ASSERT_NE(esc_tick, 0u);
    EXPECT_LE(now_tick(), esc_tick + 1);  // no 500-tick wait, no game-over screen
    EXPECT_EQ(run_variables.high_score, 10);
    EXPECT_EQ(game_state.score, 2000);  // kept for the controls screen
    EXPECT_FALSE(game_over_shown());
}

TEST_F(FlowTest, EndGameWaits500TicksThenRedrawsTheScoresAndShowsGameOver) {
    clear_screen();
    const uint64_t start = now_tick();
    uint64_t digits_tick = 0, game_over_tick = 0;
    host.every_tick = [&](uint64_t tick) {
        if (digits_tick == 0 && shows(DIGIT_SPRITES[0], 4, 0) && shows(DIGIT_SPRITES[0], 4, 64))
            digits_tick = tick;
        if (game_over_tick == 0 && game_over_shown()) game_over_tick = tick;
    };
    end_game();
    EXPECT_GE(digits_tick, start + 500);
    EXPECT_LE(digits_tick, start + 501);
    EXPECT_GE(game_over_tick, digits_tick);
    EXPECT_LE(game_over_tick, digits_tick + 1);
    EXPECT_TRUE(game_over_shown());
}

TEST_F(FlowTest, AnInvasionDestroysEachReserveShipAsItComesDownThenEndsTheGame) {
    constexpr uint64_t LANDING_TUNE_TICKS = 5 * (5 + 4 + 3 + 2);
    begin_game();
    uint64_t landing_tick = 0, last_dead_tick = 0, game_over_tick = 0;
    struct Change {
        int count;
        uint64_t tick;
    };
    std::vector<Change> counts;  // the reserve count, each time it changes after the landing
    bool active_after_landing = false, march_moved = false, missile_or_saucer = false;
    uint8_t invader_row = 0;
    uint8_t previous_flags = 0;
    host.every_tick = [&](uint64_t tick) {
        if (landing_tick == 0 && ship().flags == OBJ_ACTIVE) {
            landing_tick = tick + 10;
            host.at(landing_tick, [&] {
                // The end of a descending sweep that reached the landing row, with the hold
                // off as after the first shot: the next march call reports the landing.
                game_state.hold_countdown = 0;
                game_state.play_hold = 0;
                game_state.march_state |= MARCH_DESCEND;
                game_state.march_events = EVENT_LANDED;
                game_state.march_counter = 0;
                invader_row = run_variables.object_table[SLOT_FIRST_INVADER].row;
            });
        }
        if (landing_tick == 0 || tick <= landing_tick + 1) return;
        if (counts.empty() || counts.back().count != reserve_count())
            counts.push_back({reserve_count(), tick});
        // The ship in play stands until the landing tune has played out.
        if (ship().flags == OBJ_ACTIVE && tick > landing_tick + LANDING_TUNE_TICKS + 2)
            active_after_landing = true;
        // The landing call was the march's last: its counter stays at the sweep's end.
        if (game_state.march_counter != -1 ||
            run_variables.object_table[SLOT_FIRST_INVADER].row != invader_row)
            march_moved = true;
        if (missile().flags != 0 || saucer().flags != 0) missile_or_saucer = true;
        if (previous_flags != 0 && ship().flags == 0) last_dead_tick = tick;
        if (game_over_tick == 0 && game_over_shown()) game_over_tick = tick;
        previous_flags = ship().flags;
    };
    host.halt_at(20'000);
    play_loop();  // returns after the game-over screen
    ASSERT_NE(landing_tick, 0u);
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[0].count, 2);
    EXPECT_EQ(counts[1].count, 1);
    EXPECT_EQ(counts[2].count, 0);
    EXPECT_EQ(counts[3].count, -1);
    // Each ship comes down only after the one before has run its whole dying sequence
    // (22 steps of 45 ticks), and each entry takes 18 lines of 16 ticks.
    EXPECT_GE(counts[1].tick - landing_tick, 22u * 45 - 1);
    for (size_t k = 2; k < 4; ++k) {
        EXPECT_GE(counts[k].tick - counts[k - 1].tick, 22u * 45 + 18 * 16 - 1) << k;
        EXPECT_LE(counts[k].tick - counts[k - 1].tick, 22u * 45 + 18 * 16 + 46) << k;
    }
    EXPECT_FALSE(active_after_landing);  // each ship is lost the moment it has come down
    EXPECT_FALSE(march_moved);
    EXPECT_FALSE(missile_or_saucer);
    // end_game's wait, then the game-over screen.
    EXPECT_GE(game_over_tick, last_dead_tick + 500);
    EXPECT_LE(game_over_tick, last_dead_tick + 501);
    EXPECT_TRUE(game_over_shown());
}

TEST_F(FlowTest, TheLandingTuneIsHeardWholeBeforeTheShipIsLost) {
    begin_game();
    SpeakerLog speaker;
    uint64_t landing_tick = 0;
    host.every_tick = [&](uint64_t tick) {
        if (landing_tick != 0 || ship().flags != OBJ_ACTIVE) return;
        landing_tick = tick + 10;
        host.at(landing_tick, [&] {
            // As at the end of a descending sweep that reached the landing row.
            game_state.hold_countdown = 0;
            game_state.play_hold = 0;
            game_state.march_state |= MARCH_DESCEND;
            game_state.march_events = EVENT_LANDED;
            game_state.march_counter = 0;
        });
    };
    host.halt_at(5000);
    EXPECT_THROW(play_loop(), pc::MachineHalt);
    ASSERT_NE(landing_tick, 0u);

    // Channel 2 plays every note of every pass of the landing tune, then the ship-hit tune.
    std::vector<uint16_t> expected;
    uint64_t tune_ticks = 0;
    for (int pass = 0; pass < TUNE_INVADERS_LANDED.pass_count; ++pass) {
        for (const Note* note = TUNE_INVADERS_LANDED.notes; note->duration_ticks != 0; ++note) {
            expected.push_back(note->divisor);
            tune_ticks += note->duration_ticks;
        }
    }
    expected.push_back(SILENCE_DIVISOR);  // on the tick the last note ends
    expected.push_back(TUNE_SHIP_HIT.notes[0].divisor);
    const auto first = std::find_if(speaker.changes.begin(), speaker.changes.end(), [&](auto c) {
        return c.cycles >= (landing_tick - 1) * 1310 && c.count == expected[0];
    });
    ASSERT_NE(first, speaker.changes.end()) << "the landing tune never reached the speaker";
    ASSERT_GE(speaker.changes.end() - first, static_cast<long>(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(first[k].count, expected[k]) << k;
    EXPECT_EQ(first[expected.size() - 2].cycles - first->cycles, tune_ticks * 1310);
}

TEST_F(FlowTest, TheParityOfTheGameCounterPicksTheAttractColours) {
    machine::int10_set_mode(4);
    run_variables.colour_monitor = 1;
    struct Seen {
        uint8_t game_counter;
        uint8_t colour_select;
    };
    std::vector<Seen> menus;
    bool in_game = false;
    uint8_t counter_at_menu = 0;
    host.every_tick = [&](uint64_t tick) {
        if (!in_game && text_shows(5, 13, "Game Controls", 3)) {
            menus.push_back({run_variables.game_counter, pc::cga_colour_select()});
            if (menus.size() == 3) throw pc::MachineHalt{};
            counter_at_menu = run_variables.game_counter;
            host.tap(tick, keys::ENTER);
            in_game = true;
        } else if (in_game && run_variables.game_counter != counter_at_menu &&
                   ship().flags == OBJ_ACTIVE) {
            host.tap(tick, keys::ESC);
            in_game = false;
        }
    };
    EXPECT_THROW(attract_cycle(), pc::MachineHalt);
    ASSERT_EQ(menus.size(), 3u);
    // Palette bit 0x20, background in the low four bits, intensity off.
    EXPECT_EQ(menus[0].game_counter, 0);
    EXPECT_EQ(menus[0].colour_select, 0x20);  // black, palette 1
    EXPECT_EQ(menus[1].game_counter, 1);
    EXPECT_EQ(menus[1].colour_select, 0x01);  // blue, palette 0
    EXPECT_EQ(menus[2].game_counter, 2);
    EXPECT_EQ(menus[2].colour_select, 0x20);
}

TEST_F(FlowTest, ADemoGameWithoutANewHighScoreReturnsToTheAttractCycleInTheOtherColours) {
    machine::int10_set_mode(4);
    run_variables.colour_monitor = 1;
    run_variables.high_score = 100;
    std::copy_n("XYZ", 4, run_variables.initials_characters);
    std::vector<uint8_t> menu_colours;  // the colour select register at each controls screen
    bool in_game = false, demo = false, game_over = false;
    host.every_tick = [&](uint64_t tick) {
        if (!in_game && text_shows(5, 13, "Game Controls", 3)) {
            menu_colours.push_back(pc::cga_colour_select());
            if (menu_colours.size() == 2) throw pc::MachineHalt{};
            in_game = true;  // nobody presses a key: the menu times out into a demo game
        } else if (in_game && run_variables.game_counter == 1 && ship().flags == OBJ_ACTIVE) {
            demo = run_variables.demo_mode == 1;
            host.at(tick + 10, [] {
                ship().count = 0;  // its last ship
                ship_lost();
            });
            in_game = false;
        }
        game_over |= game_over_shown();
    };
    EXPECT_THROW(attract_cycle(), pc::MachineHalt);
    ASSERT_EQ(menu_colours.size(), 2u);
    EXPECT_TRUE(demo);
    EXPECT_TRUE(game_over);
    EXPECT_EQ(menu_colours[0], 0x20);  // before the game: black, palette 1
    EXPECT_EQ(menu_colours[1], 0x01);  // after one game: blue, palette 0
    EXPECT_EQ(run_variables.high_score, 100);
    EXPECT_STREQ(run_variables.initials_characters, "XYZ");
}

}  // namespace game
