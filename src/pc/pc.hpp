#pragma once
// The PC as its owner sees it: power it on, give it a host, press its keys, look at its screen
// and listen to its speaker. The game reaches the same machine through src/game/machine.
#include <cstdint>
#include <span>

#include "pc/host_port.hpp"
#include "pc/video_buffer.hpp"

namespace pc {

constexpr uint32_t PIT_INPUT_HZ = 1'193'182;

// The channel-0 count at the moment of power-on when the host does not choose one: a fixed start
// time, so that runs repeat.
constexpr uint16_t DEFAULT_START_COUNT = 0x3C5A;

// Every chip, the memory and the clock as a PC has them when the BIOS hands over: the BIOS's
// own timer and keyboard handlers in vectors 8 and 9, PIT channel 0 at the BIOS rate (reload
// 65,536, low then high byte access, counting down by one, so that every count can be read),
// the speaker gate closed, a cleared video buffer, an empty key buffer, interrupts disabled, no
// host attached. `channel0_count` is the running count at cycle 0; port reads cost no time, so
// the game's two unlatched reads at start-up return its low then its high byte: the seed is this
// count with its bytes exchanged (how a host honours --seed).
void power_on(uint16_t channel0_count = DEFAULT_START_COUNT);

// The host the service points call; nullptr for none (unit tests step the clock themselves).
void set_host(HostPort* host);

// ---- The clock -------------------------------------------------------------------------------
// Emulated time in PIT input cycles. Every cost the emulated processor pays is set here, scaled
// by one speed setting; see clock.hpp for the table and the real lengths it gives.
uint64_t now_cycles();
uint64_t ticks();  // channel-0 periods completed since power-on: the headless contract's TICK
// Runs emulated time forward by `cycles`, delivering every interrupt that falls due (tests).
void advance(uint64_t cycles);
// Runs emulated time forward to the next tick boundary, delivering interrupts (tests).
void advance_to_next_tick();
// The one speed setting of the emulated processor, in percent of the early PC the costs are
// chosen for (100, the default): 200 halves every cost. Power-on keeps it.
void set_speed_percent(uint32_t percent);

// ---- The keyboard ----------------------------------------------------------------------------
struct PcKey {
    uint8_t scan;   // set-1 make code
    bool extended;  // sent with the 0xE0 prefix (the grey arrows, right Ctrl)
};
// A physical press or release. Takes effect at the next tick boundary, so that a tick number
// places an event exactly; a held key repeats its make code as a real keyboard does.
void key_press(PcKey key);
void key_release(PcKey key);
void release_all_keys();  // the window lost focus: nothing stays held
// The Pause key (sends E1 1D 45 E1 9D C5 when pressed, nothing when released). Ctrl+Scroll Lock
// is Break: the keyboard sends E0 46 E0 C6 for it.
constexpr PcKey KEY_PAUSE{0x45, true};

// ---- What the host shows ----------------------------------------------------------------------
// The buffer's size and its scan lines' offsets are video_buffer.hpp's (VIDEO_BYTES,
// scan_line_offset).
const uint8_t* video_memory();  // the VIDEO_BYTES bytes
uint8_t cga_mode_control();     // port 0x3D8
uint8_t cga_colour_select();    // port 0x3D9
uint32_t video_generation();    // counts writes to video memory and the CGA's registers; reads
                                // leave it alone

// ---- What the host hears ----------------------------------------------------------------------
struct SpeakerState {
    uint16_t count;  // PIT channel 2 count (0 means 65,536)
    bool gate;       // port 0x61 bit 0
    bool data;       // port 0x61 bit 1
};
class SpeakerSink {
  public:
    virtual ~SpeakerSink() = default;
    virtual void speaker_changed(uint64_t cycles, SpeakerState state) = 0;
};
void set_speaker_sink(SpeakerSink* sink);  // nullptr for none
SpeakerState speaker_state();

// ---- What the dump shows -----------------------------------------------------------------------
struct BiosCursor {
    uint8_t row;
    uint8_t column;
};
BiosCursor bios_cursor();
// The keys waiting in the BIOS buffer, oldest first (scan code << 8 | character), as many as
// `keys` holds; returns how many it wrote.
int bios_key_buffer(std::span<uint16_t> keys);
uint8_t bios_video_mode();

// ---- What soak tests and fuzzers watch --------------------------------------------------------
// Called at the start of every pass of the game's play loop (machine::play_pass), before the
// pass's time is spent and any interrupt runs: the object table exactly as the pass left it.
// nullptr for none, the default; power-on keeps it.
using PassObserver = void (*)();
void set_pass_observer(PassObserver observer);
// Video accesses the game asked for at an offset of 16 KB or more, before the CGA's mirroring
// folded it back into the buffer (a word read counts when its second byte lies past the end).
// The game never means one. Counted since power-on, with the last such offset.
uint64_t stray_video_accesses();
uint32_t last_stray_video_offset();

}  // namespace pc
