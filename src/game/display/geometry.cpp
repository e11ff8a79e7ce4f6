#include "game/display/geometry.hpp"

#include "game/machine/machine.hpp"

namespace game {

// Even lines live in the first bank and odd lines in the second, so one line down is a bank
// flip, plus a line's width when the flip lands back in the even bank.
ScreenOffset next_scan_line(ScreenOffset offset) {
    ScreenOffset line = offset ^ ODD_BANK;
    if ((line & ODD_BANK) == 0) line = static_cast<ScreenOffset>(line + BYTES_PER_LINE);
    return line;
}

// Above line 0 this lands at 0x1FB0 + column, in the even bank's undisplayed tail: callers keep
// to lines 0..199 themselves.
ScreenOffset previous_scan_line(ScreenOffset offset) {
    ScreenOffset line = offset ^ ODD_BANK;
    if ((line & ODD_BANK) != 0) line = static_cast<ScreenOffset>(line - BYTES_PER_LINE);
    return line;
}

Position offset_to_position(ScreenOffset offset) {
    // The buffer is 16 KB and mirrored beyond, so only the low 14 bits name a place; this also
    // keeps the row within 8 bits for any offset.
    const uint16_t in_buffer = offset & machine::VIDEO_OFFSET_MASK;
    const uint16_t in_bank = in_buffer & ~ODD_BANK;
    const uint8_t odd = (in_buffer & ODD_BANK) != 0 ? 1 : 0;
    return {static_cast<uint8_t>(2 * (in_bank / BYTES_PER_LINE) + odd),
            static_cast<uint8_t>(in_bank % BYTES_PER_LINE)};
}

void place_object(GameObject& object, ScreenOffset offset) {
    const Position position = offset_to_position(offset);
    object.screen_offset = offset;
    object.row = position.row;
    object.column = position.column;
}

void clear_screen() {
    for (uint16_t offset = 0; offset < machine::VIDEO_BYTES; ++offset)
        machine::video_write(offset, 0);
}

const Sprite* animate_object(GameObject& object) {
    // The countdown is a signed byte: one left at 0 (or wrapped below) changes frame at once.
    object.anim_count = static_cast<uint8_t>(object.anim_count - 1);
    if (static_cast<int8_t>(object.anim_count) > 0) return object.frame;
    object.anim_count = object.anim_reload;
    object.frame = object.frame->link;
    return object.frame;
}

const Sprite* advance_frame(GameObject& object) {
    object.frame = object.frame->link;
    return object.frame;
}

}  // namespace game
