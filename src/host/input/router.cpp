#include "host/input/router.hpp"

#include <utility>

namespace host {
namespace {

// USB HID usages of the keys the hosts keep for themselves and of the replay's keys.
constexpr int USAGE_E = 8;
constexpr int USAGE_P = 19;
constexpr int USAGE_RETURN = 40;
constexpr int USAGE_SPACE = 44;
constexpr int USAGE_PERIOD = 55;
constexpr int USAGE_F1 = 58;
constexpr int USAGE_F2 = 59;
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

void InputRouter::key(int usage, bool down, bool alt, bool repeat) {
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
    const std::optional<pc::PcKey> pc_key = bound_pc_key(setup_.keys, usage);
    if (!pc_key) return;
    held = KeyHeld{KeyUse::pc, *pc_key};
    take(*pc_key);
}

bool InputRouter::host_key(int usage, bool alt) {
    switch (usage) {
        case USAGE_F1:
            start_hold(HostHold::keys_shown);
            return true;
        case USAGE_F2:
            start_hold(HostHold::hall_shown);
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
        default:
            return;
    }
}

void InputRouter::pad_button(int32_t pad, int button, bool down) {
    if (closed()) {
        // A controller ends a host pause as a key does; its release then finds nothing held.
        if (down) end_hold();
        return;
    }
    pads_.button(pad, button, down);
}

void InputRouter::pad_axis(int32_t pad, int axis, int value) {
    // A stick moved while the PC is closed presses nothing; PadKeys forgot its direction at the
    // change, so that the next move past the threshold presses afresh.
    if (closed()) return;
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
