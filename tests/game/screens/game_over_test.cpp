// The end of a game as the player meets it: who gets a new high score, the blinks and waits in
// emulated time, the initials typed on the keyboard or by the program, and where they land.
#include "game/screens/game_over.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "game/display/geometry.hpp"
#include "game/display/score.hpp"
#include "game/display/screen.hpp"
#include "game/machine/keyboard.hpp"
#include "game/script_host.hpp"
#include "game/state/game_state.hpp"
#include "pc/clock.hpp"

namespace game {

namespace {

// The three initials' cells: scan lines 10..17, byte columns 74..79, two columns each.
bool initial_shows(int position, char character) {
    return cell_shows(10, 74 + 2 * position, character, 3);
}

bool initials_show(const char* three) {
    for (int k = 0; k < 3; ++k)
        if (!initial_shows(k, three[k])) return false;
    return true;
}

bool new_high_score_shown() {
    return text_shows(3, 0, "NEW HIGH SCORE!!!", 3);
}
bool game_over_shown() {
    return text_shows(3, 15, "GAME OVER", 2);
}

int keys_waiting() {
    uint16_t waiting[16];
    return pc::bios_key_buffer(waiting);
}

// 65,536 iterations of an empty loop, in ticks.
const double DEMO_DELAY_TICKS = 65'536.0 * pc::clock::empty_iteration_cost_cycles / 1310.0;
constexpr uint64_t INITIAL_TUNE_TICKS = 2 * (50 + 25 + 10 + 5 + 2);  // TUNE_INITIAL_TYPED

class GameOverTest : public InstalledGameTest {
  protected:
    // The player types with Caps Lock on: capitals, as the initials are meant.
    void SetUp() override {
        InstalledGameTest::SetUp();
        host.tap(1, keys::CAPS_LOCK);
        run_to_tick(5);
    }

