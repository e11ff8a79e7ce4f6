/*
 * Measures a run's speed, its processor and memory use and the delay from a key press to the
 * ship's answer, and prints them as "stats" lines. Measuring begins at the first tick that reaches
 * from_tick_. A press then goes through three steps: key_pressed() has ShipWatch copy the video
 * bytes round the ship, at_tick() notices when they differ, and presented() takes the time of the
 * next frame drawn. Only one press is followed at a time. report() works out the rates from the
 * totals.
 */
#include "host/window/run_stats.hpp"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "game/flow/state_view.hpp"
#include "host/run/input_script.hpp"
#include "pc/pc.hpp"

namespace host {
namespace {

constexpr int SCREEN_LINES = pc::VIDEO_LINES;
constexpr int LINE_BYTES = pc::VIDEO_BYTES_PER_LINE;
// One step of the ship either way: a byte sideways, a few lines up or down.
constexpr int MARGIN_BYTES = 1;
constexpr int MARGIN_LINES = 4;
// A press the ship has not answered by then did not move it.
constexpr std::chrono::milliseconds KEY_ANSWER_LIMIT{250};

// Video memory need not hold the lines one after another, so the line's start comes from
// scan_line_offset.
uint16_t offset_of(int line, int column) {
    return static_cast<uint16_t>(pc::scan_line_offset(static_cast<uint16_t>(line)) + column);
}

double milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double mean(const std::vector<double>& values) {
    if (values.empty()) return 0;
    double sum = 0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

// Takes a copy because it sorts. For 4, 1, 3, 2 the sorted middle pair is 2 and 3, giving 2.5.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void line(std::string& out, const char* name, double value) {
    char text[96];
    std::snprintf(text, sizeof text, "stats %s %.3f\n", name, value);
    out += text;
}

}  // namespace

// Copies the bytes under the ship and a margin as wide as one step, so a move in any direction
// touches something copied. `offsets_` and `bytes_` run in parallel: entry i of one belongs to
// entry i of the other.
void ShipWatch::arm(const uint8_t* video) {
    offsets_.clear();
    bytes_.clear();
    const game::ShipPlace ship = game::ship_place();
    const int rows = ship.rows;
    const int width = ship.width_bytes;
    for (int y = ship.row - MARGIN_LINES; y < ship.row + rows + MARGIN_LINES; ++y) {
        // Near an edge the margin falls outside the screen; those positions are skipped, or their
        // offsets would name other bytes.
        if (y < 0 || y >= SCREEN_LINES) continue;
        for (int x = ship.column - MARGIN_BYTES; x < ship.column + width + MARGIN_BYTES; ++x) {
            if (x < 0 || x >= LINE_BYTES) continue;
            offsets_.push_back(offset_of(y, x));
            bytes_.push_back(video[offsets_.back()]);
        }
    }
}

bool ShipWatch::changed(const uint8_t* video) const {
    for (size_t i = 0; i < offsets_.size(); ++i) {
        if (video[offsets_[i]] != bytes_[i]) return true;
    }
    return false;
}

// No value means no statistics were asked for. A starting tick that is absent or does not parse
// counts as 0, which measures from the start.
std::optional<uint64_t> RunStats::requested() {
    if (std::getenv("FORMATION_STATS") == nullptr) return std::nullopt;
    const char* from = std::getenv("FORMATION_STATS_FROM_TICK");
    if (from == nullptr) return 0;
    return parse_unsigned(from, UINT64_MAX).value_or(0);
}

void RunStats::at_tick(uint64_t tick, const uint8_t* video, Clock::time_point now) {
    // Recorded even before measuring starts, so on the starting tick the last and first tick agree
    // and the tick count is 0.
    last_tick_ = tick;
    last_tick_time_ = now;
    if (!measuring_) {
        if (tick < from_tick_) return;
        measuring_ = true;
        start_ = now;
        start_tick_ = tick;
        start_cpu_seconds_ = process_cpu_seconds();
    }
    // The change is looked for before the time limit, so a press answered on the very tick that
    // passes the limit still counts as answered.
    if (watch_.armed() && watch_.changed(video)) {
        key_to_video_ms_.push_back(milliseconds(now - pressed_at_));
        watch_.disarm();
        awaiting_frame_ = true;
    } else if (watch_.armed() && now - pressed_at_ > KEY_ANSWER_LIMIT) {
        // The ship could not move (at an edge, or not in play): not a latency.
        watch_.disarm();
        ++unanswered_;
    }
}

// Each call adds to the cost of presenting, but only one that drew can end the wait for a frame: a
// call that drew nothing has not shown the ship's move.
void RunStats::presented(Clock::duration spent, double cpu_seconds, bool drew,
                         Clock::time_point now) {
    if (!measuring_) return;
    ++present_calls_;
    present_time_ += spent;
    present_cpu_seconds_ += cpu_seconds;
    if (!drew) return;
    ++frames_drawn_;
    if (awaiting_frame_) {
        key_to_frame_ms_.push_back(milliseconds(now - pressed_at_));
        awaiting_frame_ = false;
    }
}

void RunStats::frame_shown() {
    // Zero stands for "not yet set", so only the first call counts.
    if (first_frame_epoch_ms_ != 0) return;
    // The system clock is used here, unlike the steady clock elsewhere, so that the figure can be
    // set against a time taken outside the process.
    first_frame_epoch_ms_ = std::chrono::duration<double, std::milli>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
}

void RunStats::key_pressed(const uint8_t* video, Clock::time_point when) {
    // A press during an earlier one's wait is ignored: taking it would overwrite pressed_at_ and
    // shorten the delay being measured.
    if (!measuring_ || watch_.armed() || awaiting_frame_) return;
    pressed_at_ = when;
    watch_.arm(video);
}

std::string RunStats::report(const Pacer& pacer, Clock::time_point now) const {
    std::string out;
    if (!measuring_) return "stats nothing measured: the run stopped before the first tick\n";
    const double wall = std::chrono::duration<double>(now - start_).count();
    const double cpu = process_cpu_seconds() - start_cpu_seconds_;
    const double present = std::chrono::duration<double>(present_time_).count();
    const double ticks = static_cast<double>(last_tick_ - start_tick_);
    line(out, "from_tick", static_cast<double>(start_tick_));
    line(out, "wall_seconds", wall);
    line(out, "ticks", ticks);
    // The rate is taken up to the last tick, not up to `now`, so time between that tick and the
    // report does not lower it: 300 ticks in 2 s give 150 even if the report comes a second later.
    const double tick_span = std::chrono::duration<double>(last_tick_time_ - start_).count();
    line(out, "ticks_per_second", tick_span > 0 ? ticks / tick_span : 0);
    line(out, "worst_lateness_ms", milliseconds(pacer.worst_lateness()));
    line(out, "stalls", pacer.stalls());
    line(out, "forgiven_ms", milliseconds(pacer.forgiven()));
    line(out, "held_ms", milliseconds(pacer.held()));
    line(out, "quiet_skips", pacer.skips());
    line(out, "quiet_skipped_ms", milliseconds(pacer.skipped()));
    line(out, "cpu_seconds", cpu);
    // Covers all threads, so it can exceed 100 when several are busy at once.
    line(out, "cpu_percent", wall > 0 ? 100 * cpu / wall : 0);
    line(out, "present_calls", present_calls_);
    line(out, "sleeps_per_second", wall > 0 ? sleeps_ / wall : 0);
    line(out, "frames_drawn", frames_drawn_);
    line(out, "present_wall_seconds", present);
    line(out, "present_wall_percent", wall > 0 ? 100 * present / wall : 0);
    line(out, "present_cpu_seconds", present_cpu_seconds_);
    line(out, "present_cpu_percent", wall > 0 ? 100 * present_cpu_seconds_ / wall : 0);
    line(out, "resident_mb", static_cast<double>(resident_bytes()) / (1024 * 1024));
    line(out, "peak_resident_mb", static_cast<double>(peak_resident_bytes()) / (1024 * 1024));
    line(out, "first_frame_epoch_ms", first_frame_epoch_ms_);
    line(out, "key_presses_timed", static_cast<double>(key_to_video_ms_.size()));
    line(out, "key_presses_unanswered", unanswered_);
    // The medians, means and worst values are printed only when there are samples; max_element on
    // an empty list would give an end iterator that must not be read.
    if (!key_to_video_ms_.empty()) {
        line(out, "key_to_video_median_ms", median(key_to_video_ms_));
        // The answer is often at once (the ship's next step falls in the frame the key starts)
        // or a frame or two later: the median jumps between the two, the mean does not.
        line(out, "key_to_video_mean_ms", mean(key_to_video_ms_));
        line(out, "key_to_video_worst_ms",
             *std::max_element(key_to_video_ms_.begin(), key_to_video_ms_.end()));
    }
    if (!key_to_frame_ms_.empty()) {
        line(out, "key_to_frame_median_ms", median(key_to_frame_ms_));
        line(out, "key_to_frame_mean_ms", mean(key_to_frame_ms_));
        line(out, "key_to_frame_worst_ms",
             *std::max_element(key_to_frame_ms_.begin(), key_to_frame_ms_.end()));
    }
    return out;
}

// User and system time of the whole process, added up over its threads.
double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts the calling thread alone, so a difference between two readings means something only if
// both were taken on the same thread.
double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

uint64_t resident_bytes() {
    // /proc/self/statm: total pages, then resident pages.
    std::ifstream statm("/proc/self/statm");
    uint64_t total = 0, resident = 0;
    // Gives 0 where the file is absent or does not parse.
    if (!(statm >> total >> resident)) return 0;
    // The count is in pages: 5000 pages of 4096 bytes are 20,480,000 bytes, about 19.5 in the
    // report's megabytes.
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

uint64_t peak_resident_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

}  // namespace host
