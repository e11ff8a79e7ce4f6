#include "host/window/window.hpp"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/input/key_names.hpp"
#include "host/input/router.hpp"
#include "host/keep/file_access.hpp"
#include "host/keep/paths.hpp"
#include "host/keep/score_watcher.hpp"
#include "host/keep/scores.hpp"
#include "host/keep/settings.hpp"
#include "host/picture/osd.hpp"
#include "host/picture/palette.hpp"
#include "host/picture/scaler.hpp"
#include "host/picture/screen_watcher.hpp"
#include "host/picture/screenshot.hpp"
#include "host/picture/sharp_scaler.hpp"
#include "host/run/board_offer.hpp"
#include "host/run/boot.hpp"
#include "host/run/pacer.hpp"
#include "host/run/quick_start.hpp"
#include "host/run/quiet_watch.hpp"
#include "host/run/replay.hpp"
#include "host/run/runner.hpp"
#include "host/sound/speaker_audio.hpp"
#include "host/window/error_box.hpp"
#include "host/window/gamepad.hpp"
#include "host/window/hall_view.hpp"
#include "host/window/keys_overlay.hpp"
#include "host/window/run_recording.hpp"
#include "host/window/run_stats.hpp"
#include "host/window/sdl_audio.hpp"
#include "host/window/title.hpp"
#include "host/window/video_job.hpp"
#include "host/window/window_picture.hpp"
#include "host/window/window_runs.hpp"
#include "pc/pc.hpp"

namespace host {
namespace {

// SDL's scancodes are the USB HID usages that pc_key_for_usb_usage takes.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_PAUSE == 72 &&
              SDL_SCANCODE_LCTRL == 224);

constexpr std::chrono::microseconds MIN_PUMP_INTERVAL{900};

class WindowHost : public pc::HostPort, private InputSink {
  public:
    // `view`: the window, open already and kept from run to run; `replay`: the recording
    // watched, if one is.
    WindowHost(const Options& options, RunControl& control, SpeakerQueue* audio, RunStats* stats,
               WindowPicture& view, ReplayPosition* replay)
        : options_(options),
          control_(control),
          audio_(audio),
          stats_(stats),
          view_(view),
          replay_(replay) {
        if (audio_ != nullptr) audio_->set_volume(volume_);
    }
    // `watched`: a watch the window began from a live run, which leaving ends for a fresh one,
    // from `from_tick` on (run fast to it).
    void start(bool watched = false, uint64_t from_tick = 0) {
        // The window reads the controllers itself (Gamepads::wait_event), so that a connected one
        // does not make SDL's waits poll every millisecond.
        SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
        gamepads_.start();
        leaves_for_live_ = watched;
        const char* first = watched ? "Esc goes back to the game" : "F1 shows the keys";
        notice(first, FIRST_NOTICE);
        view_.osd().say(first, Pacer::Clock::now());
        if (replay_ != nullptr && from_tick > 0) {
            replay_->seek_to(0, from_tick);
            seek(false);
        }
        update_title();
    }
    // What the window does when this run has stopped.
    const NextRun& next_run() const { return next_; }
    int volume() const { return volume_; }
    // The file this run records into ("" when none): F3 watches it.
    void set_recording(std::string path) { recording_ = std::move(path); }

    // A message for the player while the window runs: on the screen as well as on stderr.
    void say(const std::string& message) { view_.osd().say(message, Pacer::Clock::now()); }
    // From any thread: shown at the next tick boundary, on the emulation's own.
    void say_later(std::string message) {
        std::lock_guard lock(said_later_mutex_);
        said_later_.push_back(std::move(message));
    }
    void show_hall_of(std::string scores_path) { hall_path_ = std::move(scores_path); }  // F2
    void submit_games_with(std::function<void()> submit) { submit_game_ = std::move(submit); }

    // How the player leaves the window: what they changed while playing, and what the state
    // file held before; what they never touched stays out, so the settings file keeps deciding.
    WindowState state_now() const {
        WindowState now = options_.left;
        if (volume_ != opened_volume_ || now.volume) now.volume = volume_;
        const bool full = view_.fullscreen();
        if (full != options_.fullscreen || now.fullscreen) now.fullscreen = full;
        const Size size = view_.size();
        if (size.width > 0 && !full) {
            const Size opened = view_.opened_size();
            if (size.width != opened.width || size.height != opened.height || now.width) {
                now.width = std::clamp(size.width, MIN_WINDOW_SIDE, MAX_WINDOW_SIDE);
                now.height = std::clamp(size.height, MIN_WINDOW_SIDE, MAX_WINDOW_SIDE);
            }
        }
        return now;
    }

    void set_audio(Audio* audio) { audio_device_ = audio; }
    // The key bindings in force, as the keys view lists them (none: the view lists the keys
    // alone).
    void set_bound_keys(std::vector<KeyLine> lines) { bound_keys_ = std::move(lines); }

