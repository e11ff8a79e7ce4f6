// The PC's face to its owner: power-on and what hosts and tests see of the chips.
#include "pc/pc.hpp"

#include "pc/bios_keyboard.hpp"
#include "pc/bios_timer.hpp"
#include "pc/bios_video.hpp"
#include "pc/cga.hpp"
#include "pc/clock.hpp"
#include "pc/cpu.hpp"
#include "pc/ivt.hpp"
#include "pc/keyboard.hpp"
#include "pc/keyboard_controller.hpp"
#include "pc/pic.hpp"
#include "pc/pit.hpp"
#include "pc/ports.hpp"
#include "pc/speaker.hpp"

namespace pc {

void power_on(uint16_t channel0_count) {
    // The clock restarts along with the timer because pit::reset() sets the first tick boundary as
    // an absolute cycle number: a count of 0x3C5A puts it at cycle 15,450, and 0 puts it at
    // 65,536.
    clock::reset();
    cpu::reset();
    pic::reset();
    pit::reset(channel0_count);
    // Must follow pit::reset(), which gives channel 2 its count of 1331; earlier, the speaker
    // would start with the count left from the previous run.
    speaker::reset(pit::channel2_count());
    ports::reset();
    kbc::reset();
    keyboard::reset();
    cga::reset();
    ivt::reset();
    bios::timer_reset();
    bios::keyboard_reset();
    bios::video_reset();
}

void set_host(HostPort* host) {
    cpu::set_host(host);
}

uint64_t now_cycles() {
    return clock::now_cycles();
}

uint64_t ticks() {
    return cpu::ticks();
}

void advance(uint64_t cycles) {
    cpu::advance(cycles);
}

void advance_to_next_tick() {
    cpu::advance_to_next_tick();
}

void set_speed_percent(uint32_t percent) {
    clock::set_speed_percent(percent);
}

void key_press(PcKey key) {
    keyboard::press(key);
}

void key_release(PcKey key) {
    keyboard::release(key);
}

void release_all_keys() {
    keyboard::release_all();
}

const uint8_t* video_memory() {
    return cga::memory();
}

uint8_t cga_mode_control() {
    return cga::mode_control();
}

uint8_t cga_colour_select() {
    return cga::colour_select();
}

uint32_t video_generation() {
    return cga::generation();
}

// The pointer is kept without ownership and survives power_on(), so detach the sink with nullptr
// before destroying it. Attaching does not report the current state; a late listener has to ask
// speaker_state() for it.
void set_speaker_sink(SpeakerSink* sink) {
    speaker::set_sink(sink);
}

SpeakerState speaker_state() {
    return speaker::state();
}

BiosCursor bios_cursor() {
    // The braces fill BiosCursor by position, so the row has to come first.
    return BiosCursor{bios::cursor_row(), bios::cursor_column()};
}

int bios_key_buffer(std::span<uint16_t> keys) {
    return bios::buffered_keys(keys);
}

uint8_t bios_video_mode() {
    return bios::video_mode();
}

void set_pass_observer(PassObserver observer) {
    cpu::set_pass_observer(observer);
}

uint64_t stray_video_accesses() {
    return cpu::stray_video_accesses();
}

uint32_t last_stray_video_offset() {
    return cpu::last_stray_video_offset();
}

}  // namespace pc
