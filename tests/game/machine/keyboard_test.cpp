/*
 * Follows keys from the simulated keyboard to their two results: the control masks in game_state
 * and the key words in the BIOS buffer. Each test starts from a newly powered-on PC with the
 * game's handlers installed, then sends make and break events and runs the clock, because nothing
 * is delivered until ticks pass. The later tests take keys back out through poll_key, flush_keys
 * and wait_key. A key word has the scan code in its high byte and the character in its low byte,
 * so 0x1E61 is scan 1E with 'a'.
 */
#include "game/machine/keyboard.hpp"

#include <vector>

#include "../game_fixture.hpp"
#include "game/flow/start_up.hpp"
#include "game/script_host.hpp"
#include "game/state/game_state.hpp"
#include "pc_helpers.hpp"

namespace game {

namespace {

class KeyboardTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // Must follow the base SetUp, which powers the PC on and reloads the variables and so
        // would undo the handlers installed here.
        set_up_machine();
    }
    // Key events land on the next tick boundary; a few ticks deliver them and the BIOS's work.
    static void press(pc::PcKey key) {
        pc::key_press(key);
        run_ticks(3);
    }
    static void release(pc::PcKey key) {
        pc::key_release(key);
        run_ticks(3);
    }
};

TEST_F(KeyboardTest, EachGameKeyDrivesItsControl) {
    struct Case {
        pc::PcKey key;
        uint8_t mask;
    };
    // Each arrow comes twice, as the grey key with its E0 prefix and as the keypad key without it;
    // both must give the same mask.
    const Case kKeys[] = {
        {keys::LEFT, CTL_LEFT},         {keys::KP4, CTL_LEFT}, {keys::RIGHT, CTL_RIGHT},
        {keys::KP6, CTL_RIGHT},         {keys::UP, CTL_UP},    {keys::KP8, CTL_UP},
        {keys::DOWN, CTL_DOWN},         {keys::KP2, CTL_DOWN}, {keys::SPACE, CTL_FIRE},
        {keys::SCROLL_LOCK, CTL_PAUSE}, {keys::Q, CTL_QUIET},  {keys::ESC, CTL_END},
    };
    for (auto c : kKeys) {
        SCOPED_TRACE(testing::Message()
                     << "scan " << int(c.key.scan) << " extended " << c.key.extended);
        press(c.key);
        EXPECT_EQ(game_state.held_controls, c.mask);
        EXPECT_EQ(game_state.toggled_controls, c.mask);
        release(c.key);
        EXPECT_EQ(game_state.held_controls, 0);
        EXPECT_EQ(game_state.toggled_controls, c.mask);  // flips at make codes only
        // A second press flips the bit back, so the next key in the table starts with both masks
        // at 0.
        press(c.key);
        release(c.key);
        EXPECT_EQ(game_state.toggled_controls, 0);
    }
}

// A break code may clear its own bit and no other; zeroing the whole mask on a release would fail
// here.
TEST_F(KeyboardTest, ReleasingOneOfTwoHeldKeysLeavesTheOther) {
    press(keys::LEFT);
    press(keys::RIGHT);
    EXPECT_EQ(game_state.held_controls, CTL_LEFT | CTL_RIGHT);
    release(keys::LEFT);
    EXPECT_EQ(game_state.held_controls, CTL_RIGHT);
    release(keys::RIGHT);
    EXPECT_EQ(game_state.held_controls, 0);
}

