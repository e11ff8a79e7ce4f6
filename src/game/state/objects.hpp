#pragma once
// The object table's records: everything that moves or can be struck during play is one record
// of a single fixed table. Its order decides which object a contact finds and the order of the
// march. The table itself is one of the run's variables (game_state.hpp); what acts on it is
// play/objects.hpp.
#include <array>
#include <cstdint>

namespace game {

struct Sprite;  // a frame of a picture (display/sprite.hpp): the record points at its frame

enum ObjectKind : uint8_t {
    KIND_NONE = 0,
    KIND_SHIP = 1,
    KIND_MISSILE = 2,
    KIND_INVADER = 3,
    KIND_BOMB = 4,
    KIND_SAUCER = 5,
    KIND_SHIELD = 6,
};

constexpr uint8_t OBJ_ACTIVE = 0x01;    // in play: contacts find it
constexpr uint8_t OBJ_DYING = 0x02;     // running its dying sequence
constexpr uint8_t OBJ_CAN_FIRE = 0x04;  // the lowest living invader of a column

struct GameObject {
    uint8_t kind;            // fixed by the slot
    uint8_t anim_reload;     // calls of animate_object between frame changes; 3 everywhere
    uint8_t flags;           // OBJ_*
    int8_t heading;          // saucer: +1 right, -1 left
    uint16_t screen_offset;  // top-left byte of the current frame
    uint8_t row;             // scan line of the top edge
    uint8_t column;          // byte column of the left edge
    const Sprite* frame;     // the frame shown; also the object's rectangle
    uint8_t anim_count;      // countdown of animate_object, read as signed
    uint16_t value;          // ScoreUnits when destroyed
    uint16_t timer;          // per kind
    uint16_t counter;        // per kind
    uint8_t count;           // per kind (the ship's reserve count is read as signed)
    uint8_t steps;           // steps left of a dying sequence, read as signed
    uint16_t link;  // ship: a ScreenOffset; invader: next slot in the explosion queue, 0 none

    bool operator==(const GameObject&) const = default;
};

constexpr uint8_t SLOT_SHIP = 0;
constexpr uint8_t SLOT_MISSILE = 1;
constexpr uint8_t SLOT_FIRST_INVADER = 2;
constexpr uint8_t INVADER_COUNT = 45;
constexpr uint8_t SLOT_FIRST_BOMB = 47;
constexpr uint8_t MAX_BOMBS = 3;
constexpr uint8_t SLOT_SAUCER = 50;
constexpr uint8_t SLOT_FIRST_SHIELD = 51;
constexpr uint8_t SHIELD_COUNT = 5;
constexpr uint8_t OBJECT_COUNT = 56;

using ObjectTable = std::array<GameObject, OBJECT_COUNT>;

constexpr ObjectKind kind_of_slot(unsigned slot) {
    if (slot == SLOT_SHIP) return KIND_SHIP;
    if (slot == SLOT_MISSILE) return KIND_MISSILE;
    if (slot < SLOT_FIRST_BOMB) return KIND_INVADER;
    if (slot < SLOT_SAUCER) return KIND_BOMB;
    if (slot == SLOT_SAUCER) return KIND_SAUCER;
    return KIND_SHIELD;
}

// The table at program load.
constexpr ObjectTable loaded_object_table() {
    ObjectTable table{};
    for (unsigned slot = 0; slot < OBJECT_COUNT; ++slot) {
        table[slot].kind = kind_of_slot(slot);
        table[slot].anim_reload = 3;
        table[slot].anim_count = 3;
    }
    return table;
}

}  // namespace game
