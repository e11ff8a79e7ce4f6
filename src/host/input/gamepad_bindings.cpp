/*
 * Turns controller events into presses and releases of PC keys. button() and axis() work out a
 * control number, then control() looks up its binding and records in the pad which key it pressed.
 * take() and drop() count the holders of each key over the pads, and call send_ only when a count
 * leaves zero or returns to it. A release depends on the record of its press, so the pads' held
 * keys and holders_ have to change together. The bindings are a table indexed by control number,
 * which bind() fills by name, the defaults included.
 */
#include "host/input/gamepad_bindings.hpp"

#include <algorithm>
#include <utility>

#include "host/input/key_names.hpp"

namespace host {
namespace {

// In SDL's order of SDL_GameControllerButton and SDL_GameControllerAxis.
// clang-format off
constexpr std::array<std::string_view, PAD_BUTTON_COUNT> BUTTON_NAMES{
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder",
    "rightshoulder", "dpup", "dpdown", "dpleft", "dpright", "misc1", "paddle1", "paddle2",
    "paddle3", "paddle4", "touchpad",
};
// clang-format on
constexpr std::array<std::string_view, PAD_AXIS_COUNT> AXIS_NAMES{
    "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};

constexpr std::string_view LEVEL_STEP = "LevelStep";
constexpr std::string_view NOTHING = "None";
constexpr std::string_view WITH_CTRL = "Ctrl+";
constexpr int HIGHEST_LEVEL = 5;

std::string every_control_name() {
    std::string names;
    for (int control = 0; control < PAD_CONTROL_COUNT; ++control) {
        if (control > 0) names += ' ';
        names += pad_control_name(control);
    }
    return names;
}

struct DefaultBinding {
    std::string_view control;
    std::string_view key;
};

// Each row must use names that bind() accepts: defaults() drops its result, so a misspelt row
// would leave its control doing nothing.
constexpr std::array<DefaultBinding, 18> DEFAULT_BINDINGS{{
    {"dpleft", "Left"},
    {"dpright", "Right"},
    {"dpup", "Up"},
    {"dpdown", "Down"},
    {"leftx-", "Left"},
    {"leftx+", "Right"},
    {"lefty-", "Up"},
    {"lefty+", "Down"},
    {"a", "Space"},
    {"start", "Enter"},
    {"back", "Esc"},
    {"guide", "Ctrl+C"},
    {"y", "Y"},
    {"x", "N"},
    {"b", "N"},
    {"leftshoulder", "ScrollLock"},
    {"rightshoulder", "LevelStep"},
    {"lefttrigger", "Q"},
}};

}  // namespace

std::string_view pad_button_name(int button) {
    return button >= 0 && button < PAD_BUTTON_COUNT ? BUTTON_NAMES[button] : std::string_view{};
}

std::string_view pad_axis_name(int axis) {
    return axis >= 0 && axis < PAD_AXIS_COUNT ? AXIS_NAMES[axis] : std::string_view{};
}

std::optional<int> pad_button_control(int button) {
    if (button < 0 || button >= PAD_BUTTON_COUNT) return std::nullopt;
    return button;
}

// The buttons take 0..20, so leftx- is 21, righty+ is 21 + 2 * 3 + 1 = 28, lefttrigger is 21 + 8 =
// 29 and righttrigger is 30. pad_control_name() undoes this sum, so the two must change together.
std::optional<int> pad_axis_control(int axis, int direction) {
    if (direction != -1 && direction != 1) return std::nullopt;
    if (axis >= 0 && axis < PAD_STICK_AXES)
        return PAD_BUTTON_COUNT + 2 * axis + (direction > 0 ? 1 : 0);
    if (axis >= PAD_STICK_AXES && axis < PAD_AXIS_COUNT && direction > 0)
        return PAD_BUTTON_COUNT + 2 * PAD_STICK_AXES + (axis - PAD_STICK_AXES);
    return std::nullopt;
}

std::string pad_control_name(int control) {
    if (control < 0 || control >= PAD_CONTROL_COUNT) return {};
    if (control < PAD_BUTTON_COUNT) return std::string(BUTTON_NAMES[control]);
    const int stick = control - PAD_BUTTON_COUNT;
    // Control 24 gives stick 3: 3 / 2 is axis 1 and 3 is odd, so it is lefty+.
    if (stick < 2 * PAD_STICK_AXES)
        return std::string(AXIS_NAMES[stick / 2]) + (stick % 2 == 0 ? "-" : "+");
    // Control 30 gives stick 9, and 4 + 9 - 8 = 5 is righttrigger.
    return std::string(AXIS_NAMES[PAD_STICK_AXES + stick - 2 * PAD_STICK_AXES]);
}

// Compares with each name that pad_control_name() makes, so a stick axis needs its sign: leftx
// alone is unknown.
std::optional<int> pad_control_named(std::string_view name) {
    for (int control = 0; control < PAD_CONTROL_COUNT; ++control) {
        if (same_name(pad_control_name(control), name)) return control;
    }
    return std::nullopt;
}

// The previous direction is tested first, which is what makes two thresholds: at 13000 an axis
// already pushed to + stays pushed, while one at rest stays at rest. A jump from -1 to 20000 gives
// +1 at once, with no 0 between.
int pad_axis_direction(int previous, int value) {
    if (previous > 0 && value >= PAD_AXIS_RELEASE) return 1;
    if (previous < 0 && value <= -PAD_AXIS_RELEASE) return -1;
    if (value >= PAD_AXIS_PRESS) return 1;
    if (value <= -PAD_AXIS_PRESS) return -1;
    return 0;
}

std::string pad_action_name(const PadAction& action) {
    switch (action.kind) {
        case PadAction::Kind::key:
            return (action.with_ctrl ? std::string(WITH_CTRL) : std::string()) +
                   pc_key_name(action.key);
        case PadAction::Kind::level_step:
            return std::string(LEVEL_STEP);
        case PadAction::Kind::none:
            break;
    }
    return std::string(NOTHING);
}

PadBindings PadBindings::defaults() {
    PadBindings bindings;
    std::string error;
    for (const DefaultBinding& b : DEFAULT_BINDINGS) bindings.bind(b.control, b.key, error);
    return bindings;
}

bool PadBindings::bind(std::string_view control, std::string_view pc_key, std::string& error) {
    const std::optional<int> which = pad_control_named(control);
    if (!which) {
        error = "unknown controller input \"" + std::string(control) +
                "\" (the inputs: " + every_control_name() + ")";
        return false;
    }
    // Built aside and stored only at the end, so that a refused name leaves the old binding in
    // place.
    PadAction action;
    if (same_name(pc_key, LEVEL_STEP)) {
        action.kind = PadAction::Kind::level_step;
    } else if (same_name(pc_key, NOTHING)) {
        action.kind = PadAction::Kind::none;
    } else if (std::optional<pc::PcKey> key = pc_key_named(pc_key)) {
        action.kind = PadAction::Kind::key;
        action.key = *key;
    } else if (pc_key.size() > WITH_CTRL.size() &&
               same_name(pc_key.substr(0, WITH_CTRL.size()), WITH_CTRL) &&
               pc_key_named(pc_key.substr(WITH_CTRL.size()))) {
        // Whole names were tried first, so Ctrl alone is the Ctrl key itself. Ctrl+C matches none
        // of them and gets here, where the C after the prefix names the key.
        action.kind = PadAction::Kind::key;
        action.key = *pc_key_named(pc_key.substr(WITH_CTRL.size()));
        action.with_ctrl = true;
    } else {
        error = "unknown key \"" + std::string(pc_key) + "\" for the controller input \"" +
                pad_control_name(*which) +
                "\" (a key as input scripts name it, such as Space, Left or Scan:3B, with "
                "Ctrl+ before it to hold Ctrl too; LevelStep; or None)";
        return false;
    }
    actions_[*which] = action;
    return true;
}

PadKeys::PadKeys(Send send, PadBindings bindings)
    : send_(std::move(send)), bindings_(std::move(bindings)) {}

// Adds a pad the first time its id is seen. The reference lasts only until pads_ next changes,
// since growing the vector can move its elements.
PadKeys::Pad& PadKeys::pad(int32_t id) {
    for (Pad& p : pads_) {
        if (p.id == id) return p;
    }
    pads_.push_back(Pad{id, {}, {}, {}});
    return pads_.back();
}

void PadKeys::control(Pad& pad, int control, bool down) {
    std::optional<pc::PcKey>& held = pad.held[control];
    if (!down) {
        if (!held) return;
        // Taken from the record of the press, not from the bindings: those may have changed since,
        // or the press may have typed a digit in place of Enter.
        const pc::PcKey key = *held;
        held.reset();
        drop(key);
        if (pad.with_ctrl[control]) drop(PC_LEFT_CTRL);
        pad.with_ctrl[control] = false;
        return;
    }
    // A press of a control held already (a repeated event) changes nothing.
    if (held) return;
    const PadAction& action = bindings_.action(control);
    if (action.kind == PadAction::Kind::none) return;
    pc::PcKey key = action.key;
    if (action.kind == PadAction::Kind::level_step) {
        // Only shown: a digit starts a game at the menu at once, so the step types nothing and
        // the next Enter types the level chosen instead.
        chosen_level_ = next_level_;
        // Runs 1, 2, 3, 4, 5 and round again: 5 % 5 + 1 = 1.
        next_level_ = next_level_ % HIGHEST_LEVEL + 1;
        return;
    }
    if (chosen_level_ != 0 && key.scan == PC_ENTER.scan && key.extended == PC_ENTER.extended) {
        // After three steps this types 3. exchange() clears the choice, so the Enter after it is a
        // plain Enter again. The digit is 1..5, so pc_key_named() finds a key for it.
        const char digit = static_cast<char>('0' + std::exchange(chosen_level_, 0));
        key = *pc_key_named(std::string_view(&digit, 1));
    }
    held = key;
    pad.with_ctrl[control] = action.with_ctrl;
    // Ctrl goes down before the key and up after it, so that the key is never seen without it.
    if (action.with_ctrl) take(PC_LEFT_CTRL);
    take(key);
}

void PadKeys::take(pc::PcKey key) {
    // Only the first holder sends a press: with the d-pad and the stick both on Left the count is
    // 2, and the release waits for the second drop().
    if (holders_[slot(key)]++ == 0) send_(key, true);
}

void PadKeys::drop(pc::PcKey key) {
    if (--holders_[slot(key)] == 0) send_(key, false);
}

void PadKeys::button(int32_t id, int button, bool down) {
    if (std::optional<int> c = pad_button_control(button)) control(pad(id), *c, down);
}

void PadKeys::axis(int32_t id, int axis, int value) {
    // Returns before pad() is called, so an unknown axis neither adds a pad nor indexes the
    // arrays.
    if (axis < 0 || axis >= PAD_AXIS_COUNT) return;
    Pad& p = pad(id);
    int8_t& direction = p.direction[axis];
    int now = pad_axis_direction(direction, value);
    // A trigger rests at 0 and pulls towards +32767: it has no other direction.
    if (axis >= PAD_STICK_AXES && now < 0) now = 0;
    if (now == direction) return;
    // The old direction is let go before the new one is pressed. Both lookups give a control,
    // because the axis is in range and a trigger never stores -1.
    if (direction != 0) control(p, *pad_axis_control(axis, direction), false);
    direction = static_cast<int8_t>(now);
    if (now != 0) control(p, *pad_axis_control(axis, now), true);
}

void PadKeys::unplugged(int32_t id) {
    auto it = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
    if (it == pads_.end()) return;
    // Must come before the erase, as the pad's own record says which keys to drop. Controls that
    // hold nothing return at once.
    for (int c = 0; c < PAD_CONTROL_COUNT; ++c) control(*it, c, false);
    pads_.erase(it);
}

void PadKeys::forget_held() {
    // Both are cleared together: if the pads kept their held keys, a later release would take a
    // zero count round to 65535 and the key's next press would not be sent.
    pads_.clear();
    holders_.fill(0);
}

}  // namespace host
