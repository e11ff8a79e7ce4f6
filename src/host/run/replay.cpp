/*
 * Keeps a replay's speed and seek target, and boots the machine again whenever a SeekBack is
 * thrown out of the run. The seek functions return true when the target lies behind `now`, which
 * only a new boot can reach.
 */
#include "host/run/replay.hpp"

#include <algorithm>

namespace host {

double ReplayPosition::speed() const {
    // Step 3 gives 8 and step -2 gives 0.25; the step is negated because a negative shift is
    // undefined.
    return speed_step_ >= 0 ? static_cast<double>(1 << speed_step_)
                            : 1.0 / static_cast<double>(1 << -speed_step_);
}

bool ReplayPosition::seek(uint64_t now, int64_t delta_ticks) {
    const int64_t wanted = static_cast<int64_t>(now) + delta_ticks;
    // Signed arithmetic lets a seek past the start stop at 0: tick 100 with -9108 gives 0.
    return seek_to(now, wanted < 0 ? 0 : static_cast<uint64_t>(wanted));
}

bool ReplayPosition::seek_to(uint64_t now, uint64_t tick) {
    target_ = std::min(tick, length_);
    return target_ < now;
}

BootEnd run_replay(pc::HostPort& host, RunControl& control, pc::SpeakerSink* sink,
                   uint16_t start_count, const std::optional<KeptScore>& kept) {
    for (;;) {
        control.rewind();
        try {
            return boot_and_run(host, sink, start_count, BootExtras{kept});
        } catch (const SeekBack&) {
            // Powered on again below, and run fast to the target the host keeps.
        }
    }
}

}  // namespace host
