/*
 * Turns a recording into a video by running it twice. The first run, under SurveyHost, encodes
 * nothing and notes the emulated cycle of each tick and the games played, so that ticks, times and
 * game numbers can all be resolved to a range of frames. The second, under ExportHost, repeats the
 * run with the same start count and extras and hands that range to a VideoFile, sound and picture
 * together. Both runs leave the emulation by exceptions, and the output name is taken by a rename
 * only after the file has been finished.
 */
#include "host/video/export.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "game/flow/state_view.hpp"
#include "host/picture/screen_watcher.hpp"
#include "host/picture/sharp_scaler.hpp"
#include "host/run/boot.hpp"
#include "host/run/report.hpp"
#include "host/run/run_control.hpp"
#include "host/run/runner.hpp"
#include "host/run/verify.hpp"
#include "host/sound/speaker_audio.hpp"
#include "host/video/video_file.hpp"
#include "host/video/yuv.hpp"
#include "pc/cga.hpp"
#include "pc/pc.hpp"

namespace host {
namespace {

constexpr int SAMPLE_RATE_HZ = 48000;
// By the figures in the header a frame is 19,912 cycles and a sample about 24.86, so a frame
// carries about 801.03 samples. The division is not whole, which is why sound is rendered up to a
// cycle and not by a fixed count a frame.
constexpr uint64_t FRAME_CYCLES = pc::cga::FRAME_CYCLES;
constexpr double CYCLES_PER_SAMPLE = double(pc::PIT_INPUT_HZ) / SAMPLE_RATE_HZ;

// The handler does nothing but set this flag, a type that a signal handler may write. ExportHost
// looks at it on each tick, and run_export_video between the two passes.
volatile std::sig_atomic_t stop_requested = 0;
extern "C" void request_stop(int) {
    stop_requested = 1;
}

// SIGINT and SIGTERM stop the export (and so remove its temporary file) rather than the process.
class StopSignals {
  public:
    StopSignals() {
        // Cleared first, so that a stop asked of an earlier export in this process does not end
        // this one. The handlers found here are put back by the destructor.
        stop_requested = 0;
        interrupt_ = std::signal(SIGINT, request_stop);
        terminate_ = std::signal(SIGTERM, request_stop);
    }
    ~StopSignals() {
        std::signal(SIGINT, interrupt_);
        std::signal(SIGTERM, terminate_);
    }
    // A copy would put the old handlers back when it died, while the first object still counts on
    // its own.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    void (*interrupt_)(int);
    void (*terminate_)(int);
};

// Thrown by ExportHost to unwind out of the emulation. It carries no reason: either stop_requested
// is set, or the host's error_ holds what the file reported.
struct Stopped {};

// The temporary file beside the video, removed unless the export is kept.
class PartialFile {
  public:
    // Makes an empty file with a unique name in the target's own folder, so that the later rename
    // stays within one file system. For "clips/a.mp4" the pattern is
    // "clips/.a.mp4.partial-XXXXXX". On failure path_ stays empty and the destructor has nothing
    // to remove.
    bool create(const std::string& out, std::string& error) {
        namespace fs = std::filesystem;
        const fs::path target(out);
        fs::path folder = target.parent_path();
        if (folder.empty()) folder = ".";
        // Built a part at a time: GCC 12 sees a false overlap in "." + a temporary string.
        std::string hidden = ".";
        hidden += target.filename().string();
        hidden += ".partial-XXXXXX";
        std::string pattern = (folder / hidden).string();
        // mkstemp writes the chosen letters over the X's, so it needs a writable, null-terminated
        // copy.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        if (fd < 0) {
            error = "cannot write " + out + ": " + std::strerror(errno);
            return false;
        }
        // mkstemp's file is the owner's alone; a video is as readable as any file written here.
        const mode_t mask = umask(0);
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // the file mode 0644.
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        // Only the name is kept: the video is written later through its path, not through this
        // descriptor.
        close(fd);
        path_ = name.data();
        return true;
    }
    const std::string& path() const { return path_; }
    // A successful rename replaces any file already at `out` and clears path_, which tells the
    // destructor to leave the file alone. After a failed one path_ still stands, so the temporary
    // file is removed.
    bool keep_as(const std::string& out, std::string& error) {
        if (std::rename(path_.c_str(), out.c_str()) != 0) {
            error = "cannot write " + out + ": " + std::strerror(errno);
            return false;
        }
        path_.clear();
        return true;
    }
    ~PartialFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }

