// The game's machine layer: every call goes straight to our PC. The only game file that sees
// src/pc.
#include "game/machine/machine.hpp"

#include <type_traits>

#include "pc/bios_keyboard.hpp"
#include "pc/bios_video.hpp"
#include "pc/cga.hpp"
#include "pc/clock.hpp"
#include "pc/cpu.hpp"
#include "pc/host_port.hpp"
#include "pc/ivt.hpp"
#include "pc/ports.hpp"

namespace game {

namespace machine {

// Handlers go to and from the PC's vector table without a cast; if the two declarations ever part,
// the build stops here.
static_assert(std::is_same_v<Handler, pc::ivt::Handler>);

void disable_interrupts() {
    pc::cpu::disable_interrupts();
}

void enable_interrupts() {
    pc::cpu::enable_interrupts();
}

Handler get_vector(uint8_t number) {
    return pc::ivt::get(number);
}

void set_vector(uint8_t number, Handler handler) {
    pc::ivt::set(number, handler);
}

void wait_for_interrupt() {
    pc::cpu::wait_for_interrupt();
}

void play_pass() {
    pc::cpu::end_of_pass();
    // Every pass is charged the same cost, however much work it did.
    pc::cpu::spend(pc::clock::pass_cost_cycles);
}

void empty_loop(uint32_t iterations) {
    // Widened to 64 bits before the multiplication, so that a large iteration count does not wrap
    // at 32 bits.
    pc::cpu::spend(uint64_t{iterations} * pc::clock::empty_iteration_cost_cycles);
}

uint8_t in(uint16_t port) {
    return pc::ports::in(port);
}

void out(uint16_t port, uint8_t value) {
    pc::ports::out(port, value);
}

namespace {
// The mirror keeps every offset inside the buffer, but the game never means one past it:
// counted for the soak test and the fuzzers.
void check_video_offset(uint16_t offset) {
    // The mask is also the last valid offset: in a 16 KB buffer 0x3FFF passes and 0x4000 is
    // counted. The access itself still goes ahead.
    if (offset > pc::cga::MEMORY_MASK) [[unlikely]] {
        pc::cpu::note_stray_video_access(offset);
    }
}
}  // namespace

uint8_t video_read(uint16_t offset) {
    check_video_offset(offset);
    return pc::cga::read_byte(offset);
}

void video_write(uint16_t offset, uint8_t value) {
    check_video_offset(offset);
    pc::cga::write_byte(offset, value);
}

uint16_t video_word(uint16_t offset) {
    // Stricter by one than the byte check, because a word also takes the byte after it: at 0x3FFF
    // the second byte would already lie past the end.
    if (offset >= pc::cga::MEMORY_MASK) [[unlikely]] {
        pc::cpu::note_stray_video_access(offset);
    }
    const uint8_t* memory = pc::cga::memory();
    // Each byte's offset is wrapped separately, so a word at 0x3FFF takes its low byte from there
    // and its high byte from offset 0. Bytes 0x34, 0x12 in memory order give 0x1234.
    return static_cast<uint16_t>(memory[offset & pc::cga::MEMORY_MASK] |
                                 memory[(offset + 1) & pc::cga::MEMORY_MASK] << 8);
}

void int10_set_mode(uint8_t mode) {
    pc::bios::set_mode(mode);
}

void int10_set_cursor(uint8_t row, uint8_t column) {
    pc::bios::set_cursor(row, column);
}

void int10_teletype(uint8_t character, uint8_t colour) {
    pc::bios::teletype(character, colour);
}

void int10_set_background(uint8_t colour) {
    pc::bios::set_background(colour);
}

void int10_select_palette(uint8_t value) {
    pc::bios::select_palette(value);
}

bool int16_key_waiting(uint16_t& key) {
    return pc::bios::key_waiting(key);
}

uint16_t int16_read_key() {
    return pc::bios::read_key();
}

void int19_restart() {
    // The exception unwinds the whole call stack, which is how this function keeps its promise not
    // to return. Code between here and the handler must let it through; a noexcept function on the
    // way would end the program.
    throw pc::MachineRestart{};
}

}  // namespace machine

}  // namespace game
