/*
 * Holds the channel 2 count and the two gate bits, and calls the sink only when a setter really
 * alters them, after the new values are stored.
 */
#include "pc/speaker.hpp"

#include "pc/clock.hpp"

namespace pc::speaker {

namespace {
SpeakerState current{};
SpeakerSink* sink = nullptr;

void changed() {
    if (sink) sink->speaker_changed(clock::now_cycles(), current);
}
}  // namespace

// Bypasses changed(), so an attached sink stays attached but hears nothing of the reset.
void reset(uint16_t count) {
    current = SpeakerState{count, false, false};
}

void set_sink(SpeakerSink* new_sink) {
    sink = new_sink;
}

void count_written(uint16_t count) {
    // Rewriting the same count changes nothing a listener could hear.
    if (count == current.count) return;
    current.count = count;
    changed();
}

void set_gates(bool gate, bool data) {
    if (gate == current.gate && data == current.data) return;
    current.gate = gate;
    current.data = data;
    changed();
}

SpeakerState state() {
    return current;
}

}  // namespace pc::speaker