  private:
    std::string path_;
};

// The first pass, headless as --verify runs: the games, and the cycle at every tick, so that
// ticks become times.
class SurveyHost : public pc::HostPort {
  public:
    SurveyHost(RunControl& control, GameWatcher& watcher, std::vector<uint64_t>& cycles)
        : control_(control), watcher_(watcher), cycles_(cycles) {}
    // Fills the table in which the index is the tick and the value its cycle. If ticks jump from 5
    // to 8, the resize gives 6, 7 and 8 the current cycle, so no entry is left without a time. The
    // assignment after it also covers a tick that already has an entry, such as tick 0.
    void pump_input(uint64_t tick) override {
        if (cycles_.size() <= tick) cycles_.resize(tick + 1, pc::now_cycles());
        cycles_[tick] = pc::now_cycles();
        watcher_.sample(tick, game::game_summary());
        control_.at_tick(tick);
    }
    // Nothing is shown and nothing waited for, so the pass is not held to real time.
    void present() override {}
    void wait_until(uint64_t) override {}

  private:
    RunControl& control_;
    GameWatcher& watcher_;
    std::vector<uint64_t>& cycles_;
};

// A progress bar on a terminal: the share done, the speed as a multiple of real time, the time
// left.
class Progress {
  public:
    // Two independent outputs: a bar on stderr when that is a terminal, and plain "done total"
    // lines on stdout when `lines` asks for them. With neither, at() returns at once.
    Progress(uint64_t frames, bool lines)
        : frames_(frames), lines_(lines), shown_(isatty(STDERR_FILENO) == 1) {
        began_ = std::chrono::steady_clock::now();
    }
    void at(uint64_t frame) {
        if (!shown_ && !lines_) return;
        const auto now = std::chrono::steady_clock::now();
        // At most one update in 200 ms, but the last frame is let through whatever the time, so
        // the display ends at the full count.
        if (frame < frames_ && now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        if (lines_) {
            std::printf("%llu %llu\n", static_cast<unsigned long long>(frame),
                        static_cast<unsigned long long>(frames_));
            std::fflush(stdout);
        }
        if (!shown_) return;
        const double spent = std::chrono::duration<double>(now - began_).count();
        // The guards here and below keep a zero total, a zero time or a zero share from being
        // divided by.
        const double done = frames_ == 0 ? 1.0 : double(frame) / double(frames_);
        const double video_seconds = double(frame) * FRAME_CYCLES / pc::PIT_INPUT_HZ;
        const double speed = spent > 0 ? video_seconds / spent : 0;
        // Assumes the rest goes at the average speed so far: 10 s spent on a quarter of the frames
        // gives 40 s in all, so 30 s left.
        const double left = done > 0 ? spent / done - spent : 0;
        constexpr int WIDTH = 30;
        char bar[WIDTH + 1];
        const int filled = static_cast<int>(done * WIDTH);
        for (int i = 0; i < WIDTH; ++i) bar[i] = i < filled ? '#' : '.';
        bar[WIDTH] = '\0';
        // The carriage return draws each bar over the last one. No newline is written until end(),
        // which must therefore come before any other message to the terminal.
        std::fprintf(stderr, "\r[%s] %3d%%  %.1fx real time  %d:%02d left ", bar,
                     static_cast<int>(done * 100), speed, static_cast<int>(left) / 60,
                     static_cast<int>(left) % 60);
        std::fflush(stderr);
    }
    void end() {
        if (shown_) std::fputc('\n', stderr);
    }

  private:
    uint64_t frames_;
    bool lines_;  // for the window, which runs the export and shows its progress
    bool shown_;
    std::chrono::steady_clock::time_point began_, last_{};
};

// The second pass: each frame due at a tick boundary scaled, converted and encoded, the sound
// rendered up to the boundary.
class ExportHost : public pc::HostPort, public pc::SpeakerSink {
  public:
    // Frame numbers count from power-on, and the range is half open: first_frame is encoded,
    // end_frame is not. The references must outlive the host. samples_ holds a tenth of a second,
    // 4800 samples, which caps the size of a rendered block.
    ExportHost(RunControl& control, VideoFile& file, VideoSize size, Scaling mode, int scale,
               uint64_t first_frame, uint64_t end_frame, Progress& progress)
        : control_(control),
          file_(file),
          size_(size),
          scale_(scale),
          first_frame_(first_frame),
          end_frame_(end_frame),
          progress_(progress),
          renderer_(SAMPLE_RATE_HZ),
          picture_(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT),
          scaled_(static_cast<size_t>(size.width) * size.height),
          samples_(SAMPLE_RATE_HZ / 10) {
        scaler_.mode = mode;
    }

