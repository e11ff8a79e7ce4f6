#pragma once
// One boot of the PC, as every host and the soak do it: the program loaded afresh, the PC
// powered on, the game entered at start_up, and the stop caught.
#include <array>
#include <cstdint>
#include <optional>

#include "pc/host_port.hpp"
#include "pc/pc.hpp"

namespace host {

// A high score the host kept from an earlier run, put in place as the program is loaded.
struct KeptHighScore {
    uint16_t units;  // 5 points each
    std::array<char, 3> initials;
};

// What a host may add to a boot; nothing by default, so a boot is the program as loaded.
struct BootExtras {
    std::optional<KeptHighScore> high_score;
};

enum class BootEnd { restart, halt };  // interrupt 19h, or the host's pc::MachineHalt

// Loads the game's variables (so that nothing of an earlier run in this process stays), applies
// the extras, powers the PC on with `start_count` in channel 0 and runs the game until it stops.
// The machine keeps its state for the outputs, but calls neither `host` nor `sink` afterwards.
// Any other exception passes through, with the host and the sink already taken off.
BootEnd boot_and_run(pc::HostPort& host, pc::SpeakerSink* sink, uint16_t start_count,
                     const BootExtras& extras = {});

}  // namespace host
