/*
 * Runs one boot from freshly loaded variables to the exception that ends it, with the host and
 * sink attached by a scope guard and a restart or halt turned into a BootEnd.
 */
#include "host/run/boot.hpp"

#include "game/flow/start_up.hpp"
#include "game/state/game_state.hpp"

namespace host {
namespace {

// Takes the host and the sink off the machine however the run ends.
struct Connection {
    Connection(pc::HostPort& host, pc::SpeakerSink* sink) {
        pc::set_host(&host);
        pc::set_speaker_sink(sink);
    }
    ~Connection() {
        pc::set_host(nullptr);
        pc::set_speaker_sink(nullptr);
    }
    // Not copyable: a copy's destructor would detach the host while the original still needs it.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

}  // namespace

BootEnd boot_and_run(pc::HostPort& host, pc::SpeakerSink* sink, uint16_t start_count,
                     const BootExtras& extras) {
    game::load_game_variables();
    // Set after the load, which would otherwise wipe the kept score.
    if (extras.high_score)
        game::keep_high_score(extras.high_score->units, extras.high_score->initials.data());
    pc::power_on(start_count);
    Connection connection(host, sink);
    try {
        game::start_up();
    } catch (const pc::MachineRestart&) {
        return BootEnd::restart;
    } catch (const pc::MachineHalt&) {
        return BootEnd::halt;
    }
}

}  // namespace host
