#pragma once
// Announcements that blink in time with a tune: each phase lasts one full play of it.
#include <cstdint>

#include "game/display/text.hpp"
#include "game/machine/sound.hpp"

namespace game {

// count phases, printing on odd ones and erasing on even ones; the game stands still meanwhile.
void blink_text(const TextRecord& record, const SoundSequence& tune, uint8_t count);

}  // namespace game
