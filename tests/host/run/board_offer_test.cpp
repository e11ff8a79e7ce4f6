#include "host/run/board_offer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct Seen {
    uint8_t game;
    bool demo;
    uint16_t score;
    bool out;  // out of ships
    uint16_t random;
};

game::GameSummary summary(const Seen& s) {
    game::GameSummary g{};
    g.game_counter = s.game;
    g.demo = s.demo;
    g.level = 3;
    g.score_units = s.score;
    g.high_score_units = 500;  // never beaten here: a game is kept as soon as it is over
    std::copy_n("HIS", 4, g.initials);
    g.random_state = s.random;
    g.out_of_ships = s.out;
    return g;
}

// The demos count in the numbers, as the board counts them, but are never offered; the player's
// game is offered when it is over, and stays the offer through the demos that follow.
TEST(GameOffer, OffersThePlayersGameByItsNumberInTheRun) {
    host::GameOffer offer;
    const std::vector<Seen> run = {
        {0, false, 0, false, 1},   // 10: the menu
        {1, true, 0, false, 2},    // 11: a demo
        {1, true, 30, true, 3},    // 12: the demo runs out of ships
        {2, false, 0, false, 4},   // 13: the player's game
        {2, false, 40, false, 5},  // 14
        {2, false, 40, true, 5},   // 15: out of ships
        {2, false, 40, true, 6},   // 16
        {3, true, 0, false, 7},    // 17: the next demo
        {3, true, 10, true, 8},    // 18: out of ships too
        {4, true, 0, false, 9},    // 19
    };
    std::vector<uint64_t> offered_at;
    uint64_t tick = 10;
    for (const Seen& s : run) {
        if (offer.at_tick(tick, summary(s))) offered_at.push_back(tick);
        ++tick;
    }
    ASSERT_EQ(offered_at.size(), 1u);
    ASSERT_TRUE(offer.offered());
    EXPECT_EQ(*offer.offered(), (host::OfferedGame{2, offered_at[0], 200, 3}));
    EXPECT_GE(offered_at[0], 15u);
    EXPECT_LE(offered_at[0], 17u);
    offer.clear();
    EXPECT_FALSE(offer.offered());
}

TEST(GameOffer, AGameLeftWithEscIsNeverOffered) {
    host::GameOffer offer;
    const std::vector<Seen> run = {
        {0, false, 0, false, 1},  {1, false, 0, false, 2}, {1, false, 25, false, 3},
        {1, false, 25, false, 4},  // Esc: back to the menu, never out of ships
        {1, false, 25, false, 9},  // the intro's random draws
        {2, false, 0, false, 10},  // the next game
    };
    uint64_t tick = 10;
    for (const Seen& s : run) EXPECT_FALSE(offer.at_tick(tick++, summary(s)));
    EXPECT_FALSE(offer.offered());
}

}  // namespace
