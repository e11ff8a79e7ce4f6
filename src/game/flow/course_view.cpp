// The watcher's summary and the fixed tables, as the read-only view shows them.
#include <cstring>

#include "game/assets/intro_art.hpp"
#include "game/assets/sprites.hpp"
#include "game/assets/title_picture.hpp"
#include "game/assets/tunes.hpp"
#include "game/display/score.hpp"
#include "game/flow/state_view.hpp"
#include "game/screens/controls.hpp"
#include "game/screens/game_over.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"

namespace game {

namespace {

// The tables cannot show a change to the game's code that changes its course: raise this with
// every such change (the golden runs tell when one did), so that older recordings are refused.
// 2: the high-score entry, the score's top, the landing tune, the saucer's first draw and the
// ticks of a BIOS call mended.
constexpr int64_t COURSE_REVISION = 2;

// A frame's size and pixels; its link as the place of the next frame in its ring, not as an
// address, so that the bytes are the same in every build.
// A plain rectangle (the intro's block and bar) has neither pixels nor a ring.
void sprite_bytes(VariableVisitor& v, const char* name, const Sprite& frame, const Sprite* first) {
    const uint8_t link = frame.link != nullptr ? static_cast<uint8_t>(frame.link - first) : 0xFF;
    const uint8_t shape[3] = {frame.rows, frame.width, link};
    v.bytes(name, shape, sizeof shape);
    if (frame.pixels != nullptr)
        v.bytes(name, frame.pixels, static_cast<size_t>(frame.rows) * frame.width);
}

void tune_bytes(VariableVisitor& v, const char* name, const SoundSequence& tune) {
    v.number(name, tune.pass_count);
    for (const Note* note = tune.notes;; ++note) {
        const uint8_t bytes[3] = {note->duration_ticks, static_cast<uint8_t>(note->divisor),
                                  static_cast<uint8_t>(note->divisor >> 8)};
        v.bytes(name, bytes, sizeof bytes);
        if (note->duration_ticks == 0) break;
    }
}

void text_bytes(VariableVisitor& v, const char* name, const TextRecord& record) {
    const uint8_t place[3] = {record.colour, record.row, record.column};
    v.bytes(name, place, sizeof place);
    v.text(name, record.characters);
}

}  // namespace

GameSummary game_summary() {
    GameSummary summary{};
    summary.game_counter = run_variables.game_counter;
    summary.demo = run_variables.demo_mode != 0;
    summary.level = level_in_force();
    summary.score_units = game_state.score;
    summary.high_score_units = run_variables.high_score;
    std::memcpy(summary.initials, run_variables.initials_characters, sizeof summary.initials);
    summary.initials[3] = '\0';
    summary.random_state = run_variables.random_state;
    // ship_deploy lowers the count below 0 exactly when it reports none left.
    summary.out_of_ships = static_cast<int8_t>(ship().count) < 0;
    return summary;
}

void visit_course_tables(VariableVisitor& v) {
    v.number("COURSE_REVISION", COURSE_REVISION);
    for (const SkillParameters& p : SKILL_TABLE) {
        const uint16_t row[6] = {p.ships_per_game, p.ship_step_delay,    p.bomb_step_delay,
                                 p.bomb_drop_mask, p.missile_step_delay, p.formation_min_delay};
        for (uint16_t value : row) v.number("SKILL_TABLE", value);
    }
    for (const SpriteRing& ring : SPRITE_CATALOGUE)
        for (uint8_t i = 0; i < ring.frames; ++i)
            sprite_bytes(v, ring.name, ring.first[i], ring.first);
    const struct {
        const char* name;
        const SoundSequence& tune;
    } tunes[] = {
        {"TUNE_MISSILE_FIRED", TUNE_MISSILE_FIRED},
        {"TUNE_MISSILE_STOPPED", TUNE_MISSILE_STOPPED},
        {"TUNE_MARCH", TUNE_MARCH},
        {"TUNE_INVADER_HIT", TUNE_INVADER_HIT},
        {"TUNE_SAUCER", TUNE_SAUCER},
        {"TUNE_SAUCER_HIT", TUNE_SAUCER_HIT},
        {"TUNE_SHIP_HIT", TUNE_SHIP_HIT},
        {"TUNE_SHIELD_BUMP", TUNE_SHIELD_BUMP},
        {"TUNE_INVADERS_LANDED", TUNE_INVADERS_LANDED},
        {"TUNE_INITIAL_TYPED", TUNE_INITIAL_TYPED},
        {"TUNE_EXTRA_SHIP", TUNE_EXTRA_SHIP},
        {"TUNE_NEW_HIGH_SCORE", TUNE_NEW_HIGH_SCORE},
        {"TUNE_GAME_OVER", TUNE_GAME_OVER},
        {"TUNE_INTRO_WIPE", TUNE_INTRO_WIPE},
    };
    for (const auto& t : tunes) tune_bytes(v, t.name, t.tune);
    const struct {
        const char* name;
        const Sprite* frame;
    } intro[] = {
        {"RECT_INTRO_BLOCK", RECT_INTRO_BLOCK},
        {"RECT_INTRO_INNER", RECT_INTRO_INNER},
        {"RECT_INTRO_BAR", RECT_INTRO_BAR},
        {"SPR_INTRO_CORNER", SPR_INTRO_CORNER},
    };
    for (const auto& p : intro) sprite_bytes(v, p.name, *p.frame, p.frame);
    for (int i = 0; i < TITLE_GLYPHS && TITLE_GLYPH_LIST[i] != nullptr; ++i)
        sprite_bytes(v, "TITLE_GLYPH_LIST", *TITLE_GLYPH_LIST[i], TITLE_GLYPH_LIST[i]);
    v.bytes("TITLE_PICTURE", TITLE_PICTURE.data(), TITLE_PICTURE.size());
    // The initials record shows the run's initials: the digest takes them as the program loads
    // them, so that it never depends on what an earlier run in the same process left there.
    const RunVariables loaded{};
    const TextRecord initials_as_loaded{initials_record.colour, initials_record.row,
                                        initials_record.column, loaded.initials_characters};
    const struct {
        const char* name;
        const TextRecord& record;
    } texts[] = {
        {"controls_record", controls_record},
        {"new_high_score_record", new_high_score_record},
        {"congratulations_record", congratulations_record},
        {"game_over_record", game_over_record},
        {"bonus_record", bonus_record},
        {"initials_record", initials_as_loaded},
        {"presents_record", presents_record},
        {"maker_record_1", maker_record_1},
        {"maker_record_2", maker_record_2},
    };
    for (const auto& t : texts) text_bytes(v, t.name, t.record);
    v.text("default_initials", default_initials);
}

}  // namespace game