    void pump_input(uint64_t tick) override {
        show_said_later();
        if (stats_ != nullptr) {
            const bool was_measuring = stats_->measuring();
            stats_->at_tick(tick, pc::video_memory(), Pacer::Clock::now());
            if (!was_measuring && stats_->measuring()) pacer_.reset_figures();
        }
        control_.at_tick(tick);
        if (replay_ != nullptr) replay_at_tick(tick);
        entry_watch_.at_tick(tick, game::game_summary());
        router_.set_game({entry_watch_.entering()});
        if (replay_ == nullptr) last_game_.at_tick(tick, game::game_summary());
        if (audio_ != nullptr) audio_->publish_time(pc::now_cycles());
        // A watched recording keeps its own pace: it never runs ahead quietly.
        if (replay_ == nullptr)
            quiet_.at_tick(pc::now_cycles(), pc::video_generation(), sounds(pc::speaker_state()));
        // The emulation runs a frame's ticks at a time: ask the system for events once a burst
        // (or at once when an event ended the wait), not at every tick of it. A wait that timed
        // out has just asked.
        const Pacer::Clock::time_point now = Pacer::Clock::now();
        if (!woken_by_event_ && now - last_pump_ < MIN_PUMP_INTERVAL) return;
        last_pump_ = now;
        if (woken_by_event_) {
            woken_by_event_ = false;
            handle(waking_event_);
        }
        SDL_GameControllerUpdate();
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(event);
    }

    void present() override {
        // A seek runs at full speed to its target: nothing is shown on the way.
        if (replay_ != nullptr && replay_->seeking(replay_tick_)) return;
        if (quiet_.seen_after(presented_cycles_)) wait_for_frame_time();
        presented_cycles_ = pc::now_cycles();
        update_title();
        update_pointer();
        refresh_osd();
        frame_presented_ = true;
        if (stats_ == nullptr) {
            view_.draw(false);
            return;
        }
        // The thread's CPU clock is a system call each time: one present in PRESENT_SAMPLE is
        // timed, for the whole, so that the measurement costs the run it measures little.
        const bool timed = ++presents_ % PRESENT_SAMPLE == 0;
        const Pacer::Clock::time_point begin = Pacer::Clock::now();
        const double cpu_begin = timed ? thread_cpu_seconds() : 0;
        const bool drew = view_.draw(false);
        const double cpu = timed ? (thread_cpu_seconds() - cpu_begin) * PRESENT_SAMPLE : 0;
        const Pacer::Clock::time_point end = Pacer::Clock::now();
        stats_->presented(end - begin, cpu, drew, end);
    }

    const Pacer& pacer() const { return pacer_; }

    // The emulation runs a frame at a time, as fast as it can, then waits for the wall clock to
    // reach that frame's time: one wake-up a frame, and a frame's changes are on the screen as its
    // time begins. A key or any other event ends the wait at once, so that it reaches the PC at
    // the next tick; between frames the emulation waits only when more than a frame ahead.
    void wait_until(uint64_t emulated_cycles) override {
        if (audio_ != nullptr) audio_->publish_time(pc::now_cycles());
        if (replay_ != nullptr && replay_->seeking(replay_tick_)) return;
        const uint64_t cycles = paced_cycles(emulated_cycles);
        const Pacer::Clock::time_point now = Pacer::Clock::now();
        if (!pacing_started_) {
            pacer_.start(cycles, now);
            pacing_started_ = true;
        }
        // A recording watched at another speed keeps its own pace: no quiet lead.
        const bool quiet = replay_ == nullptr && quiet_.quiet(emulated_cycles);
        const Pacer::Wait wait = pacer_.wait_at(cycles, now, frame_presented_, quiet);
        frame_presented_ = false;
        if (audio_ != nullptr && replay_speed_ == 1.0)
            audio_->publish_pace(emulated_cycles, pacer_.due(cycles));
        if (wait.or_event <= Pacer::Clock::duration::zero()) return;
        const Pacer::Clock::time_point wake = now + wait.sleep + wait.or_event;
        if (wait.sleep > Pacer::Clock::duration::zero()) {
            if (stats_ != nullptr) stats_->slept();
            std::this_thread::sleep_for(wait.sleep);
        }
        const Pacer::Clock::duration left = wake - Pacer::Clock::now();
        const auto ms = std::chrono::round<std::chrono::milliseconds>(left).count();
        // The event that ends the wait is handled at the next tick, with the others.
        if (ms > 0) wait_for_event(static_cast<int>(ms));
    }

  private:
    void show_said_later() {
        std::vector<std::string> said;
        {
            std::lock_guard lock(said_later_mutex_);
            if (said_later_.empty()) return;
            said.swap(said_later_);
        }
        for (const std::string& message : said) say(message);
    }

    // Waits up to `ms` for an event, which the next tick handles. A wait that timed out asked
    // the system for events as it began, and nothing came since: the ticks after it need not ask
    // again.
    void wait_for_event(int ms) {
        // The display's fades go on while the emulation waits.
        refresh_osd();
        ms = std::min(ms, osd_wait_ms(ms));
        if (stats_ != nullptr) stats_->slept();
        if (gamepads_.wait_event(waking_event_, ms))
            woken_by_event_ = true;
        else
            last_pump_ = Pacer::Clock::now();
    }

