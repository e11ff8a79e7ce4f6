#include "host/window/window.hpp"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <array>
#include <bitset>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "host/picture/palette.hpp"
#include "host/picture/scaler.hpp"
#include "host/picture/screenshot.hpp"
#include "host/run/boot.hpp"
#include "host/run/key_names.hpp"
#include "host/run/pacer.hpp"
#include "host/run/runner.hpp"
#include "host/sound/speaker_audio.hpp"
#include "host/window/run_stats.hpp"
#include "pc/pc.hpp"

namespace host {
namespace {

// SDL's scancodes are the USB HID usages that pc_key_for_usb_usage takes.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_PAUSE == 72 &&
              SDL_SCANCODE_LCTRL == 224);

constexpr int SAMPLE_RATE_HZ = 48000;
constexpr int AUDIO_BLOCK_SAMPLES = 512;  // 10.7 ms: with the render delay, under 30 ms
constexpr uint8_t MODE_CONTROL_BURST_OFF = 0x04;
using pc::VIDEO_BYTES;
constexpr std::chrono::microseconds MIN_PUMP_INTERVAL{900};

// The speaker through an SDL audio device; silent (and saying so once) when there is none.
class Audio {
  public:
    ~Audio() { close(); }
    void open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            report(std::string("no audio device (") + SDL_GetError() + "): the game runs silent");
            return;
        }
        SDL_AudioSpec want{};
        want.freq = SAMPLE_RATE_HZ;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = AUDIO_BLOCK_SAMPLES;
        want.callback = &Audio::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the device takes.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            report(std::string("no audio device (") + SDL_GetError() + "): the game runs silent");
            return;
        }
        queue_ = std::make_unique<SpeakerQueue>(have.freq, have.samples);
        SDL_PauseAudioDevice(device_, 0);
    }
    void close() {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    SpeakerQueue* queue() { return queue_.get(); }

  private:
    static void callback(void* self, Uint8* stream, int bytes) {
        auto* audio = static_cast<Audio*>(self);
        audio->queue_->fill({reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes / 2)});
    }
    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<SpeakerQueue> queue_;
};

class WindowHost : public pc::HostPort {
  public:
    WindowHost(const Options& options, RunControl& control, SpeakerQueue* audio, RunStats* stats)
        : options_(options), control_(control), audio_(audio), stats_(stats) {}
    ~WindowHost() override {
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }

    bool open(std::string& error) {
        Size size = window_size_for_scale(options_.scale);
        Uint32 flags = SDL_WINDOW_RESIZABLE;
        if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow("formation", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   size.width, size.height, flags);
        if (window_ == nullptr) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        return true;
    }

    void pump_input(uint64_t tick) override {
        if (stats_ != nullptr) {
            const bool was_measuring = stats_->measuring();
            stats_->at_tick(tick, pc::video_memory(), Pacer::Clock::now());
            if (!was_measuring && stats_->measuring()) pacer_.reset_figures();
        }
        control_.at_tick(tick);
        if (audio_ != nullptr) audio_->publish_time(pc::now_cycles());
        // The pacer runs a few ticks at a time: ask the system for events once a slice, not at
        // every tick of it.
        const Pacer::Clock::time_point now = Pacer::Clock::now();
        if (now - last_pump_ < MIN_PUMP_INTERVAL) return;
        last_pump_ = now;
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(event);
    }

    void present() override {
        if (stats_ == nullptr) {
            draw(false);
            return;
        }
        const Pacer::Clock::time_point begin = Pacer::Clock::now();
        const double cpu_begin = thread_cpu_seconds();
        const bool drew = draw(false);
        const double cpu = thread_cpu_seconds() - cpu_begin;
        const Pacer::Clock::time_point end = Pacer::Clock::now();
        stats_->presented(end - begin, cpu, drew, end);
    }

    const Pacer& pacer() const { return pacer_; }

    void wait_until(uint64_t cycles) override {
        if (audio_ != nullptr) audio_->publish_time(pc::now_cycles());
        Pacer::Clock::time_point now = Pacer::Clock::now();
        if (!pacing_started_) {
            pacer_.start(cycles, now);
            pacing_started_ = true;
        }
        Pacer::Clock::duration delay = pacer_.delay_until(cycles, now);
        if (delay > Pacer::Clock::duration::zero()) std::this_thread::sleep_for(delay);
    }

