#pragma once
// The PC's host in a browser: keys from the page (and from a script in the URL) at tick
// boundaries, the screen drawn on the page's canvas when it changed, the speaker through Web
// Audio, and real time kept by yielding to the browser once a frame.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/input/router.hpp"
#include "host/keep/score_watcher.hpp"
#include "host/picture/screen_watcher.hpp"
#include "host/picture/sharp_scaler.hpp"
#include "host/run/replay.hpp"
#include "host/run/run_control.hpp"
#include "host/web/page_pacing.hpp"
#include "host/web/web_audio.hpp"
#include "pc/host_port.hpp"

namespace host::web {

class WebHost : public pc::HostPort, private InputSink {
  public:
    // `control`: the run's last tick and its timed keys, and the way the page's keys go in.
    explicit WebHost(RunControl& control) : control_(control) {}

    void pump_input(uint64_t tick) override;
    void present() override;
    void wait_until(uint64_t cycles) override;

    pc::SpeakerSink* speaker() { return &speaker_; }
    // The machine was powered on again: its clock starts over.
    void restarted();
    // Draws the screen as it stands, changed or not (the run stopped).
    void draw_now() { draw(true); }
    // The canvas's size in device pixels: the picture is sharp-scaled to it, as the window
    // scales it, and drawn whole again. Refused (false) for 0 x 0 or too large a canvas: then
    // the page gets the 320 x 200 picture itself.
    bool set_picture_size(int width, int height);
    // The page is going away (closed, reloaded, put in the back-forward cache): a new high score
    // not yet written is written now, with the initials typed so far, as the window writes it at
    // its stop. The entry goes on if the page comes back, and is written again when it ends.
    void page_hidden();
    // A new high score is up and its initials are being typed (by the rule that writes it).
    bool taking_initials() const;

    // Watching a recording (?replay=, web_replay.cpp): the page's keys drive `replay`, not the
    // PC, and no high score is kept. From before the first boot.
    void watch(ReplayPosition* replay);
    bool watching() const { return replay_ != nullptr; }
    // A seek back powered the PC on again: the recording's keys start over.
    void rewound();

    // For the page's tests.
    uint32_t frames_drawn() const { return frames_drawn_; }
    bool sound_playing() const { return speaker_.playing(); }

  private:
    // The page's events through the input router, which answers below.
    void take_page_keys();
    InputRouter& router();
    void press(pc::PcKey key) override { control_.press(key); }
    void release(pc::PcKey key) override { control_.release(key); }
    void host(HostCommand command) override;
    void replay(ReplayCommand command) override;
    // A hidden tab or a lost focus: emulated time stands still, with every key let go, until a
    // key, a button or a tap (or the focus coming back).
    void host_hold();
    void draw(bool force);
    void draw_scaled(const ScreenUpdate& update);
    // Shrinks `area` to the pixels of the picture that differ from those last scaled, and takes
    // them as shown; false when none does.
    bool tighten(PixelRect& area);
    // What the watcher would write if the run stopped now, leaving the watcher as it is.
    std::optional<PlayedGame> unwritten_game() const;  // a player's game due, were the run to stop

    RunControl& control_;
    // ---- Watching a recording (web_replay.cpp) ----
    void replay_at_tick(uint64_t tick);
    void replay_command(ReplayCommand command);
    void replay_seek(bool back);
    void replay_hold();
    void replay_speed_changed();
    void replay_sound();
    void show_replay();
    uint64_t paced_cycles(uint64_t cycles) const;
    bool replay_seeking() const { return replay_ != nullptr && replay_->seeking(replay_tick_); }
    void seeking_yield();

    std::optional<InputRouter> router_;  // made at the first tick, once the replay is known
    bool holding_ = false;               // in host_hold()
    ReplayPosition* replay_ = nullptr;
    uint64_t replay_tick_ = 0;
    bool seeking_ = false;
    bool sound_on_ = true;
    uint64_t step_until_ = 0;
    double replay_speed_ = 1.0;
    uint64_t speed_anchor_cycles_ = 0;
    double seek_yielded_ms_ = 0;
    std::string replay_shown_;

    WebSpeaker speaker_;
    PagePacing pacing_;
    bool frame_due_ = false;
    // A player's game goes to the page's storage by the window's rule (never a demo game);
    // made again at each boot.
    std::optional<GameKeepWatcher> score_watcher_;

    ScreenWatcher screen_;
    std::vector<uint32_t> picture_ = std::vector<uint32_t>(SCREEN_WIDTH * SCREEN_HEIGHT);  // RGBA
    // The picture at the canvas's device pixels; empty while the page takes the picture itself.
    SharpScaler scaler_;
    std::vector<uint32_t> scaled_;
    std::vector<uint32_t> shown_ = std::vector<uint32_t>(SCREEN_WIDTH * SCREEN_HEIGHT);
    int scaled_width_ = 0;
    int scaled_height_ = 0;

    uint32_t frames_drawn_ = 0;
};

// The one host of the page, while the machine runs or after it stopped; nullptr before.
WebHost* current_host();
void set_current_host(WebHost* host);

}  // namespace host::web
