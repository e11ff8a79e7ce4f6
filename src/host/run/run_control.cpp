/*
 * Carries out the work of a tick boundary in a fixed order and sends key events both to the PC and
 * to the recorder, if one is set. tick_ is stored first because the recorder stamps events with
 * it.
 */
#include "host/run/run_control.hpp"

namespace host {

RunControl::RunControl(const RunPlan& plan) : script_(plan.events), last_tick_(plan.ticks) {}

void RunControl::at_tick(uint64_t tick) {
    tick_ = tick;
    clock_.boundary(tick, pc::now_cycles());
    if (keeper_) keeper_(tick);
    if (watcher_) watcher_(tick);
    // The watchers have seen the last tick by now, but script keys due at it are not delivered.
    if (last_tick_ && tick >= *last_tick_) throw pc::MachineHalt{};
    script_.deliver_due(tick, [this](const KeyEvent& e) {
        if (e.press) {
            press(e.key);
        } else {
            release(e.key);
        }
    });
}

void RunControl::rewind() {
    // The recorder and both watchers stay attached across a rewind.
    script_.rewind();
    clock_ = TickClock{};
    tick_ = 0;
}

void RunControl::press(pc::PcKey key) {
    pc::key_press(key);
    if (recorder_ != nullptr) recorder_->press(tick_, key);
}

void RunControl::release(pc::PcKey key) {
    pc::key_release(key);
    if (recorder_ != nullptr) recorder_->release(tick_, key);
}

void RunControl::release_all() {
    pc::release_all_keys();
    if (recorder_ != nullptr) recorder_->release_all(tick_);
}

}  // namespace host