  private:
    void handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                throw pc::MachineHalt{};
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                key(event.key);
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        control_.release_all();
                        host_keys_.reset();
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        // Nobody sees the frames: the game goes on in step, drawing nothing.
                        hidden_ = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_EXPOSED:
                        hidden_ = false;
                        draw(true);
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }

    void key(const SDL_KeyboardEvent& event) {
        // The PC's keyboard makes its own repeats.
        if (event.repeat != 0) return;
        const int code = event.keysym.scancode;
        if (code < 0 || code >= SDL_NUM_SCANCODES) return;
        if (event.type == SDL_KEYDOWN) {
            const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
            const bool fullscreen =
                code == SDL_SCANCODE_F11 || (code == SDL_SCANCODE_RETURN && alt);
            const bool screenshot = code == SDL_SCANCODE_F12;
            host_keys_[code] = fullscreen || screenshot;
            if (fullscreen) return toggle_fullscreen();
            if (screenshot) return save_screenshot();
        } else if (host_keys_[code]) {
            // The release of a key the host kept for itself.
            host_keys_[code] = false;
            return;
        }
        std::optional<pc::PcKey> pc_key = pc_key_for_usb_usage(code);
        if (!pc_key) return;
        if (event.type == SDL_KEYDOWN) {
            control_.press(*pc_key);
            if (stats_ != nullptr && moves_ship(*pc_key)) {
                // SDL stamps the event, in milliseconds, when it takes it from the system.
                const Uint32 age_ms = SDL_GetTicks() - event.timestamp;
                stats_->key_pressed(pc::video_memory(),
                                    Pacer::Clock::now() - std::chrono::milliseconds(age_ms));
            }
        } else {
            control_.release(*pc_key);
        }
    }

    // The arrows, grey or on the keypad: the keys whose effect shows at the ship.
    static bool moves_ship(pc::PcKey key) {
        constexpr uint8_t LEFT = 0x4B, RIGHT = 0x4D, UP = 0x48, DOWN = 0x50;  // their make codes
        return key.scan == LEFT || key.scan == RIGHT || key.scan == UP || key.scan == DOWN;
    }

    void toggle_fullscreen() {
        bool is_fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, is_fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        draw(true);
    }

    // Mode 5 is the monochrome monitor's mode: shown in its greys.
    static const std::array<Rgb, 16>& monitor_for(uint8_t mode_control) {
        return (mode_control & MODE_CONTROL_BURST_OFF) != 0 ? MONOCHROME_GREYS : RGBI_COLOURS;
    }

    void save_screenshot() {
        namespace fs = std::filesystem;
        std::string name;
        do {
            char text[32];
            std::snprintf(text, sizeof text, "formation-%03d.png", ++screenshot_number_);
            name = text;
        } while (fs::exists(name));
        std::string error;
        if (write_screenshot(name, monitor_for(pc::cga_mode_control()), error)) {
            report("saved the screen as " + (fs::current_path() / name).string());
        } else {
            report(error);
        }
    }

    // Draws the screen into the window when it changed (or everything, when `force`d); whether
    // it drew. Only the blocks that changed (changed_areas: 4 lines by 4 bytes, joined into
    // rectangles) are scaled and sent to the display: a pass of play changes a few of them.
    bool draw(bool force) {
        if (hidden_) return false;
        const uint32_t generation = pc::video_generation();
        if (shown_ && generation == shown_generation_ && !force) return false;
        shown_generation_ = generation;
        const uint8_t* video = pc::video_memory();
        const uint8_t mode = pc::cga_mode_control();
        const uint8_t select = pc::cga_colour_select();
        bool all = force || !shown_ || mode != shown_mode_ || select != shown_select_;
        std::vector<PixelRect> areas;
        if (!all) {
            areas = changed_areas(shown_video_.data(), video);
            if (areas.empty()) return false;
        }
        std::memcpy(shown_video_.data(), video, VIDEO_BYTES);
        shown_mode_ = mode;
        shown_select_ = select;
        shown_ = true;

        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) return false;
        const bool direct = surface->format->BytesPerPixel == 4;
        if (!direct) all = true;

        // The 320 x 200 picture in the window surface's own pixel format.
        std::array<uint8_t, 4> colours = pixel_colours(shown_mode_, shown_select_);
        const std::array<Rgb, 16>& light = monitor_for(shown_mode_);
        SDL_PixelFormat* format = direct ? surface->format : xrgb_format();
        std::array<uint32_t, 4> mapped;
        for (int v = 0; v < 4; ++v) {
            Rgb c = light[colours[v]];
            mapped[v] = SDL_MapRGB(format, c.r, c.g, c.b);
        }
        if (all) areas.assign(1, PixelRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
        picture_.resize(SCREEN_WIDTH * SCREEN_HEIGHT);
        for (const PixelRect& area : areas)
            map_screen_area(shown_video_.data(), area, mapped, picture_.data());
        uint32_t black = SDL_MapRGB(format, 0, 0, 0);
        Rect where = picture_rect(surface->w, surface->h, options_.scale);

        if (!direct) {
            // An unusual display depth: scale into 32 bits, and let SDL convert.
            SDL_Surface* wide = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                               SDL_PIXELFORMAT_XRGB8888);
            if (wide == nullptr) return false;
            scale_picture(picture_.data(), SCREEN_WIDTH, SCREEN_HEIGHT,
                          static_cast<uint32_t*>(wide->pixels), wide->w, wide->h, wide->pitch / 4,
                          where, black);
            SDL_BlitSurface(wide, nullptr, surface, nullptr);
            SDL_FreeSurface(wide);
            SDL_UpdateWindowSurface(window_);
            return true;
        }
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        auto* pixels = static_cast<uint32_t*>(surface->pixels);
        std::vector<SDL_Rect> rects;
        if (all) {
            scale_picture(picture_.data(), SCREEN_WIDTH, SCREEN_HEIGHT, pixels, surface->w,
                          surface->h, surface->pitch / 4, where, black);
        } else {
            for (const PixelRect& area : areas) {
                const Rect changed{area.x, area.y, area.width, area.height};
                Rect r =
                    scale_picture_part(picture_.data(), SCREEN_WIDTH, SCREEN_HEIGHT, pixels,
                                       surface->w, surface->h, surface->pitch / 4, where, changed);
                if (r.width > 0 && r.height > 0) rects.push_back({r.x, r.y, r.width, r.height});
            }
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (all) {
            SDL_UpdateWindowSurface(window_);
        } else if (!rects.empty()) {
            SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
        }
        return true;
    }

    SDL_PixelFormat* xrgb_format() {
        if (xrgb_ == nullptr) xrgb_ = SDL_AllocFormat(SDL_PIXELFORMAT_XRGB8888);
        return xrgb_;
    }

    const Options& options_;
    RunControl& control_;
    SpeakerQueue* audio_;
    RunStats* stats_;
    SDL_Window* window_ = nullptr;
    bool hidden_ = false;                   // minimised or hidden: no frames drawn
    Pacer::Clock::time_point last_pump_{};  // when the system was last asked for events
    SDL_PixelFormat* xrgb_ = nullptr;
    std::bitset<SDL_NUM_SCANCODES> host_keys_;  // held keys whose press the host kept
    Pacer pacer_;
    bool pacing_started_ = false;
    int screenshot_number_ = 0;

    bool shown_ = false;
    uint32_t shown_generation_ = 0;
    std::array<uint8_t, VIDEO_BYTES> shown_video_{};
    uint8_t shown_mode_ = 0;
    uint8_t shown_select_ = 0;
    std::vector<uint32_t> picture_;
};

