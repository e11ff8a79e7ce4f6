// Placeholder: the PC layer's owner deletes this file when the chips are written.
#include "pc/pc.hpp"

namespace pc {
void power_on(uint16_t) {}
void set_host(HostPort*) {}
// Time stands still here even after advance(), so a caller that loops until the clock moves would
// never finish.
uint64_t now_cycles() {
    return 0;
}
uint64_t ticks() {
    return 0;
}
void advance(uint64_t) {}
void advance_to_next_tick() {}
void key_press(PcKey) {}
void key_release(PcKey) {}
void release_all_keys() {}
const uint8_t* video_memory() {
    // Static storage starts zeroed and outlives the call, so the returned pointer stays valid and
    // is the same each time.
    static uint8_t memory[16384];
    return memory;
}
uint8_t cga_mode_control() {
    return 0;
}
uint8_t cga_colour_select() {
    return 0;
}
uint32_t video_generation() {
    return 0;
}
void set_speaker_sink(SpeakerSink*) {}
SpeakerState speaker_state() {
    return {};
}
BiosCursor bios_cursor() {
    return {};
}
int bios_key_buffer(uint16_t*, int) {
    return 0;
}
uint8_t bios_video_mode() {
    return 0;
}
}  // namespace pc
