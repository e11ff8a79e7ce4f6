#include "host/input/router.hpp"

#include <algorithm>
#include <utility>

namespace host {
namespace {

// USB HID usages of the keys the hosts keep for themselves and of the replay's keys.
constexpr int USAGE_A = 4;
constexpr int USAGE_E = 8;
constexpr int USAGE_P = 19;
constexpr int USAGE_1 = 30;
constexpr int USAGE_0 = 39;  // the digits' row runs 1 (30) to 0 (39)
constexpr int USAGE_RETURN = 40;
constexpr int USAGE_ESCAPE = 41;
constexpr int USAGE_BACKSPACE = 42;
constexpr int USAGE_SPACE = 44;
constexpr int USAGE_PERIOD = 55;
constexpr int USAGE_F1 = 58;
constexpr int USAGE_F2 = 59;
constexpr int USAGE_F3 = 60;
constexpr int USAGE_F8 = 65;
constexpr int USAGE_F9 = 66;
constexpr int USAGE_F10 = 67;
constexpr int USAGE_F11 = 68;
constexpr int USAGE_F12 = 69;
constexpr int USAGE_HOME = 74;
constexpr int USAGE_END = 77;
constexpr int USAGE_RIGHT = 79;
constexpr int USAGE_LEFT = 80;
constexpr int USAGE_DOWN = 81;
constexpr int USAGE_UP = 82;
constexpr int USAGE_KP_ENTER = 88;
constexpr int USAGE_KP_1 = 89;
constexpr int USAGE_KP_0 = 98;
constexpr int USAGE_LCTRL = 224;
constexpr int USAGE_RGUI = 231;

// SDL's controller numbering (gamepad_bindings.hpp).
constexpr int BUTTON_A = 0;
constexpr int BUTTON_B = 1;
constexpr int BUTTON_START = 6;
constexpr int BUTTON_DPUP = 11;
constexpr int BUTTON_DPDOWN = 12;
constexpr int AXIS_LEFTY = 1;

constexpr pc::PcKey PC_BACKSPACE{0x0E, false};

bool ascii_letter_or_digit(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A key that types at the entry: a letter or a digit by its place or by its label, so that a
// French layout's M (where a US keyboard has ;) types too.
bool typing_key(int usage, int label) {
    return (usage >= USAGE_A && usage <= USAGE_0) || ascii_letter_or_digit(label);
}

}  // namespace

InputRouter::InputRouter(InputSink& sink, RouterSetup setup)
    : sink_(sink),
      setup_(std::move(setup)),
      pads_(
          [this](pc::PcKey key, bool press) {
              if (press) {
                  take(key);
              } else {
                  drop(key);
              }
          },
          setup_.pads) {}

void InputRouter::key(int usage, bool down, bool alt, bool repeat, int label) {
    if (usage < 0 || usage >= USAGE_COUNT) return;
    KeyHeld& held = keys_[usage];
    if (!down) {
        const KeyHeld was = std::exchange(held, KeyHeld{});
        if (was.use == KeyUse::pc) drop(was.key);
        return;
    }
    if (repeat) {
        // The PC's keyboard makes its own repeats: only a replay takes the system's, of a key
        // whose press it took.
        if (held.use == KeyUse::host && setup_.replay && hold_ == HostHold::none) replay_key(usage);
        return;
    }
    if (held.use != KeyUse::none) return;  // pressed already
    if (hold_ == HostHold::hall_shown && setup_.host_keys && hall_key(usage)) {
        held.use = KeyUse::host;
        return;
    }
    if (hold_ != HostHold::none) {
        // Any key ends the keys view or a lost focus's pause, and does nothing else: neither its
        // press nor its release reaches the PC.
        held.use = KeyUse::host;
        end_hold();
        return;
    }
    if (setup_.host_keys && host_key(usage, alt)) {
        held.use = KeyUse::host;
        return;
    }
    if (setup_.replay) {
        // A watched recording plays its own keys: the keyboard drives the replay.
        held.use = KeyUse::host;
        replay_key(usage);
        return;
    }
    if (game_.entry && typing_key(usage, label)) {
        held.use = KeyUse::text;
        text_due_ = true;
        return;
    }
    // P pauses as Scroll Lock does, for keyboards without it; a binding of P comes first.
    const bool bound = std::any_of(setup_.keys.begin(), setup_.keys.end(),
                                   [usage](const KeyBinding& b) { return b.usage == usage; });
    const std::optional<pc::PcKey> pc_key =
        usage == USAGE_P && !bound ? PC_SCROLL_LOCK : bound_pc_key(setup_.keys, usage);
    if (!pc_key) return;
    held = KeyHeld{KeyUse::pc, *pc_key};
    take(*pc_key);
}

void InputRouter::text(std::string_view typed) {
    // Only the text of a key that pressed nothing: other keys already typed at their place.
    if (!std::exchange(text_due_, false) || !game_.entry || closed()) return;
    for (const char c : typed) {
        if (!ascii_letter_or_digit(c)) continue;  // a UTF-8 byte is never one
        const std::optional<TypedKey> typed_key = pc_key_for_character(c);
        if (typed_key) tap(typed_key->key, typed_key->shifted);
    }
}

void InputRouter::tap(pc::PcKey key, bool shifted) {
    // Through take and drop, so that a key the player holds (a Shift) stays held.
    if (shifted) take(PC_LEFT_SHIFT);
    take(key);
    drop(key);
    if (shifted) drop(PC_LEFT_SHIFT);
}

void InputRouter::set_game(GameContext context) {
    if (context == game_) return;
    const bool picker_moves = context.entry != game_.entry;
    let_go();
    game_ = context;
    if (!picker_moves || setup_.replay) return;
    picker_.reset();
    picker_stick_ = 0;
    sink_.host(HostCommand::picker_changed);
}

void InputRouter::picker_button(int button) {
    switch (button) {
        case BUTTON_DPUP:
        case BUTTON_DPDOWN:
            picker_.step(button == BUTTON_DPUP ? -1 : 1);
            return sink_.host(HostCommand::picker_changed);
        case BUTTON_A: {
            const std::optional<TypedKey> typed = pc_key_for_character(picker_.current());
            if (typed) tap(typed->key, typed->shifted);
            return;
        }
        case BUTTON_B:
            return tap(PC_BACKSPACE);
        case BUTTON_START:
            return tap(PC_ENTER);
        default:
            return;
    }
}

void InputRouter::picker_touch(int usage) {
    switch (usage) {
        case USAGE_UP:
            return picker_button(BUTTON_DPUP);
        case USAGE_DOWN:
            return picker_button(BUTTON_DPDOWN);
        case USAGE_SPACE:
            return picker_button(BUTTON_A);
        case USAGE_RETURN:
            return picker_button(BUTTON_START);
        case USAGE_BACKSPACE:
            return picker_button(BUTTON_B);
        default:
            return;
    }
}

bool InputRouter::host_key(int usage, bool alt) {
    switch (usage) {
        case USAGE_F1:
            start_hold(HostHold::keys_shown);
            return true;
        case USAGE_F2:
            start_hold(HostHold::hall_shown);
            return true;
        case USAGE_F3:
            // A watched recording has no game just played of its own.
            if (setup_.replay) return false;
            sink_.hall(HallCommand::watch_last, 0);
            return true;
        case USAGE_F8:
            sink_.host(HostCommand::submit_game);
            return true;
        case USAGE_F9:
            sink_.host(HostCommand::volume_down);
            return true;
        case USAGE_F10:
            sink_.host(HostCommand::volume_up);
            return true;
        case USAGE_F11:
            sink_.host(HostCommand::toggle_fullscreen);
            return true;
        case USAGE_F12:
            sink_.host(HostCommand::screenshot);
            return true;
        case USAGE_RETURN:
            if (!alt) return false;
            sink_.host(HostCommand::toggle_fullscreen);
            return true;
        default:
            return false;
    }
}

// The hall of fame's own keys while it shows; any other key closes it.
bool InputRouter::hall_key(int usage) {
    if (usage >= USAGE_1 && usage <= USAGE_0) {
        sink_.hall(HallCommand::place, usage - USAGE_1 + 1);  // "0" is the tenth place
        return true;
    }
    if (usage >= USAGE_KP_1 && usage <= USAGE_KP_0) {
        sink_.hall(HallCommand::place, usage - USAGE_KP_1 + 1);
        return true;
    }
    switch (usage) {
        case USAGE_UP:
            sink_.hall(HallCommand::previous, 0);
            return true;
        case USAGE_DOWN:
            sink_.hall(HallCommand::next, 0);
            return true;
        case USAGE_RETURN:
        case USAGE_KP_ENTER:
            sink_.hall(HallCommand::watch, 0);
            return true;
        case USAGE_F3:
            sink_.hall(HallCommand::watch_last, 0);
            return true;
        default:
            return false;
    }
}

void InputRouter::replay_key(int usage) {
    switch (usage) {
        case USAGE_SPACE:
        case USAGE_P:
            return sink_.replay(ReplayCommand::toggle_pause);
        case USAGE_PERIOD:
            return sink_.replay(ReplayCommand::step_frame);
        case USAGE_LEFT:
            return sink_.replay(ReplayCommand::seek_back);
        case USAGE_RIGHT:
            return sink_.replay(ReplayCommand::seek_forward);
        case USAGE_HOME:
            return sink_.replay(ReplayCommand::seek_start);
        case USAGE_END:
            return sink_.replay(ReplayCommand::seek_end);
        case USAGE_UP:
            return sink_.replay(ReplayCommand::faster);
        case USAGE_DOWN:
            return sink_.replay(ReplayCommand::slower);
        case USAGE_E:
            return sink_.replay(ReplayCommand::export_video);
        case USAGE_ESCAPE:
            return sink_.replay(ReplayCommand::leave);
        default:
            // Shift, Ctrl, Alt and the logo keys alone are on the way to another key (Alt+Enter).
            if (usage >= USAGE_LCTRL && usage <= USAGE_RGUI) return;
            return sink_.replay(ReplayCommand::other);
    }
}

void InputRouter::pad_button(int32_t pad, int button, bool down) {
    if (closed()) {
        // A controller ends a host pause as a key does; its release then finds nothing held.
        if (down) end_hold();
        return;
    }
    // At the entry the picker takes the controllers: each press a tap, nothing held.
    if (game_.entry) {
        if (down) picker_button(button);
        return;
    }
    const int chosen = pads_.chosen_level();
    pads_.button(pad, button, down);
    if (pads_.chosen_level() != chosen) sink_.host(HostCommand::level_changed);
}

void InputRouter::pad_axis(int32_t pad, int axis, int value) {
    // A stick moved while the PC is closed presses nothing; PadKeys forgot its direction at the
    // change, so that the next move past the threshold presses afresh.
    if (closed()) return;
    if (game_.entry) {
        if (axis != AXIS_LEFTY) return;
        const int direction = pad_axis_direction(picker_stick_, value);
        if (direction != picker_stick_ && direction != 0)
            picker_button(direction < 0 ? BUTTON_DPUP : BUTTON_DPDOWN);
        picker_stick_ = direction;
        return;
    }
    pads_.axis(pad, axis, value);
}

void InputRouter::pad_unplugged(int32_t pad) {
    pads_.unplugged(pad);
}

void InputRouter::touch(int usage, bool down) {
    if (usage < 0 || usage >= USAGE_COUNT) return;
    KeyHeld& held = touches_[usage];
    if (!down) {
        const KeyHeld was = std::exchange(held, KeyHeld{});
        if (was.use == KeyUse::pc) drop(was.key);
        return;
    }
    if (held.use != KeyUse::none) return;
    if (hold_ != HostHold::none) {
        held.use = KeyUse::host;
        end_hold();
        return;
    }
    if (setup_.replay) {
        held.use = KeyUse::host;
        replay_key(usage);
        return;
    }
    if (game_.entry) {
        held.use = KeyUse::host;
        picker_touch(usage);
        return;
    }
    const std::optional<pc::PcKey> key = pc_key_for_usb_usage(usage);
    if (!key) return;
    held = KeyHeld{KeyUse::pc, *key};
    take(*key);
}

void InputRouter::focus_lost() {
    let_go();
    // A scripted run, or a window that never had the focus, plays on.
    if (setup_.pause_on_focus_loss && had_focus_ && !setup_.scripted && hold_ == HostHold::none)
        start_hold(HostHold::focus_lost);
}

void InputRouter::focus_gained() {
    had_focus_ = true;
    if (hold_ == HostHold::focus_lost) end_hold();
}

void InputRouter::pointer_pressed() {
    if (hold_ == HostHold::focus_lost) end_hold();
}

void InputRouter::hidden() {
    if (!setup_.pause_when_hidden || setup_.replay) return;
    let_go();
    if (hold_ == HostHold::none) start_hold(HostHold::hidden);
}

void InputRouter::shown() {
    if (hold_ == HostHold::hidden) end_hold();
}

void InputRouter::start_hold(HostHold why) {
    let_go();
    hold_ = why;
    sink_.host(HostCommand::hold_changed);
}

void InputRouter::end_hold() {
    if (hold_ == HostHold::none) return;
    hold_ = HostHold::none;
    sink_.host(HostCommand::hold_changed);
}

void InputRouter::let_go() {
    text_due_ = false;
    // In the keyboard's own order: by make code, plain before 0xE0.
    for (size_t s = 0; s < holders_.size(); ++s) {
        if (holders_[s] == 0) continue;
        holders_[s] = 0;
        sink_.release(pc::PcKey{static_cast<uint8_t>(s & 0x7Fu), (s & 0x80u) != 0});
    }
    for (KeyHeld& k : keys_) {
        if (k.use == KeyUse::pc) k = KeyHeld{};
    }
    for (KeyHeld& t : touches_) {
        if (t.use == KeyUse::pc) t = KeyHeld{};
    }
    pads_.forget_held();
}

void InputRouter::take(pc::PcKey key) {
    if (holders_[slot(key)]++ == 0) sink_.press(key);
}

void InputRouter::drop(pc::PcKey key) {
    uint8_t& holders = holders_[slot(key)];
    if (holders == 0) return;
    if (--holders == 0) sink_.release(key);
}

}  // namespace host