    // A frame with something new, reached while a quiet stretch had run the emulation far ahead:
    // it is shown no earlier than any other frame, at most MAX_LEAD before its time, so that the
    // screen keeps its place beside the sound. A key meanwhile ends the wait (and takes back the
    // quiet time before the frame).
    void wait_for_frame_time() {
        if (replay_ != nullptr || !pacing_started_) return;
        const Pacer::Clock::time_point now = Pacer::Clock::now();
        const Pacer::Clock::duration lead = pacer_.due(pc::now_cycles()) - now;
        const auto ms =
            std::chrono::round<std::chrono::milliseconds>(lead - Pacer::MAX_LEAD).count();
        if (ms > 0 && !woken_by_event_) wait_for_event(static_cast<int>(ms));
    }

    // A key or a controller's button pressed while nothing could be seen or heard: the quiet
    // time the emulation ran ahead is skipped, so that the key reaches the PC as if the PC were
    // exactly on time.
    void skip_quiet_lead() {
        if (replay_ != nullptr || !pacing_started_) return;
        const Pacer::Clock::duration quiet =
            quiet_.skippable(pacer_, pc::now_cycles(), Pacer::Clock::now());
        if (quiet > Pacer::Clock::duration::zero()) pacer_.skip(quiet);
    }

    // Every event goes to the router, which answers through the InputSink below; a host pause it
    // begins is held here, once the event is through.
    void handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                throw pc::MachineHalt{};
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // The PC's keyboard makes its own repeats.
                if (event.key.repeat != 0) break;
                key_stamp_ms_ = event.key.timestamp;
                router_.key(event.key.keysym.scancode, event.type == SDL_KEYDOWN,
                            (event.key.keysym.mod & KMOD_ALT) != 0, false,
                            event.key.keysym.sym < 0x80 ? event.key.keysym.sym : 0);
                key_stamp_ms_.reset();
                break;
            case SDL_TEXTINPUT:
                router_.text(event.text.text);
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        router_.focus_gained();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        router_.focus_lost();
                        break;
                    default:
                        if (view_.shown_or_hidden(event.window.event) && !view_.hidden() &&
                            shows_a_view())
                            draw_keys();
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                router_.pointer_pressed();
                break;
            case SDL_MOUSEMOTION:
                pointer_moved();
                break;
            case SDL_AUDIODEVICEREMOVED:
                if (event.adevice.iscapture == 0)
                    say("the sound device is gone: the game plays on silent");
                break;
            default:
                gamepads_.handle(event);  // the SDL_CONTROLLER* events
                break;
        }
        if (router_.hold() != HostHold::none && !holding_) hold();
    }

    // ---- What the router answers ------------------------------------------------------------
    void press(pc::PcKey key) override {
        skip_quiet_lead();
        control_.press(key);
        if (stats_ != nullptr && key_stamp_ms_ && moves_ship(key)) {
            // SDL stamps the event, in milliseconds, when it takes it from the system.
            const Uint32 age_ms = SDL_GetTicks() - *key_stamp_ms_;
            stats_->key_pressed(pc::video_memory(),
                                Pacer::Clock::now() - std::chrono::milliseconds(age_ms));
        }
    }
    void release(pc::PcKey key) override { control_.release(key); }
    void host(HostCommand command) override {
        switch (command) {
            case HostCommand::toggle_fullscreen:
                return toggle_fullscreen();
            case HostCommand::screenshot:
                return save_screenshot();
            case HostCommand::volume_down:
                return change_volume(-VOLUME_STEP);
            case HostCommand::volume_up:
                return change_volume(VOLUME_STEP);
            case HostCommand::hold_changed:
                if (router_.hold() == HostHold::hall_shown) {
                    hall_pick_.emplace(hall_path_);
                } else {
                    hall_pick_.reset();
                }
                return update_title();
            case HostCommand::level_changed:
                if (router_.chosen_level() != 0)
                    view_.osd().say(level_chosen_line(router_.chosen_level()), Pacer::Clock::now());
                return;
            case HostCommand::picker_changed:
                // The entry's letter picker, over the picture as the host's other lines are.
                if (const LetterPicker* picker = router_.picker())
                    view_.osd().say(picker->line(), Pacer::Clock::now());
                return;
            case HostCommand::submit_game:
                if (submit_game_) return submit_game_();
                report("no score board is set: [board] url in the settings names one");
                return say("no score board is set: [board] url in the settings names one");
        }
    }
    void replay(ReplayCommand command) override {
        if (replay_ != nullptr) replay_command(command);
    }
    void hall(HallCommand command, int place) override {
        switch (command) {
            case HallCommand::previous:
                if (hall_pick_) hall_pick_->previous();
                break;
            case HallCommand::next:
                if (hall_pick_) hall_pick_->next();
                break;
            case HallCommand::place:
                if (hall_pick_) hall_pick_->place(place);
                break;
            case HallCommand::watch:
                if (hall_pick_ && hall_pick_->picked() != nullptr)
                    watch_entry(*hall_pick_->picked());
                break;
            case HallCommand::watch_last:
                watch_last_game();
                break;
        }
        if (shows_a_view()) draw_keys();
    }

    // ---- Watching a game in the same window ------------------------------------------------
    // The run stops as at any stop (its recording finished, its scores written), and the window
    // then replays the recording from power-on.
    void watch(std::string recording, uint64_t from_tick) {
        next_ = NextRun{NextRun::Kind::watch, std::move(recording), from_tick};
        throw pc::MachineHalt{};
    }
    void watch_entry(const HallEntry& game) {
        std::error_code ignored;
        if (game.recording.empty() || !std::filesystem::is_regular_file(game.recording, ignored))
            return refuse_watch(game.recording.empty()
                                    ? "that game was not recorded"
                                    : "that game's recording is gone: " + game.recording);
        watch(game.recording, game.start_tick);
    }
    void watch_last_game() {
        if (replay_ != nullptr) return refuse_watch("F3 watches a game played in this window");
        if (recording_.empty()) return refuse_watch("this run is not recorded: nothing to watch");
        if (!last_game_.start()) return refuse_watch("no game played yet in this run");
        watch(recording_, *last_game_.start());
    }
    void refuse_watch(const std::string& why) {
        report(why);
        say(why);
        notice(why, SAVED_NOTICE);
        update_title();
    }
    // Esc, or a key once the recording has ended: back to a fresh live run, when the window
    // began this watch.
    void leave_watch() {
        if (!leaves_for_live_) return;
        next_ = NextRun{NextRun::Kind::live, "", 0};
        throw pc::MachineHalt{};
    }

    RouterSetup router_setup() const {
        RouterSetup setup;
        setup.replay = replay_ != nullptr;
        setup.scripted = !options_.input_path.empty();
        setup.pause_on_focus_loss = options_.pause_on_focus_loss;
        setup.keys = options_.key_bindings;
        setup.pads = options_.pad_bindings;
        return setup;
    }

    // The arrows, grey or on the keypad: the keys whose effect shows at the ship.
    static bool moves_ship(pc::PcKey key) {
        constexpr uint8_t LEFT = 0x4B, RIGHT = 0x4D, UP = 0x48, DOWN = 0x50;  // their make codes
        return key.scan == LEFT || key.scan == RIGHT || key.scan == UP || key.scan == DOWN;
    }

    // F9 and F10: the settings file is never written; the state file remembers it.
    void change_volume(int step) {
        volume_ = std::clamp(volume_ + step, 0, 100);
        if (audio_ != nullptr) audio_->set_volume(volume_);
        report("volume " + std::to_string(volume_));
        view_.osd().volume(volume_, Pacer::Clock::now());
    }

    void toggle_fullscreen() { view_.toggle_fullscreen(); }

    // The keys view (F1) or the hall of fame (F2) over the picture.
    bool shows_a_view() const {
        return router_.hold() == HostHold::keys_shown || router_.hold() == HostHold::hall_shown;
    }
    void draw_keys() {
        view_.draw_keys(router_.hold() == HostHold::hall_shown && hall_pick_
                            ? hall_pick_->lines()
                            : keys_overlay_lines(bound_keys_, replay_ != nullptr));
    }

    void save_screenshot() {
        const std::string folder = options_.screenshot_folder.empty() ? default_screenshot_folder()
                                                                      : options_.screenshot_folder;
        const Rect shown = view_.shown();
        std::string path, error;
        // The emulated PC waits while the files are written, rather than catching up after.
        const Pacer::Clock::time_point began = Pacer::Clock::now();
        const bool saved =
            save_screenshots(folder, shown.width, shown.height, view_.scaling_in_force(),
                             monitor_for(pc::cga_mode_control()), path, error);
        pacer_.hold(Pacer::Clock::now() - began);
        if (saved) {
            report("saved the screen as " + path);
            notice("saved " + std::filesystem::path(path).filename().string(), SAVED_NOTICE);
            say("screenshot saved: " + std::filesystem::path(path).filename().string());
        } else {
            report(error);
            say("no screenshot: " + error);
            notice("no screenshot: see the terminal", SAVED_NOTICE);
        }
        update_title();
    }

    // ---- Watching a recording (--replay) ----------------------------------------------------

    // Emulated cycles as the pacer takes them: at another speed, the time since the speed was
    // set runs that many times faster.
    uint64_t paced_cycles(uint64_t cycles) const {
        if (replay_speed_ == 1.0 || cycles < speed_anchor_cycles_) return cycles;
        return speed_anchor_cycles_ +
               static_cast<uint64_t>(static_cast<double>(cycles - speed_anchor_cycles_) /
                                     replay_speed_);
    }

    void replay_at_tick(uint64_t tick) {
        replay_tick_ = tick;
        if (seeking_) {
            if (replay_->seeking(tick)) return;
            // Landed: the pacing starts again from here, and the picture is shown whole.
            seeking_ = false;
            pacing_started_ = false;
            // A seek back started the PC's clock over: the speed counts from here.
            speed_anchor_cycles_ = pc::now_cycles();
            sound_for_speed();
            view_.draw(true);
        }
        if (step_until_ != 0 && tick >= step_until_) {
            step_until_ = 0;
            replay_->pause();
        }
        if (replay_->paused() || replay_->at_end(tick)) replay_hold();
        if (tick / TITLE_TICKS != title_second_) {
            title_second_ = tick / TITLE_TICKS;
            view_.osd().replay_moved(replay_text(tick, replay_->length(), replay_->speed(),
                                                 replay_->paused(), replay_->at_end(tick)),
                                     tick, replay_->length(), Pacer::Clock::now());
            update_title();
        }
    }

    void replay_command(ReplayCommand command) {
        switch (command) {
            case ReplayCommand::toggle_pause:
                replay_->toggle_pause();
                step_until_ = 0;
                break;
            case ReplayCommand::step_frame:
                if (replay_->paused()) step_until_ = replay_tick_ + ReplayPosition::FRAME_TICKS;
                break;
            case ReplayCommand::seek_back:
                return seek(replay_->seek(replay_tick_, -ReplayPosition::SEEK_STEP_TICKS));
            case ReplayCommand::seek_forward:
                return seek(replay_->seek(replay_tick_, ReplayPosition::SEEK_STEP_TICKS));
            case ReplayCommand::seek_start:
                return seek(replay_->seek_to(replay_tick_, 0));
            case ReplayCommand::seek_end:
                return seek(replay_->seek_to(replay_tick_, replay_->length()));
            case ReplayCommand::faster:
                replay_->faster();
                speed_changed();
                break;
            case ReplayCommand::slower:
                replay_->slower();
                speed_changed();
                break;
            case ReplayCommand::export_video:
                export_replay();
                break;
            case ReplayCommand::leave:
                return leave_watch();
            case ReplayCommand::other:
                if (replay_->at_end(replay_tick_)) leave_watch();
                return;
        }
        show_replay(replay_->paused());
        update_title();
    }

    // A seek back powers the PC on again and runs from the start; one on runs from here. Either
    // way at full speed and silent, to the target the position keeps.
    void seek(bool back) {
        if (!replay_->seeking(replay_tick_) && !back) return;
        seeking_ = true;
        if (audio_device_ != nullptr) audio_device_->pause(true);
        update_title();
        if (back) throw SeekBack{replay_->target()};
    }

    void speed_changed() {
        replay_speed_ = replay_->speed();
        speed_anchor_cycles_ = pc::now_cycles();
        pacing_started_ = false;
        sound_for_speed();
    }

    // The sound plays at the normal speed only.
    void sound_for_speed() {
        if (audio_device_ != nullptr)
            audio_device_->pause(replay_speed_ != 1.0 || replay_->paused());
    }

    // Paused, or at the recording's end: emulated time stands still while the player looks, until
    // the replay goes on, steps a frame or seeks.
    void replay_hold() {
        const Pacer::Clock::time_point began = Pacer::Clock::now();
        if (audio_device_ != nullptr) audio_device_->pause(true);
        update_title();
        show_replay(true);
        SDL_Event event;
        const auto done = [this] {
            return seeking_ ||
                   (!replay_->at_end(replay_tick_) && (!replay_->paused() || step_until_ != 0));
        };
        while (!done()) {
            if (!gamepads_.wait_event(event, osd_wait_ms())) {
                update_title();
                update_pointer();
                refresh_osd();
                continue;
            }
            handle(event);
        }
        pacer_.hold(Pacer::Clock::now() - began);
        if (!seeking_) sound_for_speed();
        update_title();
        show_replay(false);
    }

    // E: the recording watched, as a video into the screenshots' folder, by the program run
    // beside the window; its progress shows in the title.
    void export_replay() {
        if (video_job_.running()) return notice("an export is under way", SAVED_NOTICE);
        const std::string folder = options_.screenshot_folder.empty() ? default_screenshot_folder()
                                                                      : options_.screenshot_folder;
        std::string error;
        const std::string out = VideoJob::next_video_path(folder, error);
        if (out.empty() ||
            !video_job_.start("/proc/self/exe", VideoJob::export_arguments(options_, out), out,
                              error)) {
            report(error);
            notice("no video: see the terminal", SAVED_NOTICE);
        }
    }
    VideoJob video_job_;

    // ---- The on-screen display (host/picture/osd) -------------------------------------------
    // The pause's words, the replay's position, and a redraw when the display changed or faded
    // a step. Not over a view, which the end of its pause redraws.
    void refresh_osd() {
        std::string pause;
        if (router_.hold() == HostHold::focus_lost || router_.hold() == HostHold::hidden)
            pause = "paused, press a key";
        else if (game::game_status().paused)
            pause = "paused";
        view_.osd().pause(std::move(pause));
        if (view_.hidden() || shows_a_view()) return;
        if (replay_ != nullptr && replay_->seeking(replay_tick_)) return;
        if (view_.osd().due(Pacer::Clock::now())) view_.draw(true);
    }

    // How long a wait may last, at most `longest` ms: until the display changes by itself (a fade
    // begins or steps on), so that the wait wakes for it.
    int osd_wait_ms(int longest = 250) const {
        const Pacer::Clock::duration left = view_.osd().until_change(Pacer::Clock::now());
        if (left >= std::chrono::milliseconds(longest)) return longest;
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }

    // The replay's position on the display, from now (`held`: until the next change).
    void show_replay(bool held) {
        if (replay_ == nullptr) return;
        const bool at_end = replay_->at_end(replay_tick_);
        view_.osd().replay(replay_text(replay_tick_, replay_->length(), replay_->speed(),
                                       replay_->paused(), at_end),
                           replay_tick_, replay_->length(), held || at_end, Pacer::Clock::now());
    }

    static constexpr uint64_t TITLE_TICKS = 911;  // the position shown moves once a second

    uint64_t replay_tick_ = 0;
    bool seeking_ = false;
    uint64_t step_until_ = 0;
    double replay_speed_ = 1.0;
    uint64_t speed_anchor_cycles_ = 0;
    uint64_t title_second_ = 0;

    // ---- The title ------------------------------------------------------------------------
    static constexpr std::chrono::seconds FIRST_NOTICE{10};
    static constexpr std::chrono::seconds SAVED_NOTICE{4};

    void notice(std::string text, Pacer::Clock::duration lasting) {
        notice_ = std::move(text);
        notice_until_ = Pacer::Clock::now() + lasting;
    }

    // Sets the title when what it says changed: once a frame at most.
    void update_title() {
        if (std::optional<std::string> said = video_job_.poll()) notice(*said, SAVED_NOTICE);
        if (!notice_.empty() && Pacer::Clock::now() >= notice_until_) notice_.clear();
        TitleState now{game::game_status(), !options_.input_path.empty(), router_.hold(), notice_,
                       ""};
        if (replay_ != nullptr)
            now.watching = replay_text(replay_tick_, replay_->length(), replay_->speed(),
                                       replay_->paused(), replay_->at_end(replay_tick_));
        if (title_shown_ && now == title_) return;
        title_ = now;
        title_shown_ = true;
        view_.set_title(window_title(title_));
    }

    // ---- The pointer: hidden over the picture after a moment still, and in full screen ----
    static constexpr std::chrono::seconds POINTER_STILL{2};

    void pointer_moved() {
        last_motion_ = Pacer::Clock::now();
        if (!pointer_shown_ && !view_.fullscreen()) {
            SDL_ShowCursor(SDL_ENABLE);
            pointer_shown_ = true;
        }
    }

    void update_pointer() {
        if (!pointer_shown_) return;
        if (view_.fullscreen() || Pacer::Clock::now() - last_motion_ >= POINTER_STILL) {
            SDL_ShowCursor(SDL_DISABLE);
            pointer_shown_ = false;
        }
    }

    // ---- The host's own pause: emulated time stops until it ends ---------------------------
    // The router began it and ends it: for the keys view (F1) any key or button, for a lost
    // focus the focus coming back (or a key or a click in the window). It let go of every key
    // the player held as it began, so nothing stays held inside the PC meanwhile.
    void hold() {
        const Pacer::Clock::time_point began = Pacer::Clock::now();
        holding_ = true;
        if (audio_device_ != nullptr) audio_device_->pause(true);
        update_title();
        if (shows_a_view()) draw_keys();
        refresh_osd();
        SDL_Event event;
        while (router_.hold() != HostHold::none) {
            if (!gamepads_.wait_event(event, osd_wait_ms())) {
                update_title();
                update_pointer();
                refresh_osd();
                continue;
            }
            handle(event);
        }
        holding_ = false;
        pacer_.hold(Pacer::Clock::now() - began);
        if (audio_device_ != nullptr) audio_device_->pause(false);
        view_.draw(true);
        update_title();
    }

    const Options& options_;
    RunControl& control_;
    SpeakerQueue* audio_;
    RunStats* stats_;
    WindowPicture& view_;
    ReplayPosition* replay_;
    InputRouter router_{*this, router_setup()};
    GameKeepWatcher entry_watch_;  // tells the router when the high-score entry shows
    Gamepads gamepads_{router_};
    bool holding_ = false;                  // in hold()
    std::optional<Uint32> key_stamp_ms_;    // SDL's time stamp of the key being routed
    Pacer::Clock::time_point last_pump_{};  // when the system was last asked for events
    Pacer pacer_;
    QuietWatch quiet_;
    static constexpr uint64_t PRESENT_SAMPLE = 4;
    uint64_t presents_ = 0;          // with FORMATION_STATS, the presents so far
    uint64_t presented_cycles_ = 0;  // emulated time at the last present
    bool pacing_started_ = false;
    Audio* audio_device_ = nullptr;
    std::vector<KeyLine> bound_keys_;
    std::string hall_path_;              // the scores file F2 shows; "" when none is kept
    std::optional<HallPick> hall_pick_;  // while F2 shows: the games and the one picked
    std::string recording_;              // this run's recording, which F3 watches
    LastPlayedGame last_game_;
    NextRun next_;
    bool leaves_for_live_ = false;
    std::function<void()> submit_game_;  // F8; empty when no score board is set
    std::mutex said_later_mutex_;
    std::vector<std::string> said_later_;  // messages from other threads, not shown yet
    std::string notice_;
    Pacer::Clock::time_point notice_until_{};
    TitleState title_{};
    bool title_shown_ = false;
    Pacer::Clock::time_point last_motion_ = Pacer::Clock::now();
    bool pointer_shown_ = true;
    int volume_ = options_.volume.value_or(DEFAULT_VOLUME);
    int opened_volume_ = volume_;
    bool frame_presented_ = false;  // since the last wait
    bool woken_by_event_ = false;   // an event ended the last wait: waking_event_
    SDL_Event waking_event_{};
};

