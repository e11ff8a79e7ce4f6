#include "game/state/skill.hpp"

#include <vector>

#include "game/game_fixture.hpp"
#include "game/play/bombs.hpp"
#include "game/state/game_state.hpp"

namespace game {

using SkillTest = GameTest;

namespace {
void expect_row(const SkillParameters& p, const SkillParameters& row, int level) {
    EXPECT_EQ(p.ships_per_game, row.ships_per_game) << level;
    EXPECT_EQ(p.ship_step_delay, row.ship_step_delay) << level;
    EXPECT_EQ(p.bomb_step_delay, row.bomb_step_delay) << level;
    EXPECT_EQ(p.bomb_drop_mask, row.bomb_drop_mask) << level;
    EXPECT_EQ(p.missile_step_delay, row.missile_step_delay) << level;
    EXPECT_EQ(p.formation_min_delay, row.formation_min_delay) << level;
}
}  // namespace

TEST_F(SkillTest, LevelThreeIsInForceAtLoad) {
    expect_row(run_variables.skill, {3, 29, 14, 15, 7, 5}, 3);
}

// From each level to each other one: all six words are replaced at once.
TEST_F(SkillTest, SelectSkillReplacesTheWholeRow) {
    constexpr SkillParameters kRows[] = {
        {3, 15, 8, 1, 3, 2},   {3, 25, 10, 3, 7, 3},    {3, 29, 14, 15, 7, 5},
        {4, 31, 20, 31, 7, 8}, {5, 32, 30, 255, 7, 11},
    };
    for (uint8_t before = 1; before <= 5; ++before) {
        for (uint8_t level = 1; level <= 5; ++level) {
            select_skill(before);
            select_skill(level);
            expect_row(run_variables.skill, kRows[level - 1], level);
        }
    }
}

// The drop wait is a random word masked by the level's bomb_drop_mask: every value from 0 to the
// mask comes up, and nothing above it.
TEST_F(SkillTest, TheDropWaitRunsFromZeroToTheLevelsMask) {
    struct Case {
        uint8_t level;
        int16_t mask;
    };
    constexpr Case kLevels[] = {{1, 1}, {2, 3}, {3, 15}, {4, 31}, {5, 255}};
    for (auto c : kLevels) {
        select_skill(c.level);
        run_variables.random_state = 1;
        std::vector<bool> seen(c.mask + 1, false);
        for (int draw = 0; draw < 8192; ++draw) {
            reload_drop_wait();
            ASSERT_GE(game_state.bomb_drop_timer, 0) << int(c.level);
            ASSERT_LE(game_state.bomb_drop_timer, c.mask) << int(c.level);
            seen[game_state.bomb_drop_timer] = true;
        }
        for (int wait = 0; wait <= c.mask; ++wait)
            EXPECT_TRUE(seen[wait]) << int(c.level) << " " << wait;
    }
}

}  // namespace game
