// The controls screen as the BIOS teletype lays it out, and the skill menu as a player meets it:
// keys from the keyboard, the time-out in emulated time, and the games that follow.
#include "game/screens/controls.hpp"

#include <string>
#include <vector>

#include "game/assets/sprites.hpp"
#include "game/display/geometry.hpp"
#include "game/display/screen.hpp"
#include "game/flow/flow.hpp"
#include "game/play/objects.hpp"
#include "game/script_host.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"
#include "pc/clock.hpp"

namespace game {

namespace {

// 39 characters, one short of a 40-column line, so the teletype does not wrap after it and the
// line feeds that follow count from the underline's own row.
const std::string UNDERLINE = " " + std::string(38, '_');

// Compares field by field. A field added to SkillParameters has to be added here too, or two
// levels that differ only in it would pass as the same.
bool same_skill(const SkillParameters& a, const SkillParameters& b) {
    return a.ships_per_game == b.ships_per_game && a.ship_step_delay == b.ship_step_delay &&
           a.bomb_step_delay == b.bomb_step_delay && a.bomb_drop_mask == b.bomb_drop_mask &&
           a.missile_step_delay == b.missile_step_delay &&
           a.formation_min_delay == b.formation_min_delay;
}

// One look of the menu that finds nothing: a key poll and a 20-step empty loop.
constexpr uint64_t MENU_POLL_CYCLES =
    pc::clock::key_poll_cost_cycles + 20 * pc::clock::empty_iteration_cost_cycles;
// The menu gives up after 65,536 looks. At about 7.5 seconds in all, one look takes some 137
// cycles of the 1.19 MHz timer clock.
constexpr uint64_t MENU_TIMEOUT_CYCLES = 65'536 * MENU_POLL_CYCLES;

// Ctrl goes down one tick before C and is let go three ticks after C is tapped, so the keyboard
// handler meets C with Ctrl already held.
void type_ctrl_c(ScriptHost& host, uint64_t tick) {
    host.press(tick, keys::CTRL);
    host.tap(tick + 1, keys::letter('C'));
    host.release(tick + 4, keys::CTRL);
}

class ControlsTest : public InstalledGameTest {};

}  // namespace

// The text is one string, cut into pieces here only for reading. The first heading is exactly 40
// characters long (10 + 20 + 10), so the teletype wraps by itself and the underline follows
// without a line break of its own.
TEST_F(ControlsTest, TheRecordHoldsThePiecesInOrder) {
    const std::string pieces[] = {
        "your score                    high score" + UNDERLINE + "\r\n\n",
        "             Game Controls\r\n",
        UNDERLINE + "\r\n\n",
        "   ENTER             - GAME START\r\n",
        "   1,2,3,4,5         - NEW SKILL START\r\n",
        "   CURSOR UP/DOWN    - SHIP UP/DOWN \r\n",
        "   CURSOR LEFT/RIGHT - SHIP LEFT/RIGHT \r\n",
        "   SPACE             - FIRE MISSILE\r\n",
        "   SCROLL LOCK       - PAUSE/CONTINUE\r\n",
        "   Q                 - QUIET CONTROL\r\n",
        "   ESC               - GAME END\r\n",
        UNDERLINE + "\r\n\n",
        "Press 1 - 5 to select a new skill level,\r\n",
        " (1 = expert, 3 = average, 5 = novice)\r\n",
        "                - OR -\r\n",
        "Press ENTER to start at present level.\r\n",
        UNDERLINE,
    };
    std::string expected;
    for (const auto& piece : pieces) expected += piece;
    // The record is read up to its terminating zero, so this also checks that nothing follows the
    // last underline.
    EXPECT_EQ(std::string(controls_record.characters), expected);
    EXPECT_EQ(controls_record.colour, 3);
    EXPECT_EQ(controls_record.row, 2);
    EXPECT_EQ(controls_record.column, 0);
}

TEST_F(ControlsTest, TheTextLandsOnTheRowsAndColumnsOfTheScreenTable) {
    print_text(controls_record);
    struct Line {
        unsigned row, column;
        std::string text;
    };
    const Line kLines[] = {
        {2, 0, "your score"},
        {2, 10, std::string(20, ' ')},
        {2, 30, "high score"},
        {3, 0, UNDERLINE},
        {5, 0, std::string(13, ' ') + "Game Controls"},
        {6, 0, UNDERLINE},
        {8, 3, "ENTER"},
        {9, 3, "1,2,3,4,5"},
        {10, 3, "CURSOR UP/DOWN"},
        {11, 3, "CURSOR LEFT/RIGHT"},
        {12, 3, "SPACE"},
        {13, 3, "SCROLL LOCK"},
        {14, 3, "Q"},
        {15, 3, "ESC"},
        {8, 21, "- GAME START"},
        {9, 21, "- NEW SKILL START"},
        {10, 21, "- SHIP UP/DOWN "},
        {11, 21, "- SHIP LEFT/RIGHT "},
        {12, 21, "- FIRE MISSILE"},
        {13, 21, "- PAUSE/CONTINUE"},
        {14, 21, "- QUIET CONTROL"},
        {15, 21, "- GAME END"},
        {16, 0, UNDERLINE},
        {18, 0, "Press 1 - 5 to select a new skill level,"},
        {20, 0, " (1 = expert, 3 = average, 5 = novice)"},
        {21, 0, std::string(16, ' ') + "- OR -"},
        {22, 0, "Press ENTER to start at present level."},
        {23, 0, UNDERLINE},
    };
    for (const auto& line : kLines)
        EXPECT_TRUE(text_shows(line.row, line.column, line.text, 3))
            << "row " << line.row << " column " << line.column << ": " << line.text;
    // Key lines: nothing between the key name and the dash.
    for (unsigned row = 8; row <= 15; ++row) EXPECT_TRUE(text_shows(row, 20, " -", 3)) << row;
    // Rows the text does not reach, the wrap of the 40-character line 18 included.
    for (unsigned row : {0u, 1u, 4u, 7u, 17u, 19u, 24u})
        EXPECT_TRUE(blank(row * 8, 0, 8, 80)) << "row " << row;
    // Underlines are a space and 38 underscores: column 39 stays empty.
    for (unsigned row : {3u, 6u, 16u, 23u}) EXPECT_TRUE(blank(row * 8, 78, 8, 2)) << row;
    // The last underline has no line break, so the cursor rests just behind its 39 characters. A
    // line feed here on row 23 would be the last one possible without scrolling the screen.
    EXPECT_EQ(pc::bios_cursor().row, 23);
    EXPECT_EQ(pc::bios_cursor().column, 39);
}

TEST_F(ControlsTest, TheNumbersStandAboveTheLabelsAndTheInitialsBesideTheHighScore) {
    struct Case {
        ScoreUnits score, high;
        const char* initials;
        std::vector<int> score_digits, high_digits;
    };
    // Scores are kept in units of 5 points: 41 shows as 205 and 2000 as 10000. A score of zero
    // still shows one digit.
    const Case kCases[] = {
        {0, 0, "   ", {0}, {0}},  // before the first game
        {41, 2000, "ABC", {2, 0, 5}, {1, 0, 0, 0, 0}},
    };
    for (const auto& c : kCases) {
        clear_screen();
        game_state.score = c.score;
        run_variables.high_score = c.high;
        // Four characters are copied: the three initials and the terminating zero.
        std::copy(c.initials, c.initials + 4, run_variables.initials_characters);
        show_controls_screen();
        for (size_t k = 0; k < c.score_digits.size(); ++k)
            EXPECT_TRUE(shows(DIGIT_SPRITES[c.score_digits[k]], 4, 2 * k)) << c.score << " " << k;
        EXPECT_TRUE(blank(4, 2 * c.score_digits.size(), 12, 2)) << c.score;
        for (size_t k = 0; k < c.high_digits.size(); ++k)
            EXPECT_TRUE(shows(DIGIT_SPRITES[c.high_digits[k]], 4, 64 + 2 * k))
                << c.high << " " << k;
        EXPECT_TRUE(blank(4, 64 + 2 * c.high_digits.size(), 6, 2)) << c.high;
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(cell_shows(10, 74 + 2 * k, c.initials[k], 3)) << c.initials << " " << k;
        // The digits' last line is the labels' first (scan line 16), and the initials reach
        // down to scan line 17; clear of both, the label stays whole.
        EXPECT_TRUE(text_shows(2, 5, "score", 3));
        EXPECT_EQ(game_state.score, c.score);  // add_score(0) only redraws
    }
}

// Each case starts from level 5 and a set demo_mode, so the result shows what the key itself did:
// a digit replaces the level, while Enter and Ctrl-C leave 5 in force. demo_mode is cleared in
// each case, quitting included.
TEST_F(ControlsTest, OneToFiveChooseTheLevelEnterKeepsItCtrlCQuits) {
    struct Case {
        const char* what;
        pc::PcKey key;
        MenuResult result;
        int level;  // row in force afterwards
    };
    const Case kCases[] = {
        {"1", keys::digit(1), MENU_START, 1}, {"2", keys::digit(2), MENU_START, 2},
        {"3", keys::digit(3), MENU_START, 3}, {"4", keys::digit(4), MENU_START, 4},
        {"5", keys::digit(5), MENU_START, 5}, {"Enter", keys::ENTER, MENU_START, 5},
        {"Ctrl-C", keys::CTRL, MENU_QUIT, 5},
    };
    for (const auto& c : kCases) {
        select_skill(5);              // a level chosen earlier
        run_variables.demo_mode = 1;  // after a demo game
        // The key arrives while the menu is already polling, not before it is entered.
        const uint64_t key_tick = now_tick() + 20;
        if (c.result == MENU_QUIT) {
            type_ctrl_c(host, key_tick);
        } else {
            host.tap(key_tick, c.key);
        }
        const MenuResult result = skill_menu();
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(run_variables.demo_mode, 0) << c.what;
        // The table counts from 0, so level 3 is row 2.
        EXPECT_TRUE(same_skill(run_variables.skill, SKILL_TABLE[c.level - 1])) << c.what;
        EXPECT_LE(now_tick(), key_tick + 2) << c.what;  // at once
        // Lets the script deliver what it still has queued, such as letting go of Ctrl four ticks
        // after key_tick, before another case begins.
        run_to_tick(now_tick() + 10);                   // the releases
    }
}

TEST_F(ControlsTest, EnterBeforeAnyDigitStartsAtLevelThree) {
    host.tap(5, keys::ENTER);
    EXPECT_EQ(skill_menu(), MENU_START);
    EXPECT_TRUE(same_skill(run_variables.skill, SKILL_TABLE[2]));
    EXPECT_EQ(run_variables.demo_mode, 0);
}

// Nothing is typed, so the wait runs its full length and the cycle count must match exactly, not
// just roughly. The check in seconds then ties that count to real time, and the level in force
// stays as it was.
TEST_F(ControlsTest, WithNoKeyADemoGameStartsAfter65536PollsAbout7Point5Seconds) {
    const uint64_t start = pc::now_cycles();
    EXPECT_EQ(skill_menu(), MENU_START);
    const uint64_t elapsed = pc::now_cycles() - start;
    EXPECT_EQ(elapsed, MENU_TIMEOUT_CYCLES);  // interrupts cost nothing
    EXPECT_NEAR(double(elapsed) / pc::PIT_INPUT_HZ, 7.5, 0.1);
    EXPECT_EQ(run_variables.demo_mode, 1);
    EXPECT_TRUE(same_skill(run_variables.skill, SKILL_TABLE[2]));  // the level in force
}

// The wait is measured twice: from the start, to show that it outlasted a single time-out, and
// from the key, to show that a complete new time-out followed it.
TEST_F(ControlsTest, AnyOtherKeyRestartsTheWholeWait) {
    struct Case {
        const char* what;
        pc::PcKey key;
    };
    const Case kCases[] = {
        {"0", keys::digit(0)},    {"6", keys::digit(6)},          {"Esc", keys::ESC},
        {"Space", keys::SPACE},   {"Left", keys::LEFT},           {"Up", keys::UP},
        {"a", keys::letter('A')}, {"Backspace", keys::BACKSPACE},
    };
    for (const auto& c : kCases) {
        select_skill(2);
        const uint64_t start = pc::now_cycles();
        uint64_t key_cycles = 0;
        // Late in the wait: near the end of a time-out that never restarted.
        const uint64_t key_tick = now_tick() + 6000;
        // Runs at the tick of the key press, so key_cycles holds the moment from which the second
        // wait is measured.
        host.at(key_tick, [&key_cycles] { key_cycles = pc::now_cycles(); });
        host.tap(key_tick, c.key);
        // Starts at -1, a value demo_mode does not take here, so the check below also fails if the
        // callback has not run.
        int demo_during_second_wait = -1;
        host.at(key_tick + 100, [&] { demo_during_second_wait = run_variables.demo_mode; });
        // Set before the menu is entered, so the 0 seen during the second wait can come only from
        // the menu clearing it.
        run_variables.demo_mode = 1;  // after a demo game
        EXPECT_EQ(skill_menu(), MENU_START) << c.what;
        const uint64_t end = pc::now_cycles();
        ASSERT_NE(key_cycles, 0u) << c.what;
        // A tick lasts about 1310 cycles, so 6000 ticks are some 6.6 of the 7.5 seconds. One tick
        // is taken off because the start may fall just before the next tick, which makes the first
        // of the 6000 a short one.
        EXPECT_GT(end - start, MENU_TIMEOUT_CYCLES + 6000 * 1310 - 1310) << c.what;
        // The full time-out again, counted from the poll that took the key.
        EXPECT_GE(end - key_cycles, MENU_TIMEOUT_CYCLES) << c.what;
        // The margin of three looks covers the one under way when the key arrives and the one that
        // takes it.
        EXPECT_LE(end - key_cycles, MENU_TIMEOUT_CYCLES + 3 * MENU_POLL_CYCLES) << c.what;
        EXPECT_EQ(demo_during_second_wait, 0) << c.what;
        // Set again by the time-out that ended the second wait.
        EXPECT_EQ(run_variables.demo_mode, 1) << c.what;
        EXPECT_TRUE(same_skill(run_variables.skill, SKILL_TABLE[1])) << c.what;
        run_to_tick(now_tick() + 10);
    }
}

// The key is pressed and let go before skill_menu is called, so the menu can find it only in the
// BIOS buffer.
TEST_F(ControlsTest, AKeyLeftInTheBufferIsActedOnAtTheFirstPoll) {
    pc::key_press(keys::digit(2));
    // Ticks must pass here for the keyboard interrupt to store the key.
    run_to_tick(now_tick() + 2);
    pc::key_release(keys::digit(2));
    uint16_t waiting[4];
    ASSERT_EQ(pc::bios_key_buffer(waiting), 1);
    const uint64_t start = pc::now_cycles();
    EXPECT_EQ(skill_menu(), MENU_START);
    // Less than the cost of going through the empty loop after each look: the key is found without
    // waiting.
    EXPECT_LE(pc::now_cycles() - start, 2 * pc::clock::key_poll_cost_cycles);
    EXPECT_TRUE(same_skill(run_variables.skill, SKILL_TABLE[1]));
}

// The heading on the screen tells the script that the menu is up. It stays there for many ticks,
// so typed keeps the keys from being sent again on each of them. The restart reaches the test as
// an exception out of attract_cycle.
TEST_F(ControlsTest, CtrlCAtTheMenuRestartsTheMachine) {
    bool typed = false;
    host.every_tick = [&](uint64_t tick) {
        if (!typed && text_shows(5, 13, "Game Controls", 3)) {
            typed = true;
            type_ctrl_c(host, tick);
        }
    };
    EXPECT_THROW(attract_cycle(), pc::MachineRestart);
}

// A session: Enter, then 4, then the time-out's demo game, then Enter again. Each game is left
// with Esc once its first ship is in play.
TEST_F(ControlsTest, TheLevelChosenStaysForEveryLaterGameDemoGamesIncluded) {
    // What is noted of a game once its first ship is in play. That ship has left the reserve, so
    // the reserve is one less than ships_per_game.
    struct Game {
        int reserve_after_entry;
        uint8_t demo_mode;
        uint16_t ships_per_game;
    };
    std::vector<Game> games;
    // One entry for each visit to the menu. Scan code 0 stands for pressing nothing, which lets
    // the time-out start the demo game.
    const std::vector<pc::PcKey> menu_keys = {keys::ENTER, keys::digit(4), {0, false}, keys::ENTER};
    bool in_game = false;
    uint8_t counter_at_menu = 0;
    // Two states take turns on the ticks: waiting for the menu, then waiting for the first ship of
    // the game that follows.
    host.every_tick = [&](uint64_t tick) {
        if (!in_game && text_shows(5, 13, "Game Controls", 3)) {
            // The number of finished games is also the index of the next key, so each game must be
            // recorded before the menu returns.
            const size_t menu = games.size();
            // The fifth visit finds no key left; the exception is the way out of attract_cycle.
            if (menu == menu_keys.size()) throw pc::MachineHalt{};
            if (menu_keys[menu].scan != 0) host.tap(tick, menu_keys[menu]);
            // Kept so that an active ship counts only once game_counter has changed, that is, once
            // a new game has begun.
            counter_at_menu = run_variables.game_counter;
            // Set while the menu is still showing, so the key is sent once for each visit and not
            // on every tick.
            in_game = true;
        } else if (in_game && run_variables.game_counter != counter_at_menu &&
                   ship().flags == OBJ_ACTIVE) {
            // Recorded before Esc is sent, while the values still belong to this game. The reserve
            // is read as signed because it drops to -1 when no ship is left.
            games.push_back({static_cast<int8_t>(ship().count), run_variables.demo_mode,
                             run_variables.skill.ships_per_game});
            host.tap(tick, keys::ESC);
            in_game = false;
        }
    };
    EXPECT_THROW(attract_cycle(), pc::MachineHalt);
    // The checks below index four games, so a shorter session has to stop here.
    ASSERT_EQ(games.size(), 4u);
    EXPECT_EQ(games[0].reserve_after_entry, 2);  // level 3: three ships
    EXPECT_EQ(games[0].demo_mode, 0);
    EXPECT_EQ(games[1].reserve_after_entry, 3);  // level 4: four ships
    EXPECT_EQ(games[1].demo_mode, 0);
    // The time-out's game keeps level 4 as well; only demo_mode tells it from a played one.
    EXPECT_EQ(games[2].reserve_after_entry, 3);
    EXPECT_EQ(games[2].demo_mode, 1);
    // Enter after the demo game keeps level 4 and does not fall back to level 3, the one in force
    // at the start.
    EXPECT_EQ(games[3].reserve_after_entry, 3);
    EXPECT_EQ(games[3].demo_mode, 0);
    EXPECT_TRUE(same_skill(run_variables.skill, SKILL_TABLE[3]));
}

}  // namespace game
