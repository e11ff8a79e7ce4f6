/*
 * Plays the game's tunes on the simulated speaker and compares each change of the channel 2 count,
 * and the cycle it falls on, with a second copy of the note lists. start_tune loads the sequencer
 * fields in game_state and the tick handler steps them, so a first note sounds one tick after the
 * call and the tests must run the clock. SpeakerLog records the changes and has to exist before
 * the notes it is to hear. The other tests cover the lookup of a note's tune, who may interrupt
 * whom, and what the quiet toggle refuses.
 */
#include "game/machine/sound.hpp"

#include <string>
#include <vector>

#include "../game_fixture.hpp"
#include "game/assets/tunes.hpp"
#include "game/flow/start_up.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/tick.hpp"
#include "game/state/game_state.hpp"
#include "pc_helpers.hpp"

namespace game {

namespace {

struct CatalogueNote {
    uint16_t duration_ticks;
    // The count for PIT channel 2, so a larger value is a lower note.
    uint16_t divisor;
};

// The catalogue written out again, note for note, so that a slip in either copy shows.
struct CatalogueTune {
    const char* name;
    // A check on the notes: it must equal the sum of their durations, as 2 + 2 + 2 = 6 for
    // TUNE_MISSILE_STOPPED.
    uint16_t pass_ticks;  // the catalogue's "one pass" column
    const SoundSequence* tune;
    uint8_t passes;
    std::vector<CatalogueNote> notes;
};

const std::vector<CatalogueTune>& catalogue() {
    static const std::vector<CatalogueTune> tunes{
        {"TUNE_MISSILE_FIRED",
         95,
         &TUNE_MISSILE_FIRED,
         1,
         {{5, 1000},
          {6, 1250},
          {7, 1500},
          {8, 1750},
          {9, 2000},
          {10, 2250},
          {11, 2500},
          {12, 2750},
          {13, 3000},
          {14, 3500}}},
        {"TUNE_MISSILE_STOPPED", 6, &TUNE_MISSILE_STOPPED, 5, {{2, 3900}, {2, 1000}, {2, 1500}}},
        {"TUNE_MARCH", 2, &TUNE_MARCH, 2, {{2, 8500}}},
        {"TUNE_INVADER_HIT",
         18,
         &TUNE_INVADER_HIT,
         1,
         {{3, 1800}, {2, 1535}, {3, 1279}, {2, 1023}, {3, 767}, {2, 511}, {3, 255}}},
        {"TUNE_SAUCER", 125, &TUNE_SAUCER, 2, {{30, 10}, {45, 1900}, {30, 1400}, {20, 1200}}},
        {"TUNE_SAUCER_HIT", 29, &TUNE_SAUCER_HIT, 2, {{5, 1670}, {8, 1400}, {16, 1120}}},
        {"TUNE_SHIP_HIT",
         102,
         &TUNE_SHIP_HIT,
         2,
         {{3, 2550},
          {4, 2650},
          {5, 2750},
          {6, 2850},
          {7, 2950},
          {8, 3000},
          {9, 3100},
          {10, 3200},
          {11, 3300},
          {12, 3400},
          {13, 3500},
          {14, 3600}}},
        {"TUNE_SHIELD_BUMP", 7, &TUNE_SHIELD_BUMP, 3, {{3, 5500}, {2, 4500}, {1, 4000}, {1, 3500}}},
        {"TUNE_INVADERS_LANDED",
         14,
         &TUNE_INVADERS_LANDED,
         5,
         {{5, 7000}, {4, 4000}, {3, 3000}, {2, 4500}}},
        {"TUNE_INITIAL_TYPED",
         92,
         &TUNE_INITIAL_TYPED,
         2,
         {{50, 2000}, {25, 1800}, {10, 1500}, {5, 1200}, {2, 1100}}},
        {"TUNE_EXTRA_SHIP",
         103,
         &TUNE_EXTRA_SHIP,
         1,
         {{10, 3000},
          {15, 2000},
          {18, 1200},
          {20, 1500},
          {18, 2000},
          {3, 2000},
          {6, 1200},
          {10, 1500},
          {3, 2000}}},
        {"TUNE_NEW_HIGH_SCORE",
         70,
         &TUNE_NEW_HIGH_SCORE,
         1,
         {{25, 1700}, {10, 10}, {25, 1700}, {10, 10}}},
        {"TUNE_GAME_OVER", 240, &TUNE_GAME_OVER, 1, {{100, 3000}, {10, 10}, {120, 4800}, {10, 10}}},
        {"TUNE_INTRO_WIPE",
         101,
         &TUNE_INTRO_WIPE,
         1,
         {{1, 800},
          {2, 900},
          {3, 1000},
          {4, 1100},
          {5, 1200},
          {6, 1400},
          {7, 1600},
          {8, 1800},
          {9, 2000},
          {10, 2200},
          {12, 3000},
          {14, 3500},
          {20, 4000}}},
    };
    return tunes;
}

// What the speaker must do, tick by tick from the tick the first note sounds: each count and the
// tick it starts on, ending with silence. Notes that repeat a count (across a pass boundary, or
// within a list) make no change of their own.
struct ExpectedChange {
    uint64_t tick;
    uint16_t count;
};
std::vector<ExpectedChange> expected_changes(const CatalogueTune& tune) {
    std::vector<ExpectedChange> changes;
    uint64_t tick = 0;
    for (int pass = 0; pass < tune.passes; ++pass) {
        for (const CatalogueNote& note : tune.notes) {
            // TUNE_MARCH, two passes of {2, 8500}, gives 8500 at tick 0 and silence at tick 4. The
            // repeated count adds no entry, but its duration still moves the tick on.
            if (changes.empty() || changes.back().count != note.divisor) {
                changes.push_back({tick, note.divisor});
            }
            tick += note.duration_ticks;
        }
    }
    changes.push_back({tick, SILENCE_DIVISOR});
    return changes;
}

// Summed from the notes and not from pass_ticks, so that the two can be compared.
uint64_t whole_tune_ticks(const CatalogueTune& tune) {
    uint64_t pass = 0;
    for (const CatalogueNote& note : tune.notes) pass += note.duration_ticks;
    return pass * tune.passes;
}

class SoundTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        set_up_machine();
        // The timing checks expect a first note exactly TICK_DIVISOR cycles after the call, which
        // holds only if the call comes right at a tick.
        run_ticks(1);  // start every test just after a tick
    }
};

