// Placeholder: the module's owner replaces this file whole.
#include "game/play/objects.hpp"

Contact resolve_contact(const GameObject&, uint16_t) {
    return {KIND_NONE, nullptr};
}
bool object_contains(const GameObject&, uint8_t, uint8_t) {
    return false;
}