    // Changes go straight to the renderer, without a SpeakerQueue. pump_input renders no sample
    // past the current cycle, so a change reported afterwards still lies ahead of the samples
    // already made.
    void speaker_changed(uint64_t cycles, pc::SpeakerState state) override {
        renderer_.change(static_cast<double>(cycles), state);
    }
    // Does the pass's work at each tick boundary: takes the frames that have come due, then brings
    // the sound up to the present.
    void pump_input(uint64_t tick) override {
        if (stop_requested) throw Stopped{};
        const uint64_t now = pc::now_cycles();
        // A tick may bring no frame, one or several. With next_frame_ at 0 and `now` at 60,000,
        // frames 0 to 3 are due, as 3 x 19,912 is 59,736, and all four show the screen as it
        // stands now.
        while (next_frame_ < end_frame_ && next_frame_ * FRAME_CYCLES <= now) {
            if (next_frame_ >= first_frame_) {
                // The sound goes first, up to the frame's start, so that samples and frames reach
                // the file in nearly the order of their times.
                render_sound(next_frame_ * FRAME_CYCLES);
                encode_frame();
                progress_.at(next_frame_ + 1 - first_frame_);
            }
            // Frames before the first wanted one are only counted: the emulation has to pass
            // through them, but they cost no scaling or encoding.
            ++next_frame_;
        }
        // The whole range is encoded, so the rest of the recording need not run. The last frame's
        // own sound is still owed, and finish() renders it.
        if (next_frame_ >= end_frame_) throw pc::MachineHalt{};
        render_sound(now);
        control_.at_tick(tick);
    }
    void present() override {}
    void wait_until(uint64_t) override {}

    // The sound of the last frame, up to its end: the emulation has reached at least its start,
    // and nothing changes the speaker after the export's last tick.
    bool finish(std::string& error) {
        // No stop request is looked at here, so a Stopped can only come from a failed write, with
        // its reason in error_.
        try {
            render_sound(end_frame_ * FRAME_CYCLES);
        } catch (const Stopped&) {
            error = error_;
            return false;
        }
        return true;
    }
    const std::string& error() const { return error_; }

  private:
    // Renders every sample before `cycles`; those before the first frame are heard by no one.
    void render_sound(uint64_t cycles) {
        const double start = double(first_frame_ * FRAME_CYCLES);
        // Each round either jumps to the first frame's start or renders one block, until less than
        // a whole sample fits before `cycles`. What is left over waits for the next call. From
        // cursor 0 to cycle 19,912 that is 801 samples, with 0.03 of a sample carried on.
        for (;;) {
            const double cursor = renderer_.cursor_cycles();
            const double until = double(cycles);
            if (cursor < start && cursor + CYCLES_PER_SAMPLE > start) {
                // Within a sample of the first frame: the rest of the way unheard, so that the
                // first sample is the first frame's.
                renderer_.move_cursor(start);
                continue;
            }
            if (cursor + CYCLES_PER_SAMPLE > until) return;
            size_t count = static_cast<size_t>((until - cursor) / CYCLES_PER_SAMPLE);
            // A block that begins before the first frame is cut short there, so no block mixes
            // samples to drop with samples to keep.
            const bool before_start = cursor < start;
            if (before_start)
                count = std::min(count, static_cast<size_t>((start - cursor) / CYCLES_PER_SAMPLE));
            count = std::min(count, samples_.size());
            std::span<int16_t> block(samples_.data(), count);
            renderer_.render(block);
            // The lead-in is rendered although it is thrown away, because the renderer's level and
            // wave phase at the first frame come from what went before it.
            if (before_start) continue;
            if (!file_.write_samples(block, error_)) throw Stopped{};
        }
    }