TEST_F(SoundTest, EveryTunePlaysAsTheCatalogueGivesIt) {
    for (const CatalogueTune& tune : catalogue()) {
        SCOPED_TRACE(tune.name);
        // A new log for each tune takes the present count as its starting point, so the silence
        // left by the tune before is not logged as a change.
        SpeakerLog speaker;
        const uint64_t started_cycles = pc::now_cycles();
        start_tune(*tune.tune);
        EXPECT_EQ(game_state.sound_playing, 1);

        const uint64_t length = whole_tune_ticks(tune);
        EXPECT_EQ(length, uint64_t{tune.pass_ticks} * tune.passes);
        // The first note sounds at the next tick; the speaker falls silent, and the tune reads
        // as over, on the tick the last note runs out.
        run_ticks(static_cast<int>(length));
        // The first of these ticks starts the first note, so one more is needed to end the last:
        // TUNE_MARCH still plays after 4 ticks and is over after 5.
        EXPECT_EQ(game_state.sound_playing, 1);
        run_ticks(1);
        EXPECT_EQ(game_state.sound_playing, 0);
        // Extra ticks let a change after the end show up as a wrong number of entries.
        run_ticks(30);

        const std::vector<ExpectedChange> expected = expected_changes(tune);
        ASSERT_EQ(speaker.changes.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const uint64_t first_note_cycles = started_cycles + TICK_DIVISOR;
            EXPECT_EQ(speaker.changes[i].count, expected[i].count) << "change " << i;
            EXPECT_EQ(speaker.changes[i].cycles - first_note_cycles,
                      expected[i].tick * TICK_DIVISOR)
                << "change " << i;
        }
    }
}

