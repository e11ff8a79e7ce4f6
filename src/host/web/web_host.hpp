#pragma once
// The PC's host in a browser: keys from the page (and from a script in the URL) at tick
// boundaries, the screen drawn on the page's canvas when it changed, the speaker through Web
// Audio, and real time kept by yielding to the browser once a frame.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/keep/score_watcher.hpp"
#include "host/picture/screen_watcher.hpp"
#include "host/run/run_control.hpp"
#include "host/web/frame_pacing.hpp"
#include "host/web/web_audio.hpp"
#include "pc/host_port.hpp"

namespace host::web {

class WebHost : public pc::HostPort {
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

    // For the page's tests.
    uint32_t frames_drawn() const { return frames_drawn_; }
    bool sound_playing() const { return speaker_.playing(); }

  private:
    void take_page_keys();
    void draw(bool force);

    RunControl& control_;
    WebSpeaker speaker_;
    FramePacing pacing_;
    bool frame_due_ = false;
    // A new high score goes to the page's storage by the window's rule; made at each boot, from
    // the high score the boot began with.
    std::optional<ScoreWatcher> score_watcher_;

    ScreenWatcher screen_;
    std::vector<uint32_t> picture_ = std::vector<uint32_t>(SCREEN_WIDTH * SCREEN_HEIGHT);  // RGBA

    uint32_t frames_drawn_ = 0;
};

// The one host of the page, while the machine runs or after it stopped; nullptr before.
WebHost* current_host();
void set_current_host(WebHost* host);

}  // namespace host::web