// A different start every run: the count at power-on from the wall clock.
uint16_t wall_clock_start_count() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    uint64_t ns =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    return static_cast<uint16_t>(ns ^ ns >> 16 ^ ns >> 32 ^ ns >> 48);
}

// F1's lines for the settings' key bindings: "W" plays "Up".
std::vector<KeyLine> bound_key_lines(const std::vector<KeyBinding>& bindings) {
    std::vector<KeyLine> lines;
    for (const KeyBinding& b : bindings)
        lines.push_back({host_key_name(b.usage), "plays " + pc_key_name(b.key)});
    return lines;
}

// The window's scores file: --scores, else the XDG one; none with --no-scores.
std::optional<ScoreKeeper> window_score_keeper(const Options& options,
                                               std::function<void(const std::string&)> say) {
    if (options.no_scores) return std::nullopt;
    if (!options.scores_path.empty()) return ScoreKeeper(options.scores_path, say);
    std::optional<std::string> path = default_scores_path(process_environment());
    if (!path) {
        report("neither XDG_DATA_HOME nor HOME names a folder: the high score is not kept");
        return std::nullopt;
    }
    return ScoreKeeper(*path, say, true);
}

// The scores file the window would keep, refused at start when it is a device or a folder.
bool scores_path_usable(const Options& options, std::string& error) {
    if (options.no_scores || !options.replay_path.empty()) return true;
    const std::optional<std::string> path = !options.scores_path.empty()
                                                ? std::optional<std::string>(options.scores_path)
                                                : default_scores_path(process_environment());
    return !path || check_regular_or_missing(*path, error);
}

