/*
 * Feeds keyboard bytes one at a time from a 32-byte ring into a single-byte port. Both receive()
 * and acknowledge() end in load_next(), which takes the oldest byte only while the port is free,
 * so IRQ 1 is raised once for each byte loaded.
 */
#include "pc/keyboard_controller.hpp"

#include <array>

#include "pc/pic.hpp"

namespace pc::kbc {

namespace {
constexpr int QUEUE_BYTES = 32;  // more than a keyboard's own buffer ever holds

std::array<uint8_t, QUEUE_BYTES> queue{};
int queue_head = 0;
int queue_size = 0;
uint8_t data = 0;
bool data_full = false;

void load_next() {
    if (data_full || queue_size == 0) return;
    data = queue[queue_head];
    queue_head = (queue_head + 1) % QUEUE_BYTES;
    --queue_size;
    data_full = true;
    pic::raise(pic::IRQ_KEYBOARD);
}
}  // namespace

void reset() {
    queue_head = 0;
    queue_size = 0;
    data = 0;
    data_full = false;
}

void receive(uint8_t byte) {
    if (queue_size == QUEUE_BYTES) return;  // overrun: a real keyboard drops it too
    // With queue_head 30 and queue_size 3 the byte lands in slot 33 % 32 = 1.
    queue[(queue_head + queue_size) % QUEUE_BYTES] = byte;
    ++queue_size;
    load_next();
}

uint8_t read_data() {
    return data;
}

void acknowledge() {
    data_full = false;
    load_next();
}

bool has_bytes() {
    return data_full || queue_size > 0;
}

}  // namespace pc::kbc
