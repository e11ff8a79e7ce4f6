// Blinking announcements: each phase lasts one full play of its tune.
#include "game/display/blink.hpp"

#include "game/machine/sound.hpp"

namespace game {

void blink_text(const TextRecord& record, const SoundSequence& tune, uint8_t count) {
    for (unsigned phase = 1; phase <= count; ++phase) {
        if (phase % 2 == 1) {
            print_text(record);
        } else {
            erase_text(record);
        }
        // With quiet on nothing starts, so the phases follow each other without delay.
        play_tune_and_wait(tune);
    }
}

}  // namespace game
