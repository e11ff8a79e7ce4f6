#include "host/run/speaker_log.hpp"

namespace host {

void TickClock::boundary(uint64_t tick, uint64_t cycles) {
    if (tick == tick_ + 1 && cycles > cycles_) period_cycles_ = cycles - cycles_;
    tick_ = tick;
    cycles_ = cycles;
}

double TickClock::tick_at(uint64_t cycles) const {
    uint64_t period = period_cycles_ != 0 ? period_cycles_ : GAME_TICK_PERIOD_CYCLES;
    double since = cycles >= cycles_ ? static_cast<double>(cycles - cycles_)
                                     : -static_cast<double>(cycles_ - cycles);
    return static_cast<double>(tick_) + since / static_cast<double>(period);
}

SpeakerLog::~SpeakerLog() {
    if (file_ != nullptr) std::fclose(file_);
}

bool SpeakerLog::open(const std::string& path, std::string& error) {
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    path_ = path;
    std::fputs("tick\tcount\tgate\tdata\n", file_);
    return true;
}

bool SpeakerLog::close(std::string& error) {
    if (file_ == nullptr) return true;
    bool ok = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok) error = "cannot write " + path_;
    return ok;
}

void SpeakerLog::speaker_changed(uint64_t cycles, pc::SpeakerState state) {
    if (file_ != nullptr) {
        std::fprintf(file_, "%.4f\t%u\t%d\t%d\n", clock_.tick_at(cycles), unsigned{state.count},
                     state.gate ? 1 : 0, state.data ? 1 : 0);
    }
    if (next_ != nullptr) next_->speaker_changed(cycles, state);
}

}  // namespace host