    // The last picture of play is gone from these tests' screens; the previous holder's
    // initials are XYZ.
    void end_of_game(ScoreUnits score, ScoreUnits high) {
        clear_screen();
        flush_keys();
        std::copy_n("XYZ", 4, run_variables.initials_characters);
        game_state.score = score;
        run_variables.high_score = high;
        game_state.toggled_controls = 0;
        run_variables.demo_mode = 0;
    }
    void type(uint64_t tick, const std::vector<pc::PcKey>& keys) {
        for (size_t k = 0; k < keys.size(); ++k) host.tap(tick + 10 * k, keys[k]);
    }
};

}  // namespace

TEST_F(GameOverTest, OnlyAScoreAboveTheHighScoreIsANewHighScore) {
    struct Case {
        ScoreUnits score, high;
        bool new_high;
    };
    constexpr Case kCases[] = {
        {0, 0, false},  // the first game of a run
        {100, 100, false},       {101, 100, true}, {1, 0, true},
        {0x8000, 0x7FFF, true},  // unsigned
        {0x7FFF, 0x8000, false},
    };
    for (auto c : kCases) {
        end_of_game(c.score, c.high);
        run_variables.demo_mode = 1;              // no keys to wait for
        game_state.toggled_controls = CTL_QUIET;  // no tunes to wait for
        game_over_screen();
        EXPECT_EQ(run_variables.high_score, c.new_high ? c.score : c.high)
            << c.score << " " << c.high;
        EXPECT_EQ(new_high_score_shown(), c.new_high) << c.score << " " << c.high;
        EXPECT_EQ(game_over_shown(), !c.new_high) << c.score << " " << c.high;
        EXPECT_EQ(std::string(run_variables.initials_characters), c.new_high ? "QVZ" : "XYZ");
        if (c.new_high) {
            EXPECT_TRUE(text_shows(4, 0, "CONGRATULATIONS!!!", 3));
            EXPECT_TRUE(text_shows(5, 0, "Enter your initials...", 3));
            EXPECT_TRUE(text_shows(6, 0, "Then press the ENTER key.", 3));
        }
    }
}

TEST_F(GameOverTest, AScorePushedPastItsTopStillBeatsALowerHighScore) {
    end_of_game(65530, 65000);
    add_score(180);
    run_variables.demo_mode = 1;
    game_state.toggled_controls = CTL_QUIET;
    game_over_screen();
    EXPECT_EQ(run_variables.high_score, 65535);
    EXPECT_TRUE(new_high_score_shown());

    end_of_game(65535, 65535);  // the top against the top: no new high score
    add_score(15);
    game_state.toggled_controls = CTL_QUIET;
    run_variables.demo_mode = 1;
    game_over_screen();
    EXPECT_EQ(run_variables.high_score, 65535);
    EXPECT_TRUE(game_over_shown());
}

TEST_F(GameOverTest, GameOverBlinksThreePhasesOfTheTuneAndStays4100TicksAfterTheThird) {
    end_of_game(5, 5);
    struct Change {
        bool shown;
        uint64_t tick;
    };
    std::vector<Change> changes;
    host.every_tick = [&](uint64_t tick) {
        if (changes.empty() || changes.back().shown != game_over_shown())
            changes.push_back({game_over_shown(), tick});
    };
    const uint64_t start = now_tick();
    game_over_screen();
    const uint64_t end = now_tick();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_TRUE(changes[0].shown);
    EXPECT_LE(changes[0].tick, start + 1);
    EXPECT_FALSE(changes[1].shown);
    EXPECT_TRUE(changes[2].shown);
    for (size_t k = 1; k < 3; ++k) {  // a phase is one play of the tune, 240 ticks
        EXPECT_GE(changes[k].tick - changes[k - 1].tick, 240u) << k;
        EXPECT_LE(changes[k].tick - changes[k - 1].tick, 242u) << k;
    }
    EXPECT_GE(end - changes[2].tick, 240u + 4100);
    EXPECT_LE(end - changes[2].tick, 242u + 4100);
    EXPECT_EQ(run_variables.high_score, 5);
}

TEST_F(GameOverTest, ThePlayerTypesTheInitials) {
    using namespace keys;
    const auto A = letter('A'), B = letter('B'), C = letter('C'), D = letter('D'), X = letter('X');
    const auto Q = letter('Q');
    struct Case {
        const char* what;
        uint64_t type_after;  // ticks after the game-over screen begins
        std::vector<pc::PcKey> keys;
        char initials[4];
        const char* cells;  // what the three cells show at the end
        int left;           // keys still in the BIOS buffer
    };
    const Case kCases[] = {
        {"A B C, then D starts over, Enter", 1000, {A, B, C, D, ENTER}, "DBC", "D_C", 0},
        {"A Backspace B C D Enter", 1000, {A, BACKSPACE, B, C, D, ENTER}, "BCD", "BCD", 0},
        {"Enter at once keeps the old ones", 1000, {ENTER}, "XYZ", "_YZ", 0},
        {"Backspace first does nothing", 1000, {BACKSPACE, A, ENTER}, "AYZ", "A_Z", 0},
        {"an arrow and a function key are no initials",
         1000,
         {UP, F1, B, C, D, ENTER},
         "BCD",
         "BCD",
         0},
        {"Backspace leaves no second prompt behind",
         1000,
         {A, B, BACKSPACE, ENTER},
         "ABZ",
         "A_Z",
         0},
        {"Q is a letter", 1000, {Q, B, C, ENTER}, "QBC", "QBC", 0},
        {"Enter after three is taken, a key after it stays",
         1000,
         {A, B, C, ENTER, X},
         "ABC",
         "ABC",
         1},
        {"Enter before three takes one more key", 1000, {A, ENTER, X}, "AYZ", "A_Z", 0},
    };
    for (const auto& c : kCases) {
        end_of_game(20, 10);
        type(now_tick() + c.type_after, c.keys);
        game_over_screen();
        EXPECT_EQ(run_variables.high_score, 20) << c.what;
        EXPECT_EQ(std::string(run_variables.initials_characters, 3), std::string(c.initials, 3))
            << c.what;
        EXPECT_TRUE(initials_show(c.cells)) << c.what;
        EXPECT_EQ(keys_waiting(), c.left) << c.what;
        EXPECT_EQ(game_state.toggled_controls & CTL_QUIET, 0) << c.what;  // the sound stays on
        // Nothing beside or below the three cells; the high score "100" ends at column 69.
        EXPECT_TRUE(blank(10, 70, 8, 4)) << c.what;
        EXPECT_TRUE(blank(18, 74, 6, 6)) << c.what;
        run_to_tick(now_tick() + 20);  // the last release
    }
}

TEST_F(GameOverTest, KeysFromBeforeTheEntryAndAHeldArrowAreNoInitials) {
    using namespace keys;
    const uint64_t start = now_tick();
    // Typed while "NEW HIGH SCORE!!!" still blinks, before the entry asks for anything.
    type(start + 10, {letter('A'), letter('B'), letter('C'), ENTER});
    // An arrow still held from the play, repeating well into the entry.
    host.press(start + 10, RIGHT);
    host.release(start + 3000, RIGHT);
    type(start + 3100, {letter('D'), letter('E'), letter('F'), ENTER});
    end_of_game(20, 10);
    game_over_screen();
    EXPECT_STREQ(run_variables.initials_characters, "DEF");
    EXPECT_TRUE(initials_show("DEF"));
    EXPECT_EQ(keys_waiting(), 0);
}

TEST_F(GameOverTest, ControlCharactersAreStoredAsBlanks) {
    using namespace keys;
    struct Case {
        const char* what;
        pc::PcKey key;
        bool with_ctrl;
    };
    const Case kCases[] = {
        {"Ctrl+J, a line feed", letter('J'), true},
        {"Ctrl+C", letter('C'), true},
        {"Ctrl+G, a bell", letter('G'), true},
        {"Esc", ESC, false},
    };
    for (const auto& c : kCases) {
        end_of_game(20, 10);
        const uint64_t t = now_tick() + 1000;
        if (c.with_ctrl) host.press(t, CTRL);
        host.tap(t + 2, c.key);
        if (c.with_ctrl) host.release(t + 6, CTRL);
        type(t + 10, {letter('B'), letter('C'), ENTER});
        game_over_screen();
        EXPECT_STREQ(run_variables.initials_characters, " BC") << c.what;
        // Printed again on a later screen, the blank stays in its cell.
        run_to_tick(now_tick() + 20);
        clear_screen();
        show_high_score();
        EXPECT_TRUE(initials_show(" BC")) << c.what;
        EXPECT_TRUE(blank(18, 0, 8, 80)) << c.what;  // nothing on the text row below
    }
}

TEST_F(GameOverTest, QTypedAsAnInitialLeavesTheSoundAsItWas) {
    for (const uint8_t quiet : {uint8_t{0}, CTL_QUIET}) {
        end_of_game(20, 10);
        game_state.toggled_controls = quiet;
        type(now_tick() + 1000, {keys::letter('Q'), keys::letter('B'), keys::ENTER});
        game_over_screen();
        EXPECT_STREQ(run_variables.initials_characters, "QBZ") << int{quiet};
        EXPECT_EQ(game_state.toggled_controls & CTL_QUIET, quiet);
        run_to_tick(now_tick() + 20);
    }
}

TEST_F(GameOverTest, AfterThreeInitialsNothingHappensUntilTheNextKey) {
    end_of_game(20, 10);
    const uint64_t start = now_tick();
    type(start + 1000, {keys::letter('A'), keys::letter('B'), keys::letter('C')});
    host.halt_at(start + 20'000);
    EXPECT_THROW(game_over_screen(), pc::MachineHalt);
    EXPECT_STREQ(run_variables.initials_characters, "ABC");
    EXPECT_TRUE(initials_show("ABC"));
}

TEST_F(GameOverTest, ThePlayersInitialComesAfterItsTune) {
    end_of_game(20, 10);
    const uint64_t typed = now_tick() + 1000;
    uint64_t shown = 0;
    host.every_tick = [&](uint64_t tick) {
        if (shown == 0 && initial_shows(0, 'A')) shown = tick;
    };
    host.tap(typed, keys::letter('A'));
    host.tap(typed + 400, keys::ENTER);
    game_over_screen();
    EXPECT_GE(shown, typed + INITIAL_TUNE_TICKS);
    EXPECT_LE(shown, typed + INITIAL_TUNE_TICKS + 2);
}

TEST_F(GameOverTest, ADemoGamesHighScoreGetsQvzEachLetterWithItsTuneAndAPause) {
    end_of_game(20, 10);
    std::copy_n("ABC", 4, run_variables.initials_characters);
    run_variables.demo_mode = 1;
    uint64_t shown[3] = {};
    bool tune_with_letter[3] = {};
    bool blanked_first = false;
    host.every_tick = [&](uint64_t tick) {
        for (int k = 0; k < 3; ++k) {
            if (shown[k] == 0 && initial_shows(k, "QVZ"[k])) {
                shown[k] = tick;
                tune_with_letter[k] = game_state.sound_playing != 0;
                if (k == 0) blanked_first = initial_shows(1, ' ') && initial_shows(2, ' ');
            }
        }
    };
    game_over_screen();
    const uint64_t end = now_tick();
    EXPECT_STREQ(run_variables.initials_characters, "QVZ");
    EXPECT_TRUE(initials_show("QVZ"));
    EXPECT_EQ(run_variables.high_score, 20);
    EXPECT_TRUE(blanked_first);  // the old initials went before the first letter
    const double lo = INITIAL_TUNE_TICKS + DEMO_DELAY_TICKS - 1;
    const double hi = INITIAL_TUNE_TICKS + DEMO_DELAY_TICKS + 2;
    const uint64_t next[3] = {shown[1], shown[2], end};
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(shown[k], 0u) << k;
        EXPECT_TRUE(tune_with_letter[k]) << k;  // the letter shows before its tune ends
        EXPECT_GE(double(next[k] - shown[k]), lo) << k;
        EXPECT_LE(double(next[k] - shown[k]), hi) << k;
    }
}

TEST_F(GameOverTest, WithQuietOnOnlyTheDemosCountDownLoopsTakeTime) {
    // All the teletype output of the blinks and the entry together costs a few milliseconds.
    constexpr uint64_t TEXT_CYCLES = 20'000;
    {
        end_of_game(20, 10);
        game_state.toggled_controls = CTL_QUIET;
        run_variables.demo_mode = 1;
        const uint64_t start = pc::now_cycles();
        game_over_screen();
        const uint64_t elapsed = pc::now_cycles() - start;
        const uint64_t loops = 3 * 65'536ull * pc::clock::empty_iteration_cost_cycles;
        EXPECT_GE(elapsed, loops);
        EXPECT_LE(elapsed, loops + TEXT_CYCLES);
        EXPECT_STREQ(run_variables.initials_characters, "QVZ");
    }
    {
        end_of_game(20, 10);
        game_state.toggled_controls = CTL_QUIET;
        // Each initial shows as soon as its key has been taken.
        const uint64_t typed = now_tick() + 1000;
        type(typed, {keys::letter('A'), keys::letter('B'), keys::letter('C'), keys::ENTER});
        uint64_t shown[3] = {};
        host.every_tick = [&](uint64_t tick) {
            for (int k = 0; k < 3; ++k)
                if (shown[k] == 0 && initial_shows(k, "ABC"[k])) shown[k] = tick;
        };
        game_over_screen();
        EXPECT_STREQ(run_variables.initials_characters, "ABC");
        for (int k = 0; k < 3; ++k) EXPECT_LE(shown[k], typed + 10 * k + 1) << k;
    }
}

}  // namespace game
