// The checker against a wave as wave_setup lays it out: it accepts what the game really does
// (hits, explosions, bombs handed up) and names each invariant a broken table breaks.
#include "invariants.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "game/assets/sprites.hpp"
#include "game/display/geometry.hpp"
#include "game/machine/machine.hpp"
#include "game/play/explosions.hpp"
#include "game/play/formation.hpp"
#include "game/play/objects.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"
#include "pc/pc.hpp"

namespace {

// Nine invaders to a row and five rows make the 45 slots: 36 is four full rows down, so
// BOTTOM_LEFT shares its column with TOP_LEFT, and slot - 9 is the invader directly above.
constexpr uint8_t TOP_LEFT = game::SLOT_FIRST_INVADER;
constexpr uint8_t BOTTOM_LEFT = game::SLOT_FIRST_INVADER + 36;

class InvariantsTest : public ::testing::Test {
  protected:
    // gtest builds a new fixture for each test, but the machine and the game's variables are
    // global, so they are laid out again here. The ASSERT stops a test whose wave did not come out
    // full, since the slots used below count on it.
    void SetUp() override {
        pc::power_on();
        game::load_game_variables();
        game::wave_setup();
        ASSERT_EQ(game::game_state.invaders_left, 45);
    }

    // Successive calls within a test stand for successive passes, because the same checker keeps
    // what it saw last time.
    std::optional<soak::Violation> check() { return checker_.check_pass(); }

    // A bomb in flight as try_drop_bomb leaves one.
    void drop_bomb(uint8_t slot, game::ScreenOffset offset) {
        game::GameObject& bomb = game::run_variables.object_table[slot];
        place_object(bomb, offset);
        bomb.frame = game::SPR_BOMB;
        bomb.flags = game::OBJ_ACTIVE;
        // The count has to rise with the active flag. Leaving it out would give the same table as
        // the BombActiveButNotCounted fault.
        ++game::game_state.bombs_in_flight;
    }

    soak::InvariantChecker checker_;
};

// Three hits, the last while the loop is running, take the wave from 45 to 42. A head of 0 at the
// end means the queue has drained within the 600 passes.
TEST_F(InvariantsTest, AcceptsTheRealExplosionsToTheirEnd) {
    ASSERT_EQ(check(), std::nullopt);
    invader_hit(game::run_variables.object_table[BOTTOM_LEFT]);
    invader_hit(game::run_variables.object_table[TOP_LEFT]);
    drop_bomb(game::SLOT_FIRST_BOMB + 1, 0x1000);
    for (int pass = 0; pass < 600; ++pass) {
        game::explosions_step();
        if (pass == 100)
            invader_hit(
                game::run_variables.object_table[BOTTOM_LEFT - 9]);  // now the column's lowest
        const auto v = check();
        // The streamed message is evaluated only when the assertion fails, so *v is read only when
        // there is a violation.
        ASSERT_EQ(v, std::nullopt) << "pass " << pass << ": " << soak::describe(*v);
    }
    EXPECT_EQ(game::game_state.invaders_left, 42);
    EXPECT_EQ(game::game_state.explosion_queue.head, 0);
}

// One way to break a freshly laid out wave, with the invariant and slot the checker must name for
// it; slot is -1 where no single record is at fault.
struct Fault {
    const char* name;
    const char* invariant;
    int slot;
    std::function<void()> make;
};

// A failing case names itself, rather than printing the bytes of its std::function.
void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name << " (breaks " << fault.invariant << ", slot " << fault.slot << ")";
}

class BrokenTable : public InvariantsTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(BrokenTable, IsNamed) {
    // A temporary checker proves the table sound first. checker_ itself has seen no pass yet, so
    // the fault must show in the table as it stands and not by comparison with an earlier pass.
    ASSERT_EQ(soak::InvariantChecker().check_pass(), std::nullopt);
    GetParam().make();
    const auto v = check();
    ASSERT_NE(v, std::nullopt);
    EXPECT_EQ(v->invariant, GetParam().invariant) << soak::describe(*v);
    EXPECT_EQ(v->slot, GetParam().slot) << soak::describe(*v);
}

