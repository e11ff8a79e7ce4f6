/*
 * Compares the game's object table, counters and explosion queue with the rules they should obey
 * after a pass of the play loop, and describes the first rule found broken. The checks read the
 * game's global state and change none of it. Most judge a single moment, but the queue check also
 * keeps a snapshot of the last pass it accepted, so the checker has to run once for each pass: a
 * skipped pass could make two finished explosions look like an error. While the wave number is 0
 * only the video, record and bomb count rules apply.
 */
#include "invariants.hpp"

#include <algorithm>
#include <cstdio>

#include "game/assets/sprites.hpp"
#include "game/play/formation.hpp"
#include "game/play/objects.hpp"
#include "game/play/saucer.hpp"
#include "game/play/ship.hpp"
#include "game/state/game_state.hpp"
#include "pc/pc.hpp"

namespace soak {
namespace {

constexpr int SCREEN_ROWS = 200;
// A column is one byte of a CGA line, not a pixel, so 80 of them span the screen.
constexpr int SCREEN_COLUMNS = 80;
constexpr int INVADER_SLOT_END = game::SLOT_FIRST_INVADER + game::INVADER_COUNT;
// Invader slots run row by row, nine to a row, and the slot arithmetic below depends on that
// layout.
constexpr int FORMATION_COLUMNS = 9;
constexpr int FORMATION_ROWS = 5;

// Where the play parts keep their records, beyond the screen itself.
constexpr int INVADER_MIN_ROW = 36;     // the top row at set-up; the march never climbs
constexpr int INVADER_MAX_COLUMN = 73;  // the right edge turns the march
constexpr int MISSILE_MIN_COLUMN = 3;   // launched 3 columns right of the ship's edge
constexpr int MISSILE_MAX_COLUMN = game::SHIP_MAX_COLUMN + 3;
constexpr int MISSILE_MIN_ROW = 18;  // removed on reaching it
constexpr int MISSILE_MAX_ROW = game::SHIP_MAX_ROW - 10;
constexpr int BOMB_MIN_ROW = INVADER_MIN_ROW + 16;  // dropped just under an invader
constexpr int SHIELD_ROW = 160;
constexpr int SHIELD_FIRST_COLUMN = 12;
constexpr int SHIELD_SPACING = 13;

// Indexed by the kind itself, so the names must stay in the order of the KIND_ values. A kind of 7
// or more, as a damaged record may hold, gives "?" instead of a read past the table.
const char* kind_name(uint8_t kind) {
    static constexpr const char* names[] = {"none", "ship",   "missile", "invader",
                                            "bomb", "saucer", "shield"};
    return kind < 7 ? names[kind] : "?";
}

// CGA memory keeps even rows in one bank and odd rows in another 0x2000 bytes on, 80 bytes to a
// row. Row 37, column 5 is 0x2000 + 18 * 80 + 5 = 0x25A5.
int expected_offset(const game::GameObject& object) {
    return (object.row & 1 ? 0x2000 : 0) + object.row / 2 * 80 + object.column;
}

// Compares addresses, not pictures: the pointer must be exactly the start of one of the frames, so
// one into the middle of a sprite fails.
bool in_ring(const game::Sprite* frame, const game::Sprite* first, int frames) {
    for (int i = 0; i < frames; ++i) {
        if (frame == &first[i]) return true;
    }
    return false;
}

// The slot must be an invader's, or the index leaves the array. The tenth invader is 9 slots after
// the first, and 9 / 9 = 1 picks the second row's sprites.
const game::Sprite* invader_ring(int slot) {
    static const game::Sprite* const rings[FORMATION_ROWS] = {
        game::SPR_INVADER_ROW1, game::SPR_INVADER_ROW2, game::SPR_INVADER_ROW3,
        game::SPR_INVADER_ROW4, game::SPR_INVADER_ROW5};
    return rings[(slot - game::SLOT_FIRST_INVADER) / FORMATION_COLUMNS];
}

// The frames a record of its kind may show, and the flags it may carry.
bool frame_allowed(int slot, const game::GameObject& object) {
    const game::Sprite* f = object.frame;
    switch (object.kind) {
        case game::KIND_SHIP:
            return in_ring(f, game::SPR_SHIP, 2);
        case game::KIND_MISSILE:
            return in_ring(f, game::SPR_MISSILE, 2);
        case game::KIND_INVADER:
            // The slot matters only here: each formation row has its own two frames, while the
            // explosion is shared by all rows.
            return in_ring(f, invader_ring(slot), 2) || in_ring(f, game::SPR_EXPLOSION, 2);
        case game::KIND_BOMB:
            return in_ring(f, game::SPR_BOMB, 2);
        case game::KIND_SAUCER:
            return in_ring(f, game::SPR_SAUCER_A, 2) || in_ring(f, game::SPR_SAUCER_B, 2) ||
                   in_ring(f, game::SPR_EXPLOSION, 2);
        case game::KIND_SHIELD:
            return f == game::SPR_SHIELD;
        default:
            return false;
    }
}

bool flags_allowed(const game::GameObject& object) {
    const uint8_t f = object.flags;
    switch (object.kind) {
        case game::KIND_SHIP:
            return f == 0 || f == game::OBJ_ACTIVE || f == (game::OBJ_ACTIVE | game::OBJ_DYING);
        case game::KIND_INVADER:
            // The mask turns away any bit an invader has no use for; the second test then refuses
            // dying or can-fire without active.
            return (f & ~(game::OBJ_ACTIVE | game::OBJ_DYING | game::OBJ_CAN_FIRE)) == 0 &&
                   (f == 0 || (f & game::OBJ_ACTIVE));
        case game::KIND_SAUCER:
            // A dying saucer carries the dying flag alone, whereas a dying ship or invader keeps
            // its active flag beside it.
            return f == 0 || f == game::OBJ_ACTIVE || f == game::OBJ_DYING;
        default:
            return f == 0 || f == game::OBJ_ACTIVE;  // missile, bombs, shields
    }
}

// The tests follow the order of the table, and each range relies on the lower slots having been
// dealt with above it. Reordering the lines would give wrong kinds.
uint8_t expected_kind(int slot) {
    if (slot == game::SLOT_SHIP) return game::KIND_SHIP;
    if (slot == game::SLOT_MISSILE) return game::KIND_MISSILE;
    if (slot < INVADER_SLOT_END) return game::KIND_INVADER;
    if (slot < game::SLOT_SAUCER) return game::KIND_BOMB;
    if (slot == game::SLOT_SAUCER) return game::KIND_SAUCER;
    return game::KIND_SHIELD;
}

// Both ends are inclusive and refer to the record's top left corner.
struct Bounds {
    int min_row, max_row, min_column, max_column;
};

// The place a record in play may have, by kind: the screen with its frame, and the limits its
// own part keeps.
Bounds bounds_of(int slot, const game::GameObject& object) {
    // The frame is dereferenced here, so callers must have ruled out a null one. The last row and
    // column are those where the whole sprite still fits.
    const int last_row = SCREEN_ROWS - object.frame->rows;
    const int last_column = SCREEN_COLUMNS - object.frame->width;
    switch (object.kind) {
        case game::KIND_SHIP:
            return {game::SHIP_MIN_ROW, game::SHIP_MAX_ROW, 0, game::SHIP_MAX_COLUMN};
        case game::KIND_MISSILE:
            return {MISSILE_MIN_ROW, MISSILE_MAX_ROW, MISSILE_MIN_COLUMN, MISSILE_MAX_COLUMN};
        case game::KIND_INVADER:
            return {INVADER_MIN_ROW, game::LANDING_ROW, 0, INVADER_MAX_COLUMN};
        case game::KIND_BOMB:
            return {BOMB_MIN_ROW, last_row, 0, last_column};
        case game::KIND_SAUCER:
            return {game::SAUCER_ROW, game::SAUCER_ROW, 0, game::SHIP_MAX_COLUMN};
        default: {
            // A shield never moves, so its minimum and maximum are the same: the second one
            // belongs at column 12 + 13 * 1 = 25.
            const int column =
                SHIELD_FIRST_COLUMN + SHIELD_SPACING * (slot - game::SLOT_FIRST_SHIELD);
            return {SHIELD_ROW, SHIELD_ROW, column, column};
        }
    }
}

// Text beyond 255 characters is cut off, not overrun. As with printf, the arguments must have the
// types the pattern names.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

// A slot of -1 means that no single record is to blame. Otherwise the record's present contents
// are added to the detail, while they still show the broken state.
Violation violation(const char* invariant, int slot, std::string detail) {
    if (slot >= 0) detail += " [" + describe_record(slot) + "]";
    return Violation{invariant, slot, std::move(detail)};
}

}  // namespace

std::string describe(const Violation& v) {
    std::string text = v.invariant;
    if (v.slot >= 0) text += format(", slot %d", v.slot);
    return text + ": " + v.detail;
}

// Has to cope with damaged records, since it is called for those that failed a check: a null frame
// prints as "none" and one without a known name as "?". The slot itself is not range-checked. The
// steps are printed as signed, so 0xFF shows as -1.
std::string describe_record(int slot) {
    const game::GameObject& o = game::run_variables.object_table[slot];
    int frame_number = 0;
    const char* frame = o.frame ? sprite_name(o.frame, &frame_number) : "none";
    return format(
        "%s flags 0x%02X offset 0x%04X row %d column %d frame %s#%d steps %d timer %u link %u",
        kind_name(o.kind), o.flags, o.screen_offset, o.row, o.column, frame ? frame : "?",
        frame_number, static_cast<int8_t>(o.steps), o.timer, o.link);
}

std::optional<Violation> InvariantChecker::check_video() const {
    if (pc::stray_video_accesses() == 0) return std::nullopt;
    return violation("video_bounds", -1,
                     format("%llu video accesses past the 16 KB buffer, the last at offset 0x%X",
                            static_cast<unsigned long long>(pc::stray_video_accesses()),
                            pc::last_stray_video_offset()));
}

// The order of the tests matters. The kind comes first because the later rules are chosen by it,
// and the frame is checked before the bounds because those read its size.
std::optional<Violation> InvariantChecker::check_records() const {
    for (int slot = 0; slot < game::OBJECT_COUNT; ++slot) {
        const game::GameObject& o = game::run_variables.object_table[slot];
        if (o.kind != expected_kind(slot))
            return violation("kind", slot, "the slot's kind changed");
        if (!flags_allowed(o)) return violation("flags", slot, "flags its kind never carries");
        // No flags means a free record; its frame and position may be left over from earlier use
        // and are not judged.
        if (o.flags == 0) continue;
        if (o.frame == nullptr || !frame_allowed(slot, o)) {
            return violation("frame", slot, "a frame that is not one of its kind's");
        }
        // The position is stored twice, as a video offset and as row and column, and a move has to
        // update both.
        if (o.screen_offset != expected_offset(o)) {
            return violation("position", slot,
                             format("screen_offset and (row, column) differ: (%d, %d) is 0x%04X",
                                    o.row, o.column, expected_offset(o)));
        }
        const Bounds b = bounds_of(slot, o);
        // Some kinds' limits take no account of the sprite's size, so the far edges are tested
        // too: at column 73 a frame 7 bytes wide just fits, one of 8 does not.
        const bool on_screen =
            o.row + o.frame->rows <= SCREEN_ROWS && o.column + o.frame->width <= SCREEN_COLUMNS;
        if (!on_screen || o.row < b.min_row || o.row > b.max_row || o.column < b.min_column ||
            o.column > b.max_column) {
            return violation("bounds", slot,
                             format("outside rows %d..%d, columns %d..%d or the screen", b.min_row,
                                    b.max_row, b.min_column, b.max_column));
        }
    }
    return std::nullopt;
}

std::optional<Violation> InvariantChecker::check_counts() const {
    int bombs = 0;
    for (int slot = game::SLOT_FIRST_BOMB; slot < game::SLOT_FIRST_BOMB + game::MAX_BOMBS; ++slot) {
        if (game::run_variables.object_table[slot].flags & game::OBJ_ACTIVE) ++bombs;
    }
    if (bombs != game::game_state.bombs_in_flight) {
        return violation("bombs_in_flight", -1,
                         format("bombs_in_flight is %d but %d bomb records are active",
                                game::game_state.bombs_in_flight, bombs));
    }
    if (game::game_state.wave_number == 0)
        return std::nullopt;  // the records still hold an earlier game
    int invaders = 0;
    for (int slot = game::SLOT_FIRST_INVADER; slot < INVADER_SLOT_END; ++slot) {
        // An exploding invader still has flags and so still counts; it leaves the total only when
        // its record is freed.
        if (game::run_variables.object_table[slot].flags != 0) ++invaders;
    }
    if (invaders != game::game_state.invaders_left) {
        return violation("invaders_left", -1,
                         format("invaders_left is %d but %d invader records are not freed",
                                game::game_state.invaders_left, invaders));
    }
    return std::nullopt;
}

// Walks the chain of exploding invaders from head to tail, then compares it with the chain of the
// previous pass. Slot 0 serves as the null link, so an empty queue has both head and tail at 0.
std::optional<Violation> InvariantChecker::check_queue() {
    if (game::game_state.wave_number == 0) {
        // Forgets the old snapshot, so that a new game is not compared with the queue of the one
        // before.
        known_ = false;
        return std::nullopt;
    }
    const game::ExplosionQueue& q = game::game_state.explosion_queue;
    std::array<uint8_t, 45> queue{};
    int length = 0;
    bool in_queue[game::OBJECT_COUNT] = {};
    if ((q.head == 0) != (q.tail == 0)) {
        return violation("explosion_queue", -1, format("head %d but tail %d", q.head, q.tail));
    }
    for (int slot = q.head; slot != 0;) {
        // This has to come before the slot is used as an index, because a corrupt link could point
        // anywhere.
        if (slot < game::SLOT_FIRST_INVADER || slot >= INVADER_SLOT_END) {
            return violation("explosion_queue", -1,
                             format("the chain reaches slot %d, not an invader", slot));
        }
        // Besides ending an endless walk, this lets each invader in only once, which keeps the
        // length within the array.
        if (in_queue[slot]) return violation("explosion_queue", slot, "the chain has a cycle");
        const game::GameObject& o = game::run_variables.object_table[slot];
        if ((o.flags & (game::OBJ_ACTIVE | game::OBJ_DYING)) !=
            (game::OBJ_ACTIVE | game::OBJ_DYING)) {
            return violation("explosion_queue", slot, "a queued invader that is not dying");
        }
        if (length > 0) {
            // Hit earlier, counted down at least as often: never further from its end.
            const game::GameObject& before = game::run_variables.object_table[queue[length - 1]];
            // Steps and timer together form one countdown, with the signed steps as the high part.
            // Steps 3 with timer 100 gives 196,708, which is further from the end than steps 2
            // with timer 65,535, at 196,607.
            const int progress_before = static_cast<int8_t>(before.steps) * 65536 + before.timer;
            const int progress = static_cast<int8_t>(o.steps) * 65536 + o.timer;
            if (progress < progress_before) {
                return violation(
                    "explosion_queue", slot,
                    format("closer to its end than slot %d, queued before it", queue[length - 1]));
            }
        }
        in_queue[slot] = true;
        queue[length++] = static_cast<uint8_t>(slot);
        // This test and the next hold the two ends together: the tail must have no link, and the
        // record without a link must be the tail.
        if (slot == q.tail && o.link != 0) {
            return violation("explosion_queue", slot, "the tail links on to another record");
        }
        if (o.link == 0 && slot != q.tail) {
            return violation("explosion_queue", slot,
                             format("the chain ends here, but the tail is slot %d", q.tail));
        }
        slot = o.link;
    }
    // The walk showed that every queued invader is dying; this shows the converse, that every
    // dying one is queued.
    for (int slot = game::SLOT_FIRST_INVADER; slot < INVADER_SLOT_END; ++slot) {
        if ((game::run_variables.object_table[slot].flags & game::OBJ_DYING) && !in_queue[slot]) {
            return violation("explosion_queue", slot, "a dying invader missing from the queue");
        }
    }

    // Against the previous pass of the same wave: at most the head finished, and every
    // invader behind the old tail is one hit since, so the order of the queue is that of the hits.
    const bool same_wave = known_ && game_ == game::run_variables.game_counter &&
                           wave_ == game::game_state.wave_number;
    if (same_wave) {
        // True if the old queue, less its first entries, opens the new one. The length test comes
        // first so that unused zero entries are never compared.
        const auto rest_leads = [&](int drop) {
            return queue_length_ - drop <= length &&
                   std::equal(queue_.begin() + drop, queue_.begin() + queue_length_, queue.begin());
        };
        // Finds the fewest entries that must have left. With 12, 20, 31 before and 20, 31, 40 now,
        // dropping none fails and dropping one fits. Dropping them all always fits, so the search
        // ends.
        int drop = 0;
        while (drop < queue_length_ && !rest_leads(drop)) ++drop;
        // An invader taken from the middle lands here as well: from 12, 20, 31 to 12, 31 nothing
        // fits until all three are dropped.
        if (drop > 1) {
            return violation(
                "explosion_queue", -1,
                format("%d invaders left the queue in one pass, or not from its head", drop));
        }
        // A hit alone does not lower the count; each explosion that ended takes exactly one off.
        if (game::game_state.invaders_left != invaders_left_ - drop) {
            return violation("invaders_left", -1,
                             format("went from %d to %d while %d explosions ended", invaders_left_,
                                    game::game_state.invaders_left, drop));
        }
        // The survivors fill the front of the new queue, so newcomers start right after them: with
        // 3 before and 1 gone, at index 2.
        for (int i = queue_length_ - drop; i < length; ++i) {
            const game::GameObject& o = game::run_variables.object_table[queue[i]];
            if (o.steps != 7 || o.timer < 54) {
                return violation("explosion_queue", queue[i],
                                 "joined the queue this pass, but not at the start of its "
                                 "explosion");
            }
        }
    }
    // Reached only when every test has passed. The fields are saved together, since the next pass
    // needs queue, count, game and wave from the same moment.
    known_ = true;
    game_ = game::run_variables.game_counter;
    wave_ = game::game_state.wave_number;
    invaders_left_ = game::game_state.invaders_left;
    queue_ = queue;
    queue_length_ = length;
    return std::nullopt;
}

// In each column only the lowest active invader may drop bombs. Dying invaders are active too, so
// one keeps the right until its explosion ends and its record is freed.
std::optional<Violation> InvariantChecker::check_bomb_droppers() const {
    if (game::game_state.wave_number == 0) return std::nullopt;
    for (int column = 0; column < FORMATION_COLUMNS; ++column) {
        // Stays at -1 for an empty column. No slot equals that, so no invader there may carry the
        // can-fire flag.
        int lowest = -1;
        for (int row = FORMATION_ROWS - 1; row >= 0 && lowest < 0; --row) {
            const int slot = game::SLOT_FIRST_INVADER + row * FORMATION_COLUMNS + column;
            if (game::run_variables.object_table[slot].flags & game::OBJ_ACTIVE) lowest = slot;
        }
        for (int row = 0; row < FORMATION_ROWS; ++row) {
            const int slot = game::SLOT_FIRST_INVADER + row * FORMATION_COLUMNS + column;
            const bool can_fire = game::run_variables.object_table[slot].flags & game::OBJ_CAN_FIRE;
            if (can_fire != (slot == lowest)) {
                return violation("bomb_droppers", slot,
                                 can_fire ? "may drop bombs but is not its column's lowest"
                                          : "its column's lowest invader may not drop bombs");
            }
        }
    }
    return std::nullopt;
}

// Stops at the first broken rule. If an earlier check fails, the queue check does not run and its
// snapshot stays at an older pass, so results after a violation are not reliable.
std::optional<Violation> InvariantChecker::check_pass() {
    if (auto v = check_video()) return v;
    if (auto v = check_records()) return v;
    if (auto v = check_counts()) return v;
    if (auto v = check_queue()) return v;
    return check_bomb_droppers();
}

}  // namespace soak
