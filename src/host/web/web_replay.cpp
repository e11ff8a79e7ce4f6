// Watching a recording on the page, with the window's controls: Space or P pause and go on, "."
// steps a frame while paused, Left and Right seek 10 s, Home and End go to the start and the end,
// Up and Down double and halve the speed. The touch screen's replay buttons press those keys.
#include <emscripten.h>

#include "host/run/replay_text.hpp"
#include "host/web/page_bridge.hpp"
#include "host/web/web_host.hpp"
#include "pc/pc.hpp"

namespace host::web {
namespace {

constexpr uint64_t STATUS_TICKS = 911;  // the position shown moves once a second

// While paused or at the end the program looks at the keys this often.
constexpr unsigned REPLAY_POLL_MS = 16;
// A seek runs without drawing or pacing; it lets the browser have the thread this often, so
// that a long one neither freezes the page nor looks like a hung script.
constexpr double SEEK_YIELD_MS = 250;
constexpr uint64_t SEEK_CLOCK_TICKS = 64;  // how often a seek reads the wall clock

}  // namespace

void WebHost::watch(ReplayPosition* replay) {
    replay_ = replay;
    show_replay();
}

void WebHost::rewound() {
    restarted();
    control_.rewind();
    pacing_ = PagePacing{};
}

// Emulated cycles as the pacing takes them: at another speed, the time since the speed was set
// runs that many times faster.
uint64_t WebHost::paced_cycles(uint64_t cycles) const {
    if (replay_speed_ == 1.0 || cycles < speed_anchor_cycles_) return cycles;
    return speed_anchor_cycles_ +
           static_cast<uint64_t>(static_cast<double>(cycles - speed_anchor_cycles_) /
                                 replay_speed_);
}

void WebHost::replay_at_tick(uint64_t tick) {
    replay_tick_ = tick;
    if (seeking_) {
        if (replay_->seeking(tick)) {
            if (tick % SEEK_CLOCK_TICKS == 0) seeking_yield();
            return;
        }
        // Landed: the pacing starts again from here (after a seek back the clock started over:
        // the speed counts from here too), and the picture is shown whole.
        seeking_ = false;
        pacing_ = PagePacing{};
        speed_anchor_cycles_ = pc::now_cycles();
        replay_sound();
        draw(true);
        show_replay();
    }
    if (step_until_ != 0 && tick >= step_until_) {
        step_until_ = 0;
        replay_->pause();
    }
    if (replay_->paused() || replay_->at_end(tick)) replay_hold();
    if (tick % STATUS_TICKS == 0) show_replay();
}

void WebHost::seeking_yield() {
    const double now = emscripten_get_now();
    if (now - seek_yielded_ms_ < SEEK_YIELD_MS) return;
    show_replay();
    emscripten_sleep(0);
    seek_yielded_ms_ = emscripten_get_now();
    // Keys pressed meanwhile: another seek, say.
    take_page_keys();
}

void WebHost::replay_command(ReplayCommand command) {
    switch (command) {
        case ReplayCommand::toggle_pause:
            replay_->toggle_pause();
            step_until_ = 0;
            break;
        case ReplayCommand::step_frame:
            if (replay_->paused()) step_until_ = replay_tick_ + ReplayPosition::FRAME_TICKS;
            break;
        case ReplayCommand::seek_back:
            return replay_seek(replay_->seek(replay_tick_, -ReplayPosition::SEEK_STEP_TICKS));
        case ReplayCommand::seek_forward:
            return replay_seek(replay_->seek(replay_tick_, ReplayPosition::SEEK_STEP_TICKS));
        case ReplayCommand::seek_start:
            return replay_seek(replay_->seek_to(replay_tick_, 0));
        case ReplayCommand::seek_end:
            return replay_seek(replay_->seek_to(replay_tick_, replay_->length()));
        case ReplayCommand::faster:
            replay_->faster();
            replay_speed_changed();
            break;
        case ReplayCommand::slower:
            replay_->slower();
            replay_speed_changed();
            break;
        case ReplayCommand::export_video:
        case ReplayCommand::leave:
        case ReplayCommand::other:
            break;  // the window's alone: the page exports nothing, and watches in place
    }
    replay_sound();
    show_replay();
}

// A seek back powers the PC on again and runs from the start; one on runs from here. Either way
// at full speed and silent, to the target the position keeps.
void WebHost::replay_seek(bool back) {
    if (!replay_->seeking(replay_tick_) && !back) return;
    seeking_ = true;
    seek_yielded_ms_ = emscripten_get_now();
    replay_sound();
    show_replay();
    if (back) throw SeekBack{replay_->target()};
}

void WebHost::replay_speed_changed() {
    replay_speed_ = replay_->speed();
    speed_anchor_cycles_ = pc::now_cycles();
    pacing_ = PagePacing{};
}

// The sound plays at the normal speed only, and not while paused, held at the end or seeking.
// Turned off, what was queued goes: it starts again from the speaker as it then stands.
void WebHost::replay_sound() {
    const bool on =
        !seeking_ && replay_speed_ == 1.0 && !replay_->paused() && !replay_->at_end(replay_tick_);
    if (on == sound_on_) return;
    sound_on_ = on;
    if (!on) speaker_ = WebSpeaker{};
}

// Paused, or at the recording's end: emulated time stands still while the player looks, until
// the replay goes on, steps a frame or seeks (a seek back leaves by SeekBack).
void WebHost::replay_hold() {
    replay_sound();
    show_replay();
    const auto done = [this] {
        return seeking_ ||
               (!replay_->at_end(replay_tick_) && (!replay_->paused() || step_until_ != 0));
    };
    while (!done()) {
        emscripten_sleep(REPLAY_POLL_MS);
        take_page_keys();
    }
    // The pacing starts again from here rather than catching up the time spent looking.
    pacing_ = PagePacing{};
    replay_sound();
    show_replay();
}

void WebHost::show_replay() {
    std::string text = replay_text(replay_tick_, replay_->length(), replay_->speed(),
                                   replay_->paused(), replay_->at_end(replay_tick_));
    if (seeking_) text += " seeking";
    if (text == replay_shown_) return;
    replay_shown_ = text;
    page::show_replay(text);
}

}  // namespace host::web
