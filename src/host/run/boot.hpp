#pragma once
// One boot of the PC, as every host and the soak do it: the program loaded afresh, the PC
// powered on, the game entered at start_up, and the stop caught.
#include <cstdint>
#include <optional>

#include "host/keep/score_watcher.hpp"
#include "pc/host_port.hpp"
#include "pc/pc.hpp"

namespace host {

// What a host may add to a boot; nothing by default, so a boot is the program as loaded.
struct BootExtras {
    std::optional<KeptScore> high_score;  // kept from an earlier run, set before start_up
};

enum class BootEnd { restart, halt };  // interrupt 19h, or the host's pc::MachineHalt

// Loads the game's variables (so that nothing of an earlier run in this process stays), applies
// the extras, powers the PC on with `start_count` in channel 0 and runs the game until it stops.
// The machine keeps its state for the outputs, but calls neither `host` nor `sink` afterwards.
// Any other exception passes through, with the host and the sink already taken off.
BootEnd boot_and_run(pc::HostPort& host, pc::SpeakerSink* sink, uint16_t start_count,
                     const BootExtras& extras = {});

}  // namespace host
