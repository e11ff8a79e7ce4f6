#include "game/flow/flow.hpp"

#include "game/assets/tunes.hpp"
#include "game/display/geometry.hpp"
#include "game/display/score.hpp"
#include "game/display/text.hpp"
#include "game/flow/start_up.hpp"
#include "game/machine/keyboard.hpp"
#include "game/play/bombs.hpp"
#include "game/play/explosions.hpp"
#include "game/play/formation.hpp"
#include "game/play/missile.hpp"
#include "game/play/objects.hpp"
#include "game/play/saucer.hpp"
#include "game/play/ship.hpp"
#include "game/screens/controls.hpp"
#include "game/screens/game_over.hpp"
#include "game/screens/intro.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"

namespace game {

namespace {

constexpr int16_t END_GAME_WAIT_TICKS = 500;

}  // namespace

void attract_cycle() {
    for (;;) {
        set_colour_scheme(run_variables.game_counter);
        clear_screen();
        flush_keys();
        show_intro();
        clear_screen();
        show_controls_screen();
        if (skill_menu() == MENU_QUIT) restart_machine();
        clear_screen();
        new_game();
        add_score(0);
        show_high_score();
        play_loop();
    }
}

void new_game() {
    zero_game_state();
    missile_reset();
    saucer_reset();
    ship_reset();
    reset_bombs();
    for (uint16_t i = 0; i < run_variables.skill.ships_per_game; ++i) ship_add_reserve();
    ++run_variables.game_counter;
}

void play_loop() {
    for (;; machine::play_pass()) {
        if (game_state.toggled_controls & CTL_PAUSE) {
            pause_play();
            continue;
        }
        if (game_state.held_controls & CTL_END) return;
        if (game_state.play_hold == 0) {
            wave_setup();
            if (!ship_deploy()) {
                end_game();
                return;
            }
            saucer_appear();
            if (formation_march()) {
                invasion_sequence();
                end_game();
                return;
            }
        }
        missile_fire_check();
        ship_step();
        missile_step();
        bomb_step();
        saucer_step();
        explosions_step();
        poll_key();
        update_hold();
    }
}

void invasion_sequence() {
    // Mended fault: the first loss's ship-hit tune replaced the landing tune before the next tick,
    // so the landing was never heard. It now plays out first; nothing moves meanwhile.
    while (game_state.sound_playing != 0 && game_state.tune_start == TUNE_INVADERS_LANDED.notes) {
        machine::wait_for_interrupt();
    }
    do {
        ship_lost();
        while (ship().flags != 0) {
            ship_step();
            poll_key();
        }
    } while (ship_deploy());
}

void end_game() {
    game_state.ship_timer = END_GAME_WAIT_TICKS;
    // The tick lowers the timer one at a time, so this wait cannot step over 0.
    while (game_state.ship_timer != 0) machine::wait_for_interrupt();
    add_score(0);
    show_high_score();
    game_over_screen();
}

void pause_play() {
    // Each timer is saved and restored as one word while the ticks go on counting them down, so
    // every object resumes with the time it had left when the pause began.
    const int16_t saved[7] = {game_state.ship_timer,      game_state.formation_timer,
                              game_state.missile_timer,   game_state.bomb_timer,
                              game_state.bomb_drop_timer, game_state.saucer_timer,
                              game_state.note_timer};
    while (game_state.toggled_controls & CTL_PAUSE) poll_key();
    game_state.ship_timer = saved[0];
    game_state.formation_timer = saved[1];
    game_state.missile_timer = saved[2];
    game_state.bomb_timer = saved[3];
    game_state.bomb_drop_timer = saved[4];
    game_state.saucer_timer = saved[5];
    game_state.note_timer = saved[6];
}

void update_hold() {
    if (game_state.hold_countdown != 0) {
        if (--game_state.hold_countdown == 0) {
            game_state.hold_countdown = HOLD_PASSES;
            game_state.play_hold = 0;
        } else {
            game_state.play_hold = 1;
        }
        return;
    }
    if (game_state.play_hold != 0) {
        game_state.play_hold = (ship().flags & OBJ_DYING) | missile().flags |
                               game_state.bombs_in_flight | saucer().flags;
    }
}

void set_hold() {
    game_state.play_hold = 1;
}

}  // namespace game