// The size the player left the window at (the state file), when no scale is asked for.
std::optional<Size> size_left(const Options& options) {
    if (options.scale != 0 || !options.left.width || !options.left.height) return std::nullopt;
    return Size{*options.left.width, *options.left.height};
}

// A run's plan: its script (or the recording watched), and for a watch where it stands.
struct PlannedRun {
    RunPlan plan;
    std::optional<ReplayPosition> replay;
};

std::optional<PlannedRun> plan_window_run(const Options& options, std::string& error) {
    Options planned = options;
    if (!options.replay_path.empty()) planned.input_path = options.replay_path;
    std::optional<RunPlan> plan = plan_run(planned, error);
    if (!plan) return std::nullopt;
    PlannedRun run{std::move(*plan), std::nullopt};
    // The settings' quick start, as typed keys: only for a run a player plays.
    if (options.replay_path.empty() && options.input_path.empty())
        answer_monitor_question(options.monitor, run.plan.events);
    // A watched recording runs to its end and stays there; only --ticks stops it.
    if (!options.replay_path.empty()) {
        uint64_t length = run.plan.stop_tick.value_or(0);
        if (!run.plan.stop_tick && !run.plan.events.empty()) length = run.plan.events.back().tick;
        run.replay.emplace(length);
        // A replay held at its end never reaches a later tick: --ticks N stops at N or there.
        run.plan.ticks = options.ticks;
        if (run.plan.ticks && run.plan.stop_tick)
            run.plan.ticks = std::min(*run.plan.ticks, *run.plan.stop_tick);
    }
    return run;
}

