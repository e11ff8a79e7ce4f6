/*
 * Turns speaker changes, stamped in machine cycles, into tab-separated lines stamped in fractional
 * ticks. Tick boundaries feed the clock, which the log only reads through a reference, so the
 * clock must outlive the log. With no file open, changes still reach the next sink.
 */
#include "host/run/speaker_log.hpp"

#include <cstdio>

namespace host {

void TickClock::boundary(uint64_t tick, uint64_t cycles) {
    // Only consecutive ticks update the period, since a jump would measure several ticks as one.
    if (tick == tick_ + 1 && cycles > cycles_) period_cycles_ = cycles - cycles_;
    tick_ = tick;
    cycles_ = cycles;
}

double TickClock::tick_at(uint64_t cycles) const {
    uint64_t period = period_cycles_ != 0 ? period_cycles_ : GAME_TICK_PERIOD_CYCLES;
    // Ordering the unsigned subtraction avoids wraparound. With tick 10 at cycle 1000 and period
    // 200, cycle 950 gives 9.75.
    double since = cycles >= cycles_ ? static_cast<double>(cycles - cycles_)
                                     : -static_cast<double>(cycles_ - cycles);
    return static_cast<double>(tick_) + since / static_cast<double>(period);
}

SpeakerLog::~SpeakerLog() = default;

bool SpeakerLog::open(const std::string& path, std::string& error) {
    if (!file_.open(path, error)) return false;
    path_ = path;
    file_.write("tick\tcount\tgate\tdata\n");
    return true;
}

bool SpeakerLog::close(std::string& error) {
    if (!file_.is_open()) return true;
    return file_.commit(error);
}

void SpeakerLog::speaker_changed(uint64_t cycles, pc::SpeakerState state) {
    if (file_.is_open()) {
        char line[64];
        const int length =
            std::snprintf(line, sizeof line, "%.4f\t%u\t%d\t%d\n", clock_.tick_at(cycles),
                          unsigned{state.count}, state.gate ? 1 : 0, state.data ? 1 : 0);
        if (length > 0) file_.write(std::string_view(line, static_cast<size_t>(length)));
    }
    if (next_ != nullptr) next_->speaker_changed(cycles, state);
}

}  // namespace host