// A different start every run: the count at power-on from the wall clock.
uint16_t wall_clock_start_count() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    uint64_t ns =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    return static_cast<uint16_t>(ns ^ ns >> 16 ^ ns >> 32 ^ ns >> 48);
}

}  // namespace

int run_window(const Options& options) {
    std::string error;
    std::optional<RunPlan> plan = plan_run(options, error);
    if (!plan) {
        report(error);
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
        report(std::string(no_display) + " (" + SDL_GetError() + ")" + advice);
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
        RunOutputs outputs(options, control.tick_clock(), audio.queue());
        std::optional<uint64_t> stats_from = RunStats::requested();
        std::optional<RunStats> stats;
        if (stats_from) stats.emplace(*stats_from);
        WindowHost window(options, control, audio.queue(), stats ? &*stats : nullptr);
        // The start the recording names must be the one the PC really starts from.
        const uint16_t start_count =
            plan->seed ? start_count_for_seed(*plan->seed) : wall_clock_start_count();
        if (!window.open(error)) {
            report(error + ". To run without a window, use --headless (see --help).");
            status = EXIT_BAD_USAGE;
        } else if (!outputs.open(seed_for_start_count(start_count), error)) {
            report(error);
            status = EXIT_OUTPUT_FAILED;
        } else {
            control.record_to(outputs.recorder());
            try {
                boot_and_run(window, outputs.sink(), start_count);
            } catch (const std::exception& e) {
                report(std::string("the machine stopped on an error: ") + e.what());
                status = EXIT_OUTPUT_FAILED;
            } catch (...) {
                report("the machine stopped on an unknown error");
                status = EXIT_OUTPUT_FAILED;
            }
            // The audio thread reads the queue: stop it before anything goes away.
            audio.close();
            if (stats)
                std::fputs(stats->report(window.pacer(), Pacer::Clock::now()).c_str(), stderr);
            if (status == EXIT_OK && !outputs.finish(control.tick(), error)) {
                report(error);
                status = EXIT_OUTPUT_FAILED;
            }
        }
    }
    SDL_Quit();
    return status;
}

}  // namespace host