// What the window keeps from run to run: the window itself, the sound device, the figures.
struct WindowSession {
    explicit WindowSession(const Options& options) : view(options, stats ? &*stats : nullptr) {}
    std::optional<RunStats> stats = stats_requested();
    Audio audio;
    WindowPicture view;
    // How the window stands after the latest run: the next run starts from it.
    WindowState left;
    std::optional<int> volume;

  private:
    static std::optional<RunStats> stats_requested() {
        std::optional<RunStats> stats;
        if (std::optional<uint64_t> from = RunStats::requested()) stats.emplace(*from);
        return stats;
    }
};

// One run in the open window, to its stop; `next`: what the window does then. `watched`: a watch
// the window began from a live run, from `from_tick` on. Returns the run's exit status.
int run_in_window(const Options& options, PlannedRun& run, WindowSession& session, NextRun& next,
                  bool watched, uint64_t from_tick) {
    std::string error;
    int status = EXIT_OK;
    RunPlan* plan = &run.plan;
    std::optional<ReplayPosition>& replay = run.replay;
    RunControl control(*plan);
    Audio& audio = session.audio;
    audio.pause(false);
    const Options recorded = with_run_recording(options, replay.has_value());
    RunOutputs outputs(recorded, control.tick_clock(), audio.queue());
    RunStats* stats = session.stats ? &*session.stats : nullptr;
    WindowHost window(options, control, audio.queue(), stats, session.view,
                      replay ? &*replay : nullptr);
    window.set_audio(&audio);
    window.set_bound_keys(bound_key_lines(options.key_bindings));
    // The start the recording names must be the one the PC really starts from.
    const uint16_t start_count =
        plan->seed ? start_count_for_seed(*plan->seed) : wall_clock_start_count();
    if (!outputs.open(seed_for_start_count(start_count), error)) {
        report_stop(error);
        return EXIT_OUTPUT_FAILED;
    }
    window.start(watched, from_tick);
    control.record_to(outputs.recorder());
    if (outputs.recorder() != nullptr) window.set_recording(absolute_path(recorded.record_path));
    if (audio.queue() == nullptr) window.say("no sound device: the game plays silent");
    // Watching a recording keeps no score of its own.
    std::optional<ScoreKeeper> keeper;
    // What the scores file says while the game runs shows on the screen too.
    if (!replay)
        keeper = window_score_keeper(options, [&window](const std::string& message) {
            report(message);
            window.say_later(message);  // the scores' writer has a thread of its own
        });
    const std::optional<KeptScore> kept =
        outputs.starting_high_score(*plan, keeper ? &*keeper : nullptr);
    if (keeper) {
        window.show_hall_of(keeper->path());
        keeper->record_into(absolute_path(recorded.record_path));
        keeper->date_with([] { return utc_date(std::time(nullptr)); });
        keeper->write_in_background();  // the emulation never waits on the file
        control.keep_scores_with(&*keeper);
    } else if (!options.no_scores) {
        // A watch shows the hall of fame the live run keeps, to pick another game from.
        const std::optional<std::string> path =
            !options.scores_path.empty() ? std::optional<std::string>(options.scores_path)
                                         : default_scores_path(process_environment());
        if (path) window.show_hall_of(*path);
    }
    // The score board, only where the settings name one, and never for a watched run.
    std::optional<BoardOffer> board;
    if (!replay && !options.board_url.empty()) {
        board.emplace(options.board_url, outputs.recorder(), [&window](const std::string& message) {
            report(message);
            window.say_later(message);  // from the sender's thread too
        });
        control.watch_ticks_with([&board](uint64_t tick) { board->at_tick(tick); });
        window.submit_games_with([&board] { board->submit(); });
    }
    try {
        if (replay) {
            run_replay(window, control, outputs.sink(), start_count, kept);
        } else {
            boot_and_run(window, outputs.sink(), start_count, BootExtras{kept});
        }
    } catch (const std::exception& e) {
        report_stop(std::string("the machine stopped on an error: ") + e.what());
        status = EXIT_OUTPUT_FAILED;
    } catch (...) {
        report("the machine stopped on an unknown error");
        status = EXIT_OUTPUT_FAILED;
    }
    if (keeper) keeper->at_stop(control.tick());
    // The sound device plays nothing between runs.
    audio.pause(true);
    session.left = window.state_now();
    session.volume = window.volume();
    if (stats) {
        std::fputs(stats->report(window.pacer(), Pacer::Clock::now()).c_str(), stderr);
        if (audio.queue() != nullptr)
            std::fprintf(stderr, "stats audio_resyncs %d\n", audio.queue()->resyncs());
    }
    if (status == EXIT_OK && !outputs.finish(control.tick(), error)) {
        report(error);
        status = EXIT_OUTPUT_FAILED;
    }
    if (keeper && !keeper->all_written()) status = EXIT_OUTPUT_FAILED;
    next = window.next_run();
    return status;
}

}  // namespace

