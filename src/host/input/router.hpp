#pragma once
// One way in: every key, controller control, touch control and focus change of a host comes
// here, and the router decides what it is: a host command, a replay command, or a PC key pressed
// or released. It holds what each source holds (a key by its place, a controller's controls, a
// touch control) and lets go of all of it exactly once at every change that takes the PC away
// from the player (focus lost, the keys view, a host pause), so that no key stays stuck and a
// release always goes where its press went. Plain C++: the window and the page only translate
// their native events into it and carry out what it answers.
#include <array>
#include <cstdint>
#include <vector>

#include "host/input/gamepad_bindings.hpp"
#include "host/input/key_names.hpp"
#include "pc/pc.hpp"

namespace host {

// Why the host has stopped emulated time, if it has.
enum class HostHold { none, keys_shown, focus_lost, hidden, hall_shown };

enum class HostCommand : uint8_t {
    toggle_fullscreen,  // F11, Alt+Enter
    screenshot,         // F12
    volume_down,        // F9
    volume_up,          // F10
    hold_changed,       // the router's hold() changed: a host pause began or ended
    submit_game,        // F8: send the last game played to the score board
};

// The keys of a watched recording (the window's and the page's alike).
enum class ReplayCommand : uint8_t {
    toggle_pause,  // Space, P
    step_frame,    // . while paused
    seek_back,     // Left: 10 s
    seek_forward,  // Right: 10 s
    seek_start,    // Home
    seek_end,      // End
    faster,        // Up
    slower,        // Down
    export_video,  // E: the window exports the recording as a video
};

// What the router answers; the host carries it out at once.
class InputSink {
  public:
    virtual ~InputSink() = default;
    virtual void press(pc::PcKey key) = 0;  // through RunControl, at this tick
    virtual void release(pc::PcKey key) = 0;
    virtual void host(HostCommand command) = 0;
    virtual void replay(ReplayCommand command) = 0;
};

struct RouterSetup {
    bool replay = false;              // a recording is watched: the viewer presses no PC key
    bool scripted = false;            // --input drives the run: a lost focus does not pause
    bool pause_on_focus_loss = true;  // a lost focus (after the focus was had) holds the PC
    bool pause_when_hidden = false;   // the page: a hidden tab holds the PC
    bool host_keys = true;            // F1, F9 to F12, Alt+Enter are the host's (the window's)
    std::vector<KeyBinding> keys;     // the settings' [keys]
    PadBindings pads = PadBindings::defaults();
};

class InputRouter {
  public:
    InputRouter(InputSink& sink, RouterSetup setup);

    // A physical key by its USB HID usage (SDL's scancode); `alt` for Alt held with it. The
    // PC's keyboard makes its own repeats, so the system's (`repeat`) only drive a replay: a
    // held Right seeks on and on.
    void key(int usage, bool down, bool alt = false, bool repeat = false);
    // SDL's controller numbering (gamepad_bindings.hpp), `pad` the controller's own id.
    void pad_button(int32_t pad, int button, bool down);
    void pad_axis(int32_t pad, int axis, int value);
    void pad_unplugged(int32_t pad);
    // An on-screen control that holds the key at `usage`'s place (a USB HID usage) while it
    // is touched; during a replay it is the replay's key, as the keyboard's is.
    void touch(int usage, bool down);
    void focus_lost();
    void focus_gained();
    void pointer_pressed();  // a click in the window: ends a lost focus's pause
    void hidden();
    void shown();

    // The keys view (F1) closes on any key; the host may close it too.
    void end_hold();
    HostHold hold() const { return hold_; }
    // Lets go of every PC key a source of the router holds, once each; what is still held then
    // does nothing until it is let go and pressed again.
    void let_go();

    bool held(pc::PcKey key) const { return holders_[slot(key)] != 0; }

  private:
    // What a physical key's press did, so that its release goes the same way.
    enum class KeyUse : uint8_t { none, host, pc };
    struct KeyHeld {
        KeyUse use = KeyUse::none;
        pc::PcKey key{};
    };
    static constexpr int USAGE_COUNT = 512;  // SDL_NUM_SCANCODES
    static size_t slot(pc::PcKey key) { return (key.scan & 0x7Fu) | (key.extended ? 0x80u : 0); }

    bool host_key(int usage, bool alt);
    void replay_key(int usage);
    void start_hold(HostHold why);
    // Every source's PC keys meet here: a key goes down with its first holder, up with its last.
    void take(pc::PcKey key);
    void drop(pc::PcKey key);
    // Nothing reaches the PC from the player: a recording plays, or the host holds the PC.
    bool closed() const { return setup_.replay || hold_ != HostHold::none; }

    InputSink& sink_;
    RouterSetup setup_;
    PadKeys pads_;
    std::array<KeyHeld, USAGE_COUNT> keys_{};
    std::array<KeyHeld, USAGE_COUNT> touches_{};
    std::array<uint8_t, 256> holders_{};
    HostHold hold_ = HostHold::none;
    bool had_focus_ = false;
};

}  // namespace host
