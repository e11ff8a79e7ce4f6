#pragma once
// The thin layer through which the game reaches the BIOS and the PC hardware. Game code outside
// machine/ never includes a src/pc header; everything it needs of the PC is here (the video
// buffer's layout comes from pc/video_buffer.hpp, a header of plain numbers).
#include <cstdint>

#include "pc/video_buffer.hpp"

namespace game {

namespace machine {

// An interrupt service routine. Handlers chain to the previous one by a tail call
// (`return previous();`), which is our form of the far jump the game makes.
using Handler = void (*)();

// ---- Interrupts -------------------------------------------------------------------------------
void disable_interrupts();  // cli
void enable_interrupts();   // sti
Handler get_vector(uint8_t number);
void set_vector(uint8_t number, Handler handler);

// A busy wait's one test: the clock jumps to the next interrupt (a tick or a key) and delivers
// it, so that a spin on a timer or a flag costs the host nothing. Interrupts must be enabled.
void wait_for_interrupt();

// ---- Time the processor spends ----------------------------------------------------------------
void play_pass();                      // one pass of the play loop
void empty_loop(uint32_t iterations);  // an empty count-down loop of that many iterations

// ---- Ports ------------------------------------------------------------------------------------
uint8_t in(uint16_t port);
void out(uint16_t port, uint8_t value);

// ---- The CGA's 16 KB video buffer at 0xB8000 --------------------------------------------------
// Its size and the place of its scan lines, as the PC layer has them.
using pc::scan_line_offset;
using pc::VIDEO_BYTES;
using pc::VIDEO_BYTES_PER_LINE;
using pc::VIDEO_LINES;
using pc::VIDEO_ODD_BANK;
using pc::VIDEO_OFFSET_MASK;

// The offset is taken modulo 16 KB, as the CGA mirrors its buffer: no access leaves it. Reads
// (the game's sensing) are apart from writes, so that the screen counts as changed only when
// something was written.
uint8_t video_read(uint16_t offset);
void video_write(uint16_t offset, uint8_t value);
uint16_t video_word(uint16_t offset);  // a read: the little-endian word at offset, offset + 1

// ---- BIOS video service, interrupt 10h ----------------------------------------------------------
void int10_set_mode(uint8_t mode);                       // AH=00h: mode 4 or 5; clears the screen
void int10_set_cursor(uint8_t row, uint8_t column);      // AH=02h, display page 0
void int10_teletype(uint8_t character, uint8_t colour);  // AH=0Eh in graphics mode
void int10_set_background(uint8_t colour);               // AH=0Bh, BH=0
void int10_select_palette(uint8_t value);                // AH=0Bh, BH=1: lowest bit is the palette

// ---- BIOS keyboard service, interrupt 16h -------------------------------------------------------
// Keys are scan code << 8 | character.
bool int16_key_waiting(uint16_t& key);  // AH=01h: reports the first key, leaves it in the buffer
uint16_t int16_read_key();              // AH=00h: waits for a key and removes it

// ---- BIOS bootstrap loader, interrupt 19h -----------------------------------------------------
[[noreturn]] void int19_restart();

}  // namespace machine

}  // namespace game