TEST_F(KeyboardTest, EveryRepeatOfAHeldKeyFlipsItsToggleAgain) {
    // Count the flips of the quiet bit tick by tick while Q is held for about a second (short
    // enough for the BIOS buffer's 15 keys); each make code, the first and every repeat, also
    // leaves one 'q' there.
    pc::key_press(keys::Q);
    int flips = 0;
    uint8_t last = game_state.toggled_controls & CTL_QUIET;
    bool held_throughout = true;
    for (int tick = 0; tick < 1000; ++tick) {
        pc::advance_to_next_tick();
        const uint8_t now = game_state.toggled_controls & CTL_QUIET;
        // Comparing once a tick counts rightly as long as no two make codes share a tick, since
        // two flips would cancel out.
        if (now != last) ++flips;
        last = now;
        if (tick > 5) held_throughout &= (game_state.held_controls & CTL_QUIET) != 0;
    }
    pc::key_release(keys::Q);
    run_ticks(3);
    EXPECT_TRUE(held_throughout);
    EXPECT_EQ(game_state.held_controls, 0);
    const std::vector<uint16_t> buffered = bios_buffer();
    EXPECT_GE(flips, 3);  // the press, then repeats after half a second
    EXPECT_EQ(static_cast<size_t>(flips), buffered.size());
    for (uint16_t key : buffered) EXPECT_EQ(key, 0x1071);
}

// BREAK has the scan code of SCROLL_LOCK plus the E0 prefix and drives the same control. One press
// is one flip, so the toggle stays set after the release.
TEST_F(KeyboardTest, CtrlBreakFlipsPause) {
    press(keys::CTRL);
    press(keys::BREAK);
    release(keys::BREAK);
    release(keys::CTRL);
    EXPECT_EQ(game_state.toggled_controls, CTL_PAUSE);
    EXPECT_EQ(game_state.held_controls, 0);
}

TEST_F(KeyboardTest, UnmappedKeysChangeNoMaskButReachTheBios) {
    press(keys::letter('A'));
    release(keys::letter('A'));
    press(keys::LEFT_SHIFT);
    press(keys::letter('A'));
    release(keys::letter('A'));
    release(keys::LEFT_SHIFT);
    press(keys::ENTER);
    release(keys::ENTER);
    EXPECT_EQ(game_state.held_controls, 0);
    EXPECT_EQ(game_state.toggled_controls, 0);
    // Shift leaves no word of its own; it turns the second key's 0x61 into 0x41.
    EXPECT_EQ(bios_buffer(), (std::vector<uint16_t>{0x1E61, 0x1E41, 0x1C0D}));
}

TEST_F(KeyboardTest, GameKeysReachTheBiosToo) {
    press(keys::SPACE);
    release(keys::SPACE);
    press(keys::LEFT);
    release(keys::LEFT);
    // An arrow has no character, so its low byte is 0.
    EXPECT_EQ(bios_buffer(), (std::vector<uint16_t>{0x3920, 0x4B00}));
}

TEST_F(KeyboardTest, PollKeyTakesOneKeyAndNothingFromAnEmptyBuffer) {
    EXPECT_EQ(poll_key(), std::nullopt);

    press(keys::letter('A'));
    release(keys::letter('A'));
    press(keys::ENTER);
    release(keys::ENTER);
    EXPECT_EQ(poll_key(), 0x1E61);
    EXPECT_EQ(bios_buffer(), (std::vector<uint16_t>{0x1C0D}));
    EXPECT_EQ(poll_key(), 0x1C0D);
    EXPECT_EQ(poll_key(), std::nullopt);
}

TEST_F(KeyboardTest, FlushKeysEmptiesTheBuffer) {
    for (pc::PcKey key : {keys::letter('A'), keys::Q, keys::ENTER, keys::digit(5)}) {
        press(key);
        release(key);
    }
    ASSERT_EQ(bios_buffer().size(), 4u);
    flush_keys();
    EXPECT_TRUE(bios_buffer().empty());
}

TEST_F(KeyboardTest, WaitKeyWaitsForTheNextKey) {
    ScriptHost host;
    const uint64_t now = pc::ticks();
    // Scripted before the call, because wait_key does not return until a key arrives.
    host.tap(now + 40, keys::letter('N'), 20);
    EXPECT_EQ(wait_key(), 0x316E);
    EXPECT_GE(pc::ticks(), now + 40);
    EXPECT_LE(pc::ticks(), now + 42);
}

}  // namespace

}  // namespace game
