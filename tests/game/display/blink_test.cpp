#include "game/display/blink.hpp"

#include <vector>

#include "../game_fixture.hpp"
#include "../machine/pc_helpers.hpp"
#include "game/assets/tunes.hpp"
#include "game/flow/start_up.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/tick.hpp"
#include "game/state/game_state.hpp"

namespace game {

namespace {

const TextRecord kBonus{3, 12, 17, "BONUS"};

bool first_cell_drawn() {
    const uint8_t* video = pc::video_memory();
    for (int bank = 0; bank < 2; ++bank) {
        for (int line = 0; line < 4; ++line) {
            const int offset = bank * 0x2000 + 12 * 320 + line * 80 + 17 * 2;
            if (video[offset] != 0 || video[offset + 1] != 0) return true;
        }
    }
    return false;
}

uint64_t tune_ticks(const SoundSequence& tune) {
    uint64_t pass = 0;
    for (const Note* note = tune.notes; note->duration_ticks != 0; ++note) {
        pass += note->duration_ticks;
    }
    return pass * tune.pass_count;
}

class BlinkTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        set_up_machine();
        run_ticks(1);
    }
};

TEST_F(BlinkTest, PhasesAlternateInTimeWithTheirTune) {
    struct Case {
        const SoundSequence* tune;
        uint8_t count;
        bool shown_at_end;
    };
    const Case kBlinks[] = {
        {&TUNE_EXTRA_SHIP, 18, false},
        {&TUNE_NEW_HIGH_SCORE, 5, true},
        {&TUNE_GAME_OVER, 3, true},
    };
    for (auto c : kBlinks) {
        SCOPED_TRACE(int(c.count));
        // A phase begins where its tune's first note sounds: the first change, and each change
        // after a silence. Look at the text at that moment.
        struct PhaseStart {
            uint64_t cycles;
            bool shown;
        };
        std::vector<PhaseStart> phases;
        bool after_silence = true;
        SpeakerLog speaker;
        speaker.on_change = [&](uint16_t count) {
            if (after_silence) phases.push_back({pc::now_cycles(), first_cell_drawn()});
            after_silence = count == SILENCE_DIVISOR;
        };

        blink_text(kBonus, *c.tune, c.count);

        EXPECT_EQ(first_cell_drawn(), c.shown_at_end);
        EXPECT_EQ(game_state.sound_playing, 0);
        ASSERT_EQ(phases.size(), c.count);
        for (size_t k = 0; k < phases.size(); ++k) {
            EXPECT_EQ(phases[k].shown, k % 2 == 0) << "phase " << k + 1;
        }
        // Each phase is one whole play, and the next one's first note comes at the next tick.
        for (size_t k = 1; k < phases.size(); ++k) {
            EXPECT_EQ(phases[k].cycles - phases[k - 1].cycles,
                      (tune_ticks(*c.tune) + 1) * TICK_DIVISOR)
                << "phase " << k + 1;
        }
    }
}

TEST_F(BlinkTest, BonusFreezesTheGameForAboutTwoSeconds) {
    const uint64_t before = pc::now_cycles();
    blink_text(kBonus, TUNE_EXTRA_SHIP, 18);
    const double seconds = static_cast<double>(pc::now_cycles() - before) / pc::PIT_INPUT_HZ;
    EXPECT_NEAR(seconds, 18 * 104 * 1.0979e-3, 0.01);
}

TEST_F(BlinkTest, WithQuietOnThePhasesPassAtOnce) {
    game_state.toggled_controls |= CTL_QUIET;
    SpeakerLog speaker;
    const uint64_t before = pc::ticks();
    blink_text(kBonus, TUNE_EXTRA_SHIP, 18);
    EXPECT_FALSE(first_cell_drawn());
    blink_text(kBonus, TUNE_GAME_OVER, 3);
    EXPECT_TRUE(first_cell_drawn());
    EXPECT_TRUE(speaker.changes.empty());
    // Only the BIOS's drawing time, against 18 x 104 ticks with sound on.
    EXPECT_LT(pc::ticks() - before, 10u);
}

TEST_F(BlinkTest, QuietPhaseWaitsForATuneAlreadyPlaying) {
    start_tune(TUNE_MARCH);
    game_state.toggled_controls |= CTL_QUIET;
    const uint64_t before = pc::ticks();
    blink_text(kBonus, TUNE_GAME_OVER, 3);
    EXPECT_TRUE(first_cell_drawn());
    // The first phase waited for the march (one tick to its first note and its four); the
    // others did not wait at all.
    EXPECT_GE(pc::ticks() - before, 5u);
    EXPECT_LE(pc::ticks() - before, 7u);
}

}  // namespace

}  // namespace game
