// The fourteen tunes: durations in ticks (1.0979 ms) and channel-2 divisors, in playing order.
#include "game/assets/tunes.hpp"

#include <array>

namespace game {

namespace {

// A duration of 0 marks the end of a list, so no real note or rest may have it. Each list needs
// this marker, because nothing stores its length.
constexpr Note END{0, 0};

// The divisor divides the PC timer's 1.193 MHz clock, so a larger one sounds lower: 1000 gives
// about 1193 Hz and 3500 about 341 Hz. This list therefore falls in pitch while its notes
// lengthen, 95 ticks or about 104 ms in all.
constexpr Note MISSILE_FIRED_NOTES[] = {
    {5, 1000},  {6, 1250},  {7, 1500},  {8, 1750},  {9, 2000}, {10, 2250},
    {11, 2500}, {12, 2750}, {13, 3000}, {14, 3500}, END,
};
constexpr Note MISSILE_STOPPED_NOTES[] = {{2, 3900}, {2, 1000}, {2, 1500}, END};
constexpr Note MARCH_NOTES[] = {{2, 8500}, END};
// Falling divisors make the pitch rise, from about 663 Hz to about 4.7 kHz within 18 ticks.
constexpr Note INVADER_HIT_NOTES[] = {
    {3, 1800}, {2, 1535}, {3, 1279}, {2, 1023}, {3, 767}, {2, 511}, {3, 255}, END,
};
// A rest is an ordinary entry with its own duration and REST_DIVISOR in place of a pitch, so it
// takes up time like a note.
constexpr Note SAUCER_NOTES[] = {{30, REST_DIVISOR}, {45, 1900}, {30, 1400}, {20, 1200}, END};
constexpr Note SAUCER_HIT_NOTES[] = {{5, 1670}, {8, 1400}, {16, 1120}, END};
constexpr Note SHIP_HIT_NOTES[] = {
    {3, 2550},  {4, 2650},  {5, 2750},  {6, 2850},  {7, 2950},  {8, 3000}, {9, 3100},
    {10, 3200}, {11, 3300}, {12, 3400}, {13, 3500}, {14, 3600}, END,
};
constexpr Note SHIELD_BUMP_NOTES[] = {{3, 5500}, {2, 4500}, {1, 4000}, {1, 3500}, END};
constexpr Note INVADERS_LANDED_NOTES[] = {{5, 7000}, {4, 4000}, {3, 3000}, {2, 4500}, END};
constexpr Note INITIAL_TYPED_NOTES[] = {
    {50, 2000}, {25, 1800}, {10, 1500}, {5, 1200}, {2, 1100}, END,
};
// blink_text waits for this tune in each phase of "BONUS", so a change of these durations also
// changes the speed of that blink.
constexpr Note EXTRA_SHIP_NOTES[] = {
    {10, 3000}, {15, 2000}, {18, 1200}, {20, 1500}, {18, 2000},
    {3, 2000},  {6, 1200},  {10, 1500}, {3, 2000},  END,
};
// The first rest keeps the two equal notes from running together as one; the last one keeps the
// same gap when the list is played again.
constexpr Note NEW_HIGH_SCORE_NOTES[] = {
    {25, 1700}, {10, REST_DIVISOR}, {25, 1700}, {10, REST_DIVISOR}, END,
};
constexpr Note GAME_OVER_NOTES[] = {
    {100, 3000}, {10, REST_DIVISOR}, {120, 4800}, {10, REST_DIVISOR}, END,
};
constexpr Note INTRO_WIPE_NOTES[] = {
    {1, 800},  {2, 900},  {3, 1000},  {4, 1100},  {5, 1200},  {6, 1400},  {7, 1600},
    {8, 1800}, {9, 2000}, {10, 2200}, {12, 3000}, {14, 3500}, {20, 4000}, END,
};

}  // namespace

// The extern declarations in the header give these const objects external linkage. A tune defined
// here but not declared there would be visible in this file only.
const SoundSequence TUNE_MISSILE_FIRED{1, MISSILE_FIRED_NOTES};
const SoundSequence TUNE_MISSILE_STOPPED{5, MISSILE_STOPPED_NOTES};
const SoundSequence TUNE_MARCH{2, MARCH_NOTES};
const SoundSequence TUNE_INVADER_HIT{1, INVADER_HIT_NOTES};
const SoundSequence TUNE_SAUCER{2, SAUCER_NOTES};
const SoundSequence TUNE_SAUCER_HIT{2, SAUCER_HIT_NOTES};
const SoundSequence TUNE_SHIP_HIT{2, SHIP_HIT_NOTES};
const SoundSequence TUNE_SHIELD_BUMP{3, SHIELD_BUMP_NOTES};
const SoundSequence TUNE_INVADERS_LANDED{5, INVADERS_LANDED_NOTES};
const SoundSequence TUNE_INITIAL_TYPED{2, INITIAL_TYPED_NOTES};
const SoundSequence TUNE_EXTRA_SHIP{1, EXTRA_SHIP_NOTES};
const SoundSequence TUNE_NEW_HIGH_SCORE{1, NEW_HIGH_SCORE_NOTES};
const SoundSequence TUNE_GAME_OVER{1, GAME_OVER_NOTES};
const SoundSequence TUNE_INTRO_WIPE{1, INTRO_WIPE_NOTES};

namespace {

struct NamedTune {
    const char* name;
    const SoundSequence* tune;
};

// The size must match the number of entries: a missing one would be filled with null pointers,
// which tune_name would follow. A new tune has to be added here by hand to be found by name.
const std::array<NamedTune, 14> CATALOGUE{{
    {"TUNE_MISSILE_FIRED", &TUNE_MISSILE_FIRED},
    {"TUNE_MISSILE_STOPPED", &TUNE_MISSILE_STOPPED},
    {"TUNE_MARCH", &TUNE_MARCH},
    {"TUNE_INVADER_HIT", &TUNE_INVADER_HIT},
    {"TUNE_SAUCER", &TUNE_SAUCER},
    {"TUNE_SAUCER_HIT", &TUNE_SAUCER_HIT},
    {"TUNE_SHIP_HIT", &TUNE_SHIP_HIT},
    {"TUNE_SHIELD_BUMP", &TUNE_SHIELD_BUMP},
    {"TUNE_INVADERS_LANDED", &TUNE_INVADERS_LANDED},
    {"TUNE_INITIAL_TYPED", &TUNE_INITIAL_TYPED},
    {"TUNE_EXTRA_SHIP", &TUNE_EXTRA_SHIP},
    {"TUNE_NEW_HIGH_SCORE", &TUNE_NEW_HIGH_SCORE},
    {"TUNE_GAME_OVER", &TUNE_GAME_OVER},
    {"TUNE_INTRO_WIPE", &TUNE_INTRO_WIPE},
}};

}  // namespace

// Finds a note by its address, not its contents, since equal notes occur more than once, such as
// {3, 2000} in EXTRA_SHIP_NOTES. A copy of a note is therefore not found. For &MARCH_NOTES[1], the
// end marker, it gives "TUNE_MARCH" and 1.
const char* tune_name(const Note* note, int* note_index) {
    int unused = 0;
    // A caller that wants only the name may pass nullptr; the local takes the index, so the writes
    // below need no further checks.
    if (note_index == nullptr) note_index = &unused;
    *note_index = -1;
    if (note == nullptr) return nullptr;
    for (const NamedTune& entry : CATALOGUE) {
        // Walk the list up to and including its end marker: a pass that has just ended leaves
        // next_note on the marker.
        const Note* first = entry.tune->notes;
        for (int i = 0;; ++i) {
            if (note == &first[i]) {
                *note_index = i;
                return entry.name;
            }
            // Tested after the comparison, so that the marker itself can still match. This is the
            // loop's only way out without a match.
            if (first[i].duration_ticks == 0) break;
        }
    }
    return nullptr;
}

}  // namespace game