int run_window(const Options& options) {
    std::string error;
    std::optional<PlannedRun> first = plan_window_run(options, error);
    if (!first || !scores_path_usable(options, error)) {
        // A recording or a scores file refused at the start: said on the screen as well, for a
        // run started from the desktop.
        report_stop(error);
        return EXIT_BAD_USAGE;
    }

    const char* no_display = "no display available";
    const char* advice = ". To run without a window, use --headless (see --help).";
    // Without a display SDL would fall back to drawing off screen, where nobody sees the game.
    const bool driver_chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!driver_chosen && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        report(std::string(no_display) + " (neither DISPLAY nor WAYLAND_DISPLAY is set)" + advice);
        return EXIT_BAD_USAGE;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        report_stop(std::string(no_display) + " (" + SDL_GetError() + ")" + advice);
        return EXIT_BAD_USAGE;
    }
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!driver_chosen && (driver == "offscreen" || driver == "dummy")) {
        SDL_Quit();
        report(std::string(no_display) + " (SDL found only its " + driver + " driver)" + advice);
        return EXIT_BAD_USAGE;
    }
    int status = EXIT_OK;
    {
        WindowSession session(options);
        session.audio.open();
        session.left = options.left;
        if (!session.view.open(error, size_left(options))) {
            report_stop(error + advice);
            status = EXIT_BAD_USAGE;
        } else {
            // Run after run in the one window, until a run ends by itself (the machine restarts,
            // --ticks) or the window closes.
            Options run_options = options;
            std::optional<PlannedRun> run = std::move(first);
            NextRun next;
            bool watched = false;
            uint64_t from_tick = 0;
            for (;;) {
                status = run_in_window(run_options, *run, session, next, watched, from_tick);
                if (status != EXIT_OK || next.kind == NextRun::Kind::end) break;
                run_options = options_for_run(options, next);
                run_options.left = session.left;
                run_options.volume = session.volume;
                run = plan_window_run(run_options, error);
                if (!run && next.kind == NextRun::Kind::watch) {
                    // A recording that cannot be watched: said, and the player plays on.
                    report(error);
                    session.view.say(error);
                    next = NextRun{NextRun::Kind::live, "", 0};
                    run_options = options_for_run(options, next);
                    run_options.left = session.left;
                    run_options.volume = session.volume;
                    run = plan_window_run(run_options, error);
                }
                if (!run) {
                    report(error);
                    status = EXIT_BAD_USAGE;
                    break;
                }
                watched = next.kind == NextRun::Kind::watch;
                from_tick = next.from_tick;
            }
        }
        // The audio thread reads the queue: stop it before anything goes away.
        session.audio.close();
        if (!options.state_path.empty() && session.left != options.left) {
            std::string message;
            if (!write_window_state_file(options.state_path, session.left, message))
                report(message);
        }
    }
    SDL_Quit();
    return status;
}

}  // namespace host
