#include "game/frame/game_state.hpp"

#include "game/frame/skill.hpp"
#include "game/play/objects.hpp"
#include "game_fixture.hpp"

using StateTest = GameTest;

TEST_F(StateTest, LoadedTableHoldsKindsInSlotOrder) {
    struct Case {
        uint8_t slot;
        ObjectKind kind;
    };
    constexpr Case kSlots[] = {{0, KIND_SHIP},     {1, KIND_MISSILE}, {2, KIND_INVADER},
                               {46, KIND_INVADER}, {47, KIND_BOMB},   {49, KIND_BOMB},
                               {50, KIND_SAUCER},  {51, KIND_SHIELD}, {55, KIND_SHIELD}};
    for (auto c : kSlots) {
        EXPECT_EQ(object_table[c.slot].kind, c.kind) << int(c.slot);
        EXPECT_EQ(object_table[c.slot].anim_reload, 3);
        EXPECT_EQ(object_table[c.slot].anim_count, 3);
    }
}

TEST_F(StateTest, SelectSkillCopiesTheWholeRow) {
    EXPECT_EQ(skill.ships_per_game, 3);  // level 3 at load
    select_skill(5);
    EXPECT_EQ(skill.ships_per_game, 5);
    EXPECT_EQ(skill.bomb_drop_mask, 255);
    select_skill(1);
    EXPECT_EQ(skill.ship_step_delay, 15);
    EXPECT_EQ(skill.formation_min_delay, 2);
    EXPECT_EQ(skill.missile_step_delay, 3);
}