game::GameObject& invader(int slot) {
    return game::run_variables.object_table[slot];
}

// Each entry breaks one thing and keeps the rest consistent, because the checker reports only the
// first broken invariant.
const Fault FAULTS[] = {
    {"BombCountedButNoneActive", "bombs_in_flight", -1,
     [] { game::game_state.bombs_in_flight = 1; }},
    {"BombActiveButNotCounted", "bombs_in_flight", -1,
     [] {
         place_object(game::run_variables.object_table[game::SLOT_FIRST_BOMB], 0x1000);
         game::run_variables.object_table[game::SLOT_FIRST_BOMB].frame = game::SPR_BOMB;
         game::run_variables.object_table[game::SLOT_FIRST_BOMB].flags = game::OBJ_ACTIVE;
     }},
    {"RowWithoutItsOffset", "position", TOP_LEFT + 4, [] { ++invader(TOP_LEFT + 4).row; }},
    {"OffsetWithoutItsColumn", "position", TOP_LEFT, [] { ++invader(TOP_LEFT).screen_offset; }},
    {"InvaderPastTheRightEdge", "bounds", TOP_LEFT,
     [] { place_object(invader(TOP_LEFT), 36 / 2 * 80 + 74); }},
    {"ShipAboveThePlayArea", "bounds", game::SLOT_SHIP,
     [] {
         // Odd rows lie in the second video bank at 0x2000, 80 bytes to a row: 17 / 2 is 8, so
         // this is row 17, byte 10.
         place_object(game::ship(), 17 / 2 * 80 + 0x2000 + 10);
         game::ship().frame = game::SPR_SHIP;
         game::ship().flags = game::OBJ_ACTIVE;
     }},
    {"BombOffTheBottom", "bounds", game::SLOT_FIRST_BOMB + 2,
     [] {
         place_object(game::run_variables.object_table[game::SLOT_FIRST_BOMB + 2],
                      0x2000 + 97 * 80 + 20);  // row 195
         game::run_variables.object_table[game::SLOT_FIRST_BOMB + 2].frame = game::SPR_BOMB;
         game::run_variables.object_table[game::SLOT_FIRST_BOMB + 2].flags = game::OBJ_ACTIVE;
         // Counted, so that the bomb's place is what gets reported and not a wrong
         // bombs_in_flight.
         game::game_state.bombs_in_flight = 1;
     }},
    {"ShieldMoved", "bounds", game::SLOT_FIRST_SHIELD + 1,
     [] {
         place_object(game::run_variables.object_table[game::SLOT_FIRST_SHIELD + 1], 80 * 80 + 26);
     }},
    {"InvaderShowingTheShip", "frame", TOP_LEFT + 1,
     [] { invader(TOP_LEFT + 1).frame = game::SPR_SHIP; }},
    {"MissileDying", "flags", game::SLOT_MISSILE, [] { game::missile().flags = game::OBJ_DYING; }},
    {"FreedWithoutCountingDown", "invaders_left", -1, [] { invader(TOP_LEFT + 3).flags = 0; }},
    {"DyingButNotQueued", "explosion_queue", TOP_LEFT + 2,
     [] { invader(TOP_LEFT + 2).flags |= game::OBJ_DYING; }},
    {"QueueWithACycle", "explosion_queue", TOP_LEFT + 1,
     [] {
         invader_hit(invader(TOP_LEFT));
         invader_hit(invader(TOP_LEFT + 1));
         // The second record now links back to the first, so following the links alone would go
         // round without end.
         invader(TOP_LEFT + 1).link = TOP_LEFT;
     }},
    {"QueueTailLeftBehind", "explosion_queue", TOP_LEFT,
     [] {
         invader_hit(invader(TOP_LEFT));
         invader_hit(invader(TOP_LEFT + 1));
         // The tail names the first record although that one still links on to the second.
         game::game_state.explosion_queue.tail = TOP_LEFT;
     }},
    {"QueueIntoTheBombs", "explosion_queue", -1,
     [] {
         invader_hit(invader(TOP_LEFT));
         invader_hit(invader(TOP_LEFT + 1));
         invader(TOP_LEFT).link = game::SLOT_FIRST_BOMB;
     }},
    {"HeadWithoutTail", "explosion_queue", -1,
     [] { game::game_state.explosion_queue.head = TOP_LEFT; }},
    {"LaterHitCloserToItsEnd", "explosion_queue", TOP_LEFT + 1,
     [] {
         invader_hit(invader(TOP_LEFT));
         invader_hit(invader(TOP_LEFT + 1));
         // Hits join at the tail, so a later one may not have fewer steps left than the one ahead
         // of it.
         invader(TOP_LEFT + 1).steps = 3;
     }},
    {"TopRowDropsBombs", "bomb_droppers", TOP_LEFT,
     [] { invader(TOP_LEFT).flags |= game::OBJ_CAN_FIRE; }},
    {"DropperNotHandedUp", "bomb_droppers", BOTTOM_LEFT - 9,
     [] {
         invader(BOTTOM_LEFT).flags = 0;
         // The count is put right so that only the missing hand-over remains: the invader above,
         // slot + 27 from the first, is now the column's lowest but lacks OBJ_CAN_FIRE.
         --game::game_state.invaders_left;
     }},
    {"VideoPastTheBuffer", "video_bounds", -1, [] { game::machine::video_write(0x4000 + 5, 1); }},
};

