#pragma once
// Game controllers as PC keys, without SDL: the controls by SDL's names, the table of what each
// one presses, and the keys that every plugged-in controller holds between them. The window's
// Gamepads module feeds SDL's controller events in here; the game sees only PC keys.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/pc.hpp"

namespace host {

// ---- The controls ------------------------------------------------------------------------------
// Buttons and axes are numbered as SDL's SDL_GameControllerButton and SDL_GameControllerAxis
// number them, and named as SDL_GameControllerGetStringForButton / ...ForAxis name them.
constexpr int PAD_BUTTON_COUNT = 21;  // a .. touchpad
constexpr int PAD_STICK_AXES = 4;     // leftx lefty rightx righty: two directions each
constexpr int PAD_AXIS_COUNT = 6;     // then lefttrigger righttrigger: pulled or not
// A control is a button, a stick axis's direction ("leftx-" is left, "lefty-" is up) or a
// trigger: 0..20 the buttons, then "leftx-" "leftx+" ... "righty+", then the two triggers.
constexpr int PAD_CONTROL_COUNT = PAD_BUTTON_COUNT + 2 * PAD_STICK_AXES + 2;

std::string_view pad_button_name(int button);  // "a", "dpleft", ...; "" out of range
std::string_view pad_axis_name(int axis);      // "leftx", "lefttrigger", ...; "" out of range
std::optional<int> pad_button_control(int button);
// `direction` -1 or +1; a trigger has only +1.
std::optional<int> pad_axis_control(int axis, int direction);
std::string pad_control_name(int control);                    // "a", "leftx-", "lefttrigger"
std::optional<int> pad_control_named(std::string_view name);  // ignores case

// A stick or trigger counts as pushed from half its travel on, and as let go only below 3/8 of
// it, so that a stick resting near the threshold does not press and release over and over.
constexpr int PAD_AXIS_PRESS = 16384;
constexpr int PAD_AXIS_RELEASE = 12288;
// The direction (-1, 0, +1) an axis at `value` (SDL's -32768..32767) is pushed in, given the
// one it was pushed in before.
int pad_axis_direction(int previous, int value);

// ---- The bindings ------------------------------------------------------------------------------
// What a control does: nothing, hold a PC key while it is held, or press the next skill level's
// digit (1, 2, 3, 4, 5, then 1 again; one step a press), so that a player without a keyboard can
// start a game at any level (a digit at the skill menu starts one at once).
struct PadAction {
    enum class Kind : uint8_t { none, key, level_step };
    Kind kind = Kind::none;
    pc::PcKey key{};         // for Kind::key
    bool with_ctrl = false;  // Ctrl held with it: "Ctrl+C" quits at the skill menu
};

// The name bind() takes back: the key's input-script name ("Ctrl+" before it for a key played
// with Ctrl), "LevelStep" or "None".
std::string pad_action_name(const PadAction& action);

class PadBindings {
  public:
    // As the buttons' labels read on common pads: d-pad and left stick: the grey arrows;
    // a: Space (fire); y: Y and x or b: N (the monitor question); start: Enter; back: Esc (ends a
    // game); guide: Ctrl+C (quits at the skill menu); leftshoulder: ScrollLock (pause);
    // rightshoulder: LevelStep; lefttrigger: Q (sound, no letter the screen asks for). The
    // browser page has the same.
    static PadBindings defaults();

    // Makes `control` (a name as pad_control_named takes it, e.g. "x", "dpleft", "leftx-",
    // "lefttrigger") do `pc_key`: a PC key by its input-script name (pc_key_named: "Space",
    // "Left", "Y", "5", "Scan:3B", ...), with "Ctrl+" before it to play it with Ctrl held,
    // "LevelStep", or "None" to make it do nothing; names
    // ignore case. An unknown control or key leaves the table as it was and returns false, with
    // `error` saying what was wrong (a settings reader adds its file and line).
    bool bind(std::string_view control, std::string_view pc_key, std::string& error);

    const PadAction& action(int control) const { return actions_.at(control); }

  private:
    std::array<PadAction, PAD_CONTROL_COUNT> actions_{};
};

// ---- The keys the controllers hold -------------------------------------------------------------
// Each controller, by an id of its own (SDL's instance id), holds the keys of its held controls.
// A PC key goes down when the first control of any controller takes it and up when the last one
// lets go, so two controllers, or the d-pad and the stick of one, can share a key. The keyboard is
// not counted: when it and a controller hold the same key, either one's release lets it go.
class PadKeys {
  public:
    using Send = std::function<void(pc::PcKey key, bool press)>;
    explicit PadKeys(Send send, PadBindings bindings = PadBindings::defaults());

    // New bindings take effect at the next press; held keys are let go as they were pressed.
    void set_bindings(const PadBindings& bindings) { bindings_ = bindings; }
    const PadBindings& bindings() const { return bindings_; }

    void button(int32_t pad, int button, bool down);
    void axis(int32_t pad, int axis, int value);  // SDL's -32768..32767
    void unplugged(int32_t pad);                  // lets go at once of all it held
    // Forgets every held control without a release: for when the host has let go of every key
    // already (the window lost the focus). A control still held then does nothing until it is
    // let go and pressed again; a stick still pushed presses again when it next moves.
    void forget_held();
    // The level a level step chose (1..5), which the next control that plays Enter types as its
    // digit instead, so that a pad reaches level 5 without starting 1 to 4; 0 when none waits.
    // The host shows it.
    int chosen_level() const { return chosen_level_; }

  private:
    struct Pad {
        int32_t id;
        std::array<std::optional<pc::PcKey>, PAD_CONTROL_COUNT> held;  // the key each one made
        std::array<bool, PAD_CONTROL_COUNT> with_ctrl;                 // and Ctrl with it
        std::array<int8_t, PAD_AXIS_COUNT> direction;
    };
    Pad& pad(int32_t id);
    void control(Pad& pad, int control, bool down);
    void take(pc::PcKey key);
    void drop(pc::PcKey key);
    static size_t slot(pc::PcKey key) { return (key.scan & 0x7Fu) | (key.extended ? 0x80u : 0); }

    Send send_;
    PadBindings bindings_;
    std::vector<Pad> pads_;
    std::array<uint16_t, 256> holders_{};  // held controls per PC key, over every controller
    int next_level_ = 1;
    int chosen_level_ = 0;  // stepped to, not typed yet; 0 for none
};

}  // namespace host