    // Draws only what changed since the last encoded frame. This works because picture_, scaled_
    // and the file's planes all keep their contents from one frame to the next.
    void encode_frame() {
        // The first frame asks for the whole screen, since none of the buffers holds a picture
        // yet.
        const bool whole = next_frame_ == first_frame_;
        const ScreenUpdate& update = watcher_.look(pc_screen(), whole);
        // Fetched even when nothing changed: the same picture is then written again, so the video
        // keeps its constant frame rate.
        YuvPlanes planes = file_.next_frame(error_);
        if (planes.planes[0] == nullptr) throw Stopped{};
        if (!update.empty()) {
            const std::array<Rgb, 4> light = watcher_.light();
            std::array<uint32_t, 4> colours;
            // Packs each colour as 0x00RRGGBB: red 0x55, green 0xFF and blue 0x55 make 0x0055FF55.
            for (int v = 0; v < 4; ++v)
                colours[v] = uint32_t(light[v].r) << 16 | uint32_t(light[v].g) << 8 | light[v].b;
            watcher_.map_update(colours, picture_.data());
            const Rect where = scaler_.place(size_.width, size_.height, scale_);
            if (update.whole) {
                // A whole update converts the full video area, including what lies outside
                // `where`, not just the placed picture.
                scaler_.draw(picture_.data(), SCREEN_WIDTH, SCREEN_HEIGHT, scaled_.data(),
                             size_.width, size_.height, size_.width, where, 0);
                rgb_to_yuv420(scaled_.data(), size_.width, size_.height, size_.width,
                              {0, 0, size_.width, size_.height}, planes);
            } else {
                // draw_part returns the rectangle of the scaled image it touched, and only that is
                // converted. An area that comes out empty is skipped.
                for (const PixelRect& area : update.areas) {
                    const Rect drawn =
                        scaler_.draw_part(picture_.data(), SCREEN_WIDTH, SCREEN_HEIGHT,
                                          scaled_.data(), size_.width, size_.height, size_.width,
                                          where, {area.x, area.y, area.width, area.height});
                    if (drawn.width > 0 && drawn.height > 0)
                        rgb_to_yuv420(scaled_.data(), size_.width, size_.height, size_.width, drawn,
                                      planes);
                }
            }
        }
        if (!file_.write_frame(error_)) throw Stopped{};
    }

    RunControl& control_;
    VideoFile& file_;
    VideoSize size_;
    int scale_;
    uint64_t first_frame_, end_frame_;
    // Counted from power-on, not from first_frame_.
    uint64_t next_frame_ = 0;
    Progress& progress_;
    ScreenWatcher watcher_;
    PictureScaler scaler_;
    SpeakerRenderer renderer_;
    std::vector<uint32_t> picture_, scaled_;
    std::vector<int16_t> samples_;
    // Filled by the VideoFile calls before Stopped is thrown. A stop by signal does not set it.
    std::string error_;
};

// The cycle a point names: a tick through the survey's table, a time directly; clamped to the run.
uint64_t point_cycles(const ExportPoint& point, const std::vector<uint64_t>& cycles) {
    // 1.5 s becomes cycle 1,789,773. A time beyond the end becomes the last tick's cycle, and a
    // tick beyond it the last entry: tick 1200 in a table of 1001 entries reads entry 1000. The
    // table must not be empty.
    if (point.is_time)
        return std::min(static_cast<uint64_t>(std::llround(point.seconds * pc::PIT_INPUT_HZ)),
                        cycles.back());
    return cycles[std::min<uint64_t>(point.tick, cycles.size() - 1)];
}

}  // namespace

