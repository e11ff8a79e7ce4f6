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
#include "pc/pc.hpp"

namespace host {
namespace {

// SDL's scancodes are the USB HID usages that pc_key_for_usb_usage takes.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_PAUSE == 72 &&
              SDL_SCANCODE_LCTRL == 224);

constexpr std::chrono::microseconds MIN_PUMP_INTERVAL{900};

class WindowHost : public pc::HostPort, private InputSink {
  public:
    // `replay`: the recording watched, if one is.
    WindowHost(const Options& options, RunControl& control, SpeakerQueue* audio, RunStats* stats,
               ReplayPosition* replay)
        : options_(options), control_(control), audio_(audio), stats_(stats), replay_(replay) {
        if (audio_ != nullptr) audio_->set_volume(volume_);
    }
    bool open(std::string& error) {
        if (!view_.open(error, size_left())) return false;
        // The window reads the controllers itself (Gamepads::wait_event), so that a connected one
        // does not make SDL's waits poll every millisecond.
        SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
        gamepads_.start();
        notice("F1 shows the keys", FIRST_NOTICE);
        view_.osd().say("F1 shows the keys", Pacer::Clock::now());
        update_title();
        return true;
    }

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

    // The size the player left the window at (the state file), when no scale is asked for.
    std::optional<Size> size_left() const {
        if (options_.scale != 0 || !options_.left.width || !options_.left.height)
            return std::nullopt;
        return Size{*options_.left.width, *options_.left.height};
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
                            (event.key.keysym.mod & KMOD_ALT) != 0);
                key_stamp_ms_.reset();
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
                return update_title();
            case HostCommand::submit_game:
                if (submit_game_) return submit_game_();
                report("no score board is set: [board] url in the settings names one");
                return say("no score board is set: [board] url in the settings names one");
        }
    }
    void replay(ReplayCommand command) override {
        if (replay_ != nullptr) replay_command(command);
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
        view_.draw_keys(router_.hold() == HostHold::hall_shown
                            ? hall_view_lines(hall_path_)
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
    WindowPicture view_{options_, stats_};
    ReplayPosition* replay_;
    InputRouter router_{*this, router_setup()};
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

}  // namespace

int run_window(const Options& options) {
    std::string error;
    Options planned = options;
    if (!options.replay_path.empty()) planned.input_path = options.replay_path;
    std::optional<RunPlan> plan = plan_run(planned, error);
    if (!plan || !scores_path_usable(options, error)) {
        report(error);
        return EXIT_BAD_USAGE;
    }
    // The settings' quick start, as typed keys: only for a run a player plays.
    if (options.replay_path.empty() && options.input_path.empty())
        answer_monitor_question(options.monitor, plan->events);
    // A watched recording runs to its end and stays there; only --ticks stops it.
    std::optional<ReplayPosition> replay;
    if (!options.replay_path.empty()) {
        uint64_t length = plan->stop_tick.value_or(0);
        if (!plan->stop_tick && !plan->events.empty()) length = plan->events.back().tick;
        replay.emplace(length);
        // A replay held at its end never reaches a later tick: --ticks N stops at N or there.
        plan->ticks = options.ticks;
        if (plan->ticks && plan->stop_tick) plan->ticks = std::min(*plan->ticks, *plan->stop_tick);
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
        RunControl control(*plan);
        Audio audio;
        audio.open();
        const Options recorded = with_run_recording(options, replay.has_value());
        RunOutputs outputs(recorded, control.tick_clock(), audio.queue());
        std::optional<uint64_t> stats_from = RunStats::requested();
        std::optional<RunStats> stats;
        if (stats_from) stats.emplace(*stats_from);
        WindowHost window(options, control, audio.queue(), stats ? &*stats : nullptr,
                          replay ? &*replay : nullptr);
        window.set_audio(&audio);
        window.set_bound_keys(bound_key_lines(options.key_bindings));
        // The start the recording names must be the one the PC really starts from.
        const uint16_t start_count =
            plan->seed ? start_count_for_seed(*plan->seed) : wall_clock_start_count();
        if (!window.open(error)) {
            report_stop(error + ". To run without a window, use --headless (see --help).");
            status = EXIT_BAD_USAGE;
        } else if (!outputs.open(seed_for_start_count(start_count), error)) {
            report_stop(error);
            status = EXIT_OUTPUT_FAILED;
        } else {
            control.record_to(outputs.recorder());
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
            }
            // The score board, only where the settings name one, and never for a watched run.
            std::optional<BoardOffer> board;
            if (!replay && !options.board_url.empty()) {
                board.emplace(options.board_url, outputs.recorder(),
                              [&window](const std::string& message) {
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
            // The audio thread reads the queue: stop it before anything goes away.
            audio.close();
            if (!options.state_path.empty() && window.state_now() != options.left) {
                std::string message;
                if (!write_window_state_file(options.state_path, window.state_now(), message))
                    report(message);
            }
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
        }
    }
    SDL_Quit();
    return status;
}

}  // namespace host