// gtest accepts only letters, digits and underscores in these names and wants them unique, so each
// Fault's name must keep to that.
INSTANTIATE_TEST_SUITE_P(Faults, BrokenTable, ::testing::ValuesIn(FAULTS),
                         [](const auto& info) { return std::string(info.param.name); });

// Between two passes the queue may lose its head and gain new hits at its tail, nothing else.
TEST_F(InvariantsTest, QueueChangesOnlyAtItsEndsFromPassToPass) {
    invader_hit(invader(TOP_LEFT));
    invader_hit(invader(TOP_LEFT + 1));
    ASSERT_EQ(check(), std::nullopt);

    // The second one freed before the first: both leave the queue's order.
    invader(TOP_LEFT + 1).flags = 0;
    // Link, tail and count are all mended, which leaves a queue that is whole in itself. What
    // gives it away is the queue remembered from the first check, where the vanished record was
    // not the head.
    invader(TOP_LEFT).link = 0;
    game::game_state.explosion_queue.tail = TOP_LEFT;
    --game::game_state.invaders_left;
    auto v = check();
    ASSERT_NE(v, std::nullopt);
    EXPECT_EQ(v->invariant, "explosion_queue") << soak::describe(*v);
}

TEST_F(InvariantsTest, AnInvaderJoinsTheQueueOnlyAtItsHit) {
    invader_hit(invader(TOP_LEFT));
    ASSERT_EQ(check(), std::nullopt);
    invader_hit(invader(TOP_LEFT + 1));
    invader(TOP_LEFT + 1).steps = 2;  // as if it had been exploding unqueued
    // Both get the same steps, so their order is not at fault; the newcomer is, being already
    // partway through its explosion when it first appears in the queue.
    invader(TOP_LEFT).steps = 2;
    auto v = check();
    ASSERT_NE(v, std::nullopt);
    EXPECT_EQ(v->invariant, "explosion_queue");
    EXPECT_EQ(v->slot, TOP_LEFT + 1);
}

TEST_F(InvariantsTest, RecordsOfAnEarlierGameAreLeftAloneUntilTheFirstWave) {
    // Leaves a dying record in the table whose queue is then zeroed. During a wave that would be
    // the DyingButNotQueued fault.
    invader_hit(invader(TOP_LEFT));
    game::zero_game_state();  // new_game: the table keeps the old wave until wave_setup
    EXPECT_EQ(check(), std::nullopt);
}

}  // namespace