// Bare digits are ticks and anything else must be a time, so "90" is ninety ticks and "90s" ninety
// seconds. Returns nothing for text that fits neither form.
std::optional<ExportPoint> parse_export_point(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const bool digits_only =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits_only) {
        std::optional<uint64_t> tick = parse_unsigned(text, UINT64_MAX);
        if (!tick) return std::nullopt;
        return ExportPoint{false, *tick, 0};
    }
    // [[H:]M:]S[.frac], or S[.frac] followed by "s".
    std::string body = text;
    const bool seconds_suffix = body.back() == 's';
    if (seconds_suffix) body.pop_back();
    std::vector<std::string> fields;
    size_t begin = 0;
    for (;;) {
        const size_t colon = body.find(':', begin);
        // For the last field `colon` is npos, and the oversized length is cut by substr to the end
        // of the text. A trailing colon, or a lone "s", yields an empty field, which is refused
        // below.
        fields.push_back(body.substr(begin, colon - begin));
        if (colon == std::string::npos) break;
        begin = colon + 1;
    }
    // The suffix goes with a single field only: "1:30s" is refused.
    if (fields.size() > 3 || (seconds_suffix && fields.size() > 1)) return std::nullopt;
    double seconds = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string& f = fields[i];
        const bool last = i + 1 == fields.size();
        int dots = 0;
        // A dot needs a digit on both sides, so ".5" and "5." are refused. Only the last field may
        // have one, so "1.5:30" is refused too.
        bool ok = !f.empty() && f.front() != '.' && f.back() != '.';
        for (char c : f) {
            if (c == '.')
                ++dots;
            else if (c < '0' || c > '9')
                ok = false;
        }
        if (!ok || dots > (last ? 1 : 0) || f.size() > 12) return std::nullopt;
        const double value = std::strtod(f.c_str(), nullptr);
        // Minutes and seconds after the first field stay below 60.
        if (i > 0 && value >= 60) return std::nullopt;
        // Each step moves the earlier fields up by a factor of 60: "1:02:03.5" goes 1, 62, 3723.5.
        // The first field has no limit of 60, so "90:00" is 5400 seconds.
        seconds = seconds * 60 + value;
    }
    return ExportPoint{true, 0, seconds};
}

VideoSize video_size_for_scale(int scale) {
    if (scale <= 0) return {1280, 960};
    // The height is a multiple of 240 and so even at any scale, which suits chroma planes of half
    // the rows.
    return {SCREEN_WIDTH * scale, 240 * scale};
}

