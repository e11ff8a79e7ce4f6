/*
 * Checks the game's two global sets of variables, run_variables and game_state, against their
 * loaded values. The tests read the loaded object table, switch the skill row through
 * select_skill(), and finally change fields in both globals to see load_game_variables() undo it.
 * They work on the globals themselves, so each relies on the fixture handing it freshly loaded
 * values.
 */
#include "game/state/game_state.hpp"

#include "game/play/objects.hpp"
#include "game/state/skill.hpp"
#include "game_fixture.hpp"

namespace game {

using StateTest = GameTest;

TEST_F(StateTest, LoadedTableHoldsKindsInSlotOrder) {
    struct Case {
        uint8_t slot;
        ObjectKind kind;
    };
    // Both ends of a run of equal kinds are listed: 2 and 46 for the invaders, 47 and 49 for the
    // bombs, 51 and 55 for the shields.
    constexpr Case kSlots[] = {{0, KIND_SHIP},     {1, KIND_MISSILE}, {2, KIND_INVADER},
                               {46, KIND_INVADER}, {47, KIND_BOMB},   {49, KIND_BOMB},
                               {50, KIND_SAUCER},  {51, KIND_SHIELD}, {55, KIND_SHIELD}};
    for (auto c : kSlots) {
        EXPECT_EQ(run_variables.object_table[c.slot].kind, c.kind) << int(c.slot);
        EXPECT_EQ(run_variables.object_table[c.slot].anim_reload, 3);
        EXPECT_EQ(run_variables.object_table[c.slot].anim_count, 3);
    }
}

TEST_F(StateTest, SelectSkillCopiesTheWholeRow) {
    EXPECT_EQ(run_variables.skill.ships_per_game, 3);  // level 3 at load
    select_skill(5);
    EXPECT_EQ(run_variables.skill.ships_per_game, 5);
    EXPECT_EQ(run_variables.skill.bomb_drop_mask, 255);
    select_skill(1);
    EXPECT_EQ(run_variables.skill.ship_step_delay, 15);
    EXPECT_EQ(run_variables.skill.formation_min_delay, 2);
    EXPECT_EQ(run_variables.skill.missile_step_delay, 3);
}

// A load is one assignment: whatever a run changed, every variable is back at its loaded value.
TEST_F(StateTest, LoadPutsBackEveryVariableOfTheRun) {
    ASSERT_EQ(run_variables, RunVariables{});
    ASSERT_EQ(game_state, GameState{});
    run_variables.high_score = 99;
    run_variables.initials_characters[0] = 'A';
    run_variables.object_table[SLOT_SAUCER].flags = OBJ_ACTIVE;
    select_skill(1);
    game_state.score = 7;
    game_state.explosion_queue.head = 3;
    // Shows that the comparison notices the changes, without which the equalities after the load
    // would prove nothing.
    EXPECT_NE(run_variables, RunVariables{});
    EXPECT_NE(game_state, GameState{});

    load_game_variables();
    EXPECT_EQ(run_variables, RunVariables{});
    EXPECT_EQ(game_state, GameState{});
    EXPECT_STREQ(run_variables.initials_characters, "   ");
    // Rows count from 0, so level 3 is row 2; level 1 was selected above.
    EXPECT_EQ(run_variables.skill, SKILL_TABLE[2]);
    EXPECT_EQ(run_variables.object_table, loaded_object_table());
}

}  // namespace game
