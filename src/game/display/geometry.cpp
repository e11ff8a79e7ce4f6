// Placeholder: the module's owner replaces this file whole.
#include "game/display/geometry.hpp"

ScreenOffset next_scan_line(ScreenOffset o) {
    return o;
}
ScreenOffset previous_scan_line(ScreenOffset o) {
    return o;
}
Position offset_to_position(ScreenOffset) {
    return {};
}
void place_object(GameObject&, ScreenOffset) {}
void clear_screen() {}
const Sprite* animate_object(GameObject& o) {
    return o.frame;
}
const Sprite* advance_frame(GameObject& o) {
    return o.frame;
}