// Checks the options, then the output path, then the recording, so that mistakes show before the
// long passes. Each early return destroys `partial`, which removes the temporary file.
int run_export_video(const Options& options) {
    const std::string& out = options.export_video_path;
    const std::optional<VideoContainer> container = container_for_path(out);
    if (!container) {
        report("--export-video: " + out + " does not end in .mp4, .webm or .mkv");
        return EXIT_BAD_USAGE;
    }
    std::optional<ExportPoint> from, to;
    // The pointers let one loop body fill both `from` and `to`. An empty option counts as not
    // given and leaves its point unset.
    for (auto [text, point, name] : {std::tuple{&options.export_from, &from, "--from"},
                                     std::tuple{&options.export_to, &to, "--to"}}) {
        if (text->empty()) continue;
        *point = parse_export_point(*text);
        if (!*point) {
            report(std::string(name) + ": \"" + *text +
                   "\" is neither a tick count nor a time (90s, 1:30, 1:02:03.5)");
            return EXIT_BAD_USAGE;
        }
    }
    if (options.export_game && (from || to)) {
        report("--game picks a whole game: give it or --from and --to, not both");
        return EXIT_BAD_USAGE;
    }
    // The error_code form does not throw when the path does not exist yet, which is the usual
    // case. A folder of that name would otherwise only make the rename fail, after all the work.
    std::error_code is_folder_failed;
    if (std::filesystem::is_directory(out, is_folder_failed)) {
        report("cannot write " + out + ": it is a folder");
        return EXIT_OUTPUT_FAILED;
    }
    PartialFile partial;
    std::string error;
    if (!partial.create(out, error)) {
        report(error);
        return EXIT_OUTPUT_FAILED;
    }

    // The recording, refused as --verify refuses it.
    Options run = options;
    // Planned from a copy of the options, with the recording put in as the run's input.
    run.input_path = options.export_recording_path;
    std::optional<RunPlan> plan = plan_run(run, error);
    if (!plan) {
        report(error);
        return EXIT_BAD_USAGE;
    }
    if (!plan->ticks) {
        report("the recording " + options.export_recording_path +
               " has no stop line, so it has no end: give --ticks N");
        return EXIT_BAD_USAGE;
    }
    const uint16_t start_count =
        plan->seed ? start_count_for_seed(*plan->seed) : pc::DEFAULT_START_COUNT;
    const BootExtras extras{plan->high_score};

    StopSignals signals;
    GameWatcher watcher;
    // Begins with tick 0 at cycle 0, so cycles.back() is valid even if the survey records nothing.
    std::vector<uint64_t> cycles{0};
    {
        // Each pass gets a RunControl of its own from the same plan, as the first one's has
        // already been run to the end.
        RunControl control(*plan);
        SurveyHost survey(control, watcher, cycles);
        try {
            // No speaker sink: the survey makes no sound.
            boot_and_run(survey, nullptr, start_count, extras);
        } catch (const std::exception& e) {
            report(std::string("the machine stopped on an error: ") + e.what());
            return EXIT_OUTPUT_FAILED;
        }
        watcher.finish(control.tick());
    }
    if (stop_requested) {
        report("the export was stopped; nothing was written");
        return EXIT_OUTPUT_FAILED;
    }

    uint64_t start_cycles = 0, end_cycles = cycles.back();
    if (options.export_game) {
        const std::vector<GameRecord>& games = watcher.games();
        // Games are numbered from 1, hence the n - 1 below.
        const int n = *options.export_game;
        if (n < 1 || n > static_cast<int>(games.size())) {
            report("--game " + std::to_string(n) + ": the recording holds " +
                   std::to_string(games.size()) + (games.size() == 1 ? " game" : " games"));
            return EXIT_BAD_USAGE;
        }
        start_cycles = point_cycles({false, games[n - 1].start_tick, 0}, cycles);
        end_cycles = point_cycles({false, games[n - 1].end_tick, 0}, cycles);
    }
    if (from) start_cycles = point_cycles(*from, cycles);
    if (to) end_cycles = point_cycles(*to, cycles);
    // Rounded up to the first frame starting at or after the cycle: 20,000 gives frame 2, while
    // exactly 19,912 gives frame 1. For the end this is the first frame left out. As end_cycles is
    // no later than the survey's last tick, a repeat of that run brings each wanted frame due.
    const uint64_t first_frame = (start_cycles + FRAME_CYCLES - 1) / FRAME_CYCLES;
    const uint64_t end_frame = (end_cycles + FRAME_CYCLES - 1) / FRAME_CYCLES;
    if (end_frame <= first_frame) {
        report("--export-video: nothing to export between --from and --to");
        return EXIT_BAD_USAGE;
    }

    const VideoSize size = video_size_for_scale(options.scale);
    // The frame rate goes in as the exact fraction PIT_INPUT_HZ / FRAME_CYCLES, so that no
    // rounding builds up between picture and sound.
    const VideoShape shape{size.width, size.height, static_cast<int>(pc::PIT_INPUT_HZ),
                           static_cast<int>(FRAME_CYCLES), SAMPLE_RATE_HZ};
    // Declared after `partial` and so destroyed before it: on failure the file is closed first and
    // removed afterwards.
    VideoFile file;
    // The container is passed along because the temporary name does not end in the video's
    // extension.
    if (!file.open(partial.path(), *container, shape, error)) {
        report(error);
        return EXIT_OUTPUT_FAILED;
    }
    Progress progress(end_frame - first_frame, options.export_progress);
    RunControl control(*plan);
    ExportHost host(control, file, size, options.scaling, options.scale, first_frame, end_frame,
                    progress);
    try {
        boot_and_run(host, &host, start_count, extras);
    } catch (const Stopped&) {
        progress.end();
        // The flag tells the two causes of Stopped apart; without it the reason is the file's own
        // error.
        report(stop_requested ? std::string("the export was stopped; nothing was written")
                              : host.error());
        return EXIT_OUTPUT_FAILED;
    } catch (const std::exception& e) {
        progress.end();
        report(std::string("the machine stopped on an error: ") + e.what());
        return EXIT_OUTPUT_FAILED;
    }
    progress.end();
    // The order matters: the last frame's sound, then the encoders' remaining output and the
    // trailer, then the rename. The first failure skips the rest, so an unfinished file does not
    // take the output's name.
    if (!host.finish(error) || !file.finish(error) || !partial.keep_as(out, error)) {
        report(error);
        return EXIT_OUTPUT_FAILED;
    }
    return EXIT_OK;
}

}  // namespace host
