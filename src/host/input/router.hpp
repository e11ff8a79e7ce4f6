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
#include <string_view>
#include <vector>

#include "host/input/gamepad_bindings.hpp"
#include "host/input/key_names.hpp"
#include "host/input/letter_picker.hpp"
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
    picker_changed,     // the entry's letter picker came, went or moved: show picker()
    level_changed,      // a controller chose a level, or typed it: show chosen_level()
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
    leave,         // Esc: the window leaves a recording it watches for a live run
    other,         // any other key: at the end, it leaves as Esc does
};

// The hall of fame's keys while F2 shows it, and F3 alone.
enum class HallCommand : uint8_t {
    previous,    // Up
    next,        // Down
    place,       // a digit: that place (1..10, 0 for 10) in the level picked
    watch,       // Enter: watch the game picked
    watch_last,  // F3: watch the game just played
};

// What the router answers; the host carries it out at once.
class InputSink {
  public:
    virtual ~InputSink() = default;
    virtual void press(pc::PcKey key) = 0;  // through RunControl, at this tick
    virtual void release(pc::PcKey key) = 0;
    virtual void host(HostCommand command) = 0;
    virtual void replay(ReplayCommand command) = 0;
    // `place` goes with HallCommand::place. A host without a hall of fame takes none.
    virtual void hall(HallCommand /*command*/, int /*place*/) {}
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

// What the game shows, as far as the router must know it: at the high-score entry a letter or
// digit key types the character on its label (whatever the layout or the bindings), and P is P.
struct GameContext {
    bool entry = false;
    bool operator==(const GameContext&) const = default;
};

class InputRouter {
  public:
    InputRouter(InputSink& sink, RouterSetup setup);

    // A physical key by its USB HID usage (SDL's scancode); `alt` for Alt held with it. The
    // PC's keyboard makes its own repeats, so the system's (`repeat`) only drive a replay: a
    // held Right seeks on and on. `label` is the character the layout gives the key, unshifted
    // in the window (SDL's key code), as typed on the page (the DOM key); 0 when it gives none.
    // At the entry a letter or digit key presses nothing: its text() types.
    void key(int usage, bool down, bool alt = false, bool repeat = false, int label = 0);
    // The host's text input (the window's SDL_TEXTINPUT, the page's typed key), UTF-8. At the
    // entry, after a letter or digit key, its letters and digits go to the PC as the PC keys that
    // make them (with Shift for a capital), pressed and let go at once; elsewhere it does nothing.
    void text(std::string_view typed);
    // A change lets go of every key held (the entry takes controllers and touch for its picker,
    // so a button held into it or out of it must not stay down in the PC).
    void set_game(GameContext context);
    // The letter picker, shown while the entry is (nullptr otherwise). Controllers: up and down
    // (the d-pad, the left stick) step it, a types it, b is Backspace, start is Enter; touch:
    // the arrows step it, fire types it, start is Enter. Each types as a key tapped.
    // Never while a recording plays: the viewer types nothing.
    const LetterPicker* picker() const {
        return game_.entry && !setup_.replay ? &picker_ : nullptr;
    }
    // The level a controller's level step chose, which its next Enter (start) types; 0 if none.
    int chosen_level() const { return pads_.chosen_level(); }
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
    enum class KeyUse : uint8_t { none, host, pc, text };
    struct KeyHeld {
        KeyUse use = KeyUse::none;
        pc::PcKey key{};
    };
    static constexpr int USAGE_COUNT = 512;  // SDL_NUM_SCANCODES
    static size_t slot(pc::PcKey key) { return (key.scan & 0x7Fu) | (key.extended ? 0x80u : 0); }

    bool host_key(int usage, bool alt);
    // The entry's picker, from a controller's button (SDL's number) or a touch control (a
    // usage): true when the control is the picker's.
    void picker_button(int button);
    void picker_touch(int usage);
    void tap(pc::PcKey key, bool shifted = false);
    bool hall_key(int usage);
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
    GameContext game_;
    LetterPicker picker_;
    int picker_stick_ = 0;   // the left stick's up (-1) or down (+1) at the entry
    bool text_due_ = false;  // a letter or digit key at the entry waits for its text
};

}  // namespace host