TEST_F(SoundTest, TuneNameFindsEachNoteOfTheCatalogue) {
    for (const CatalogueTune& tune : catalogue()) {
        for (size_t i = 0; i <= tune.notes.size(); ++i) {  // the end marker too
            // Neither a valid index nor the -1 of a failed lookup, so an index left unwritten
            // shows.
            int index = -2;
            const char* name = tune_name(&tune.tune->notes[i], &index);
            ASSERT_NE(name, nullptr) << tune.name;
            EXPECT_EQ(std::string(name), tune.name);
            EXPECT_EQ(index, static_cast<int>(i)) << tune.name;
        }
    }
    // Equal in content to the first note of TUNE_MISSILE_FIRED, yet not found: the lookup goes by
    // address.
    const Note stray{5, 1000};
    int index = 0;
    EXPECT_EQ(tune_name(&stray, &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(tune_name(nullptr, &index), nullptr);
}

TEST_F(SoundTest, StartTuneReplacesTheTunePlaying) {
    SpeakerLog speaker;
    start_tune(TUNE_GAME_OVER);
    run_ticks(5);
    ASSERT_EQ(speaker.changes.size(), 1u);  // 3000, its first note
    const uint64_t replaced_at = pc::now_cycles();
    start_tune(TUNE_MARCH);
    // Longer than the 240 ticks of TUNE_GAME_OVER, so anything left of it would appear as a
    // further change.
    run_ticks(300);
    ASSERT_EQ(speaker.changes.size(), 3u);
    EXPECT_EQ(speaker.changes[1].count, 8500);
    EXPECT_EQ(speaker.changes[1].cycles, replaced_at + TICK_DIVISOR);
    EXPECT_EQ(speaker.changes[2].count, SILENCE_DIVISOR);
    // One tick before the first note plus two passes of 2 ticks.
    EXPECT_EQ(speaker.changes[2].cycles, replaced_at + 5 * TICK_DIVISOR);
    EXPECT_EQ(game_state.sound_playing, 0);
}

TEST_F(SoundTest, StartTuneIfIdleGivesWayToATunePlaying) {
    SpeakerLog speaker;
    start_tune(TUNE_SAUCER);
    run_ticks(40);
    start_tune_if_idle(TUNE_MARCH);  // dropped
    EXPECT_EQ(game_state.tune_start, TUNE_SAUCER.notes);
    // The saucer tune needs 1 + 2 x 125 = 251 ticks from its start, and 40 + 250 covers that.
    run_ticks(250);
    for (const auto& change : speaker.changes) EXPECT_NE(change.count, 8500);
    EXPECT_EQ(game_state.sound_playing, 0);

    // Idle, it acts as start_tune.
    start_tune_if_idle(TUNE_MARCH);
    run_ticks(1);
    EXPECT_EQ(speaker.changes.back().count, 8500);
}

TEST_F(SoundTest, QuietStartsNothingButLetsATunePlayingFinish) {
    SpeakerLog speaker;
    start_tune(TUNE_SAUCER_HIT);
    run_ticks(10);
    // The key goes through the keyboard handler and needs ticks to arrive; the tune plays on
    // meanwhile, 16 ticks in all by the time the toggle is checked.
    pc::key_press(keys::Q);
    run_ticks(3);
    pc::key_release(keys::Q);
    run_ticks(3);
    ASSERT_NE(game_state.toggled_controls & CTL_QUIET, 0);

    start_tune(TUNE_MARCH);  // refused: the saucer-hit tune plays on
    EXPECT_EQ(game_state.tune_start, TUNE_SAUCER_HIT.notes);
    run_ticks(60);
    EXPECT_EQ(game_state.sound_playing, 0);
    for (const auto& change : speaker.changes) EXPECT_NE(change.count, 8500);
    EXPECT_EQ(speaker.changes.back().count, SILENCE_DIVISOR);
    // Two passes of 29 ticks, so neither the key nor the refused tune changed its length.
    EXPECT_EQ(speaker.changes.back().cycles - speaker.changes.front().cycles, 58 * TICK_DIVISOR);

    // Nothing playing: play_tune_and_wait returns at once.
    const uint64_t before = pc::now_cycles();
    // The refused tune leaves sound_playing at 0, and the wait must see that before it spends any
    // time, or it would cost at least a tick.
    play_tune_and_wait(TUNE_GAME_OVER);
    EXPECT_EQ(pc::now_cycles(), before);
    EXPECT_EQ(game_state.sound_playing, 0);
}

TEST_F(SoundTest, QuietPlayTuneAndWaitStillWaitsForATunePlaying) {
    start_tune(TUNE_MARCH);
    // Set directly, which costs no ticks; typing Q as above takes 6 and would outlast the march.
    game_state.toggled_controls |= CTL_QUIET;
    const uint64_t before = pc::now_cycles();
    play_tune_and_wait(TUNE_GAME_OVER);
    EXPECT_EQ(game_state.sound_playing, 0);
    EXPECT_EQ(game_state.tune_start, TUNE_MARCH.notes);
    // The march's 4 ticks, plus the tick before its first note.
    EXPECT_GE(pc::now_cycles() - before, 5 * TICK_DIVISOR);
    EXPECT_LT(pc::now_cycles() - before, 6 * TICK_DIVISOR);
}

TEST_F(SoundTest, PlayTuneAndWaitReturnsOnTheTickTheTuneEnds) {
    SpeakerLog speaker;
    const uint64_t before = pc::now_cycles();
    play_tune_and_wait(TUNE_EXTRA_SHIP);
    EXPECT_EQ(game_state.sound_playing, 0);
    ASSERT_FALSE(speaker.changes.empty());
    EXPECT_EQ(speaker.changes.back().count, SILENCE_DIVISOR);
    EXPECT_EQ(speaker.changes.back().cycles, before + (1 + 103) * TICK_DIVISOR);
    // The caller has control again before the next tick.
    EXPECT_LT(pc::now_cycles() - speaker.changes.back().cycles, TICK_DIVISOR);
}

TEST_F(SoundTest, StartSetsTheWholeSequencerAtOnce) {
    start_tune(TUNE_SHIELD_BUMP);
    EXPECT_EQ(game_state.sound_playing, 1);
    EXPECT_EQ(game_state.passes_left, 3);
    EXPECT_EQ(game_state.tune_start, TUNE_SHIELD_BUMP.notes);
    EXPECT_EQ(game_state.next_note, TUNE_SHIELD_BUMP.notes);
    // A timer of 1 runs out at the next tick, which then loads the note next_note points to.
    EXPECT_EQ(game_state.note_timer, 1);
    run_ticks(1 + 7);  // the first pass has just ended; the second began in the same tick
    EXPECT_EQ(game_state.passes_left, 2);
    EXPECT_EQ(game_state.next_note, TUNE_SHIELD_BUMP.notes + 1);
    // One tick loads the first note and 3 + 2 + 1 + 1 = 7 finish the pass. The first note is then
    // sounding again with its full 3 ticks, and next_note already points past it.
    EXPECT_EQ(game_state.note_timer, 3);
}

}  // namespace

}  // namespace game
