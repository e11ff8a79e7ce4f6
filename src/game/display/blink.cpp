// Placeholder: the module's owner replaces this file whole.
#include "game/display/blink.hpp"

void blink_text(const TextRecord&, const SoundSequence&, uint8_t) {}
