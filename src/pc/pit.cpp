#include "pc/pit.hpp"

#include <array>

#include "pc/clock.hpp"
#include "pc/speaker.hpp"

namespace pc::pit {

namespace {

constexpr uint16_t BIOS_BEEP_COUNT = 1331;  // 896 Hz, what a BIOS beeps with
constexpr uint32_t REFRESH_COUNT = 18;      // channel 1 paces the memory refresh
constexpr int CHANNEL_COUNT = 3;

struct Channel {
    uint8_t mode;
    uint8_t access;
    uint32_t reload;        // 1 .. 65,536
    int64_t origin_cycles;  // when the count last stood at `reload`; may lie before cycle 0
    bool awaiting_count;    // a control word came; the count it waits for restarts the channel
    bool write_high_next;   // the low/high flip-flop of the data port, for writes
    bool read_high_next;    // and for reads
    uint8_t low_written;
    bool latched;
    uint16_t latch;
    uint32_t pending_reload;  // channel 0: a count rewritten without a control word, 0 for none
};

std::array<Channel, CHANNEL_COUNT> channels{};
using state::next_boundary_cycles;

Channel make_channel(uint8_t mode, uint32_t reload, int64_t origin) {
    return Channel{mode, ACCESS_LOW_HIGH, reload, origin, false, false, false, 0, false, 0, 0};
}

uint16_t running_count(const Channel& channel) {
    const int64_t now = static_cast<int64_t>(clock::now_cycles());
    const int64_t reload = channel.reload;
    const int64_t elapsed = ((now - channel.origin_cycles) % reload + reload) % reload;
    int64_t count;
    if (channel.mode == MODE_SQUARE_WAVE) {
        const int64_t half = (reload + 1) / 2;  // counts down by two in each half of the period
        count = reload - 2 * (elapsed % half);
    } else {
        count = reload - elapsed;
    }
    return static_cast<uint16_t>(count);  // 65,536 reads as 0
}

uint8_t read_byte(Channel& channel, uint16_t value, bool& high_next) {
    switch (channel.access) {
        case ACCESS_LOW:
            return static_cast<uint8_t>(value);
        case ACCESS_HIGH:
            return static_cast<uint8_t>(value >> 8);
        default: {
            const bool high = high_next;
            high_next = !high_next;
            return static_cast<uint8_t>(high ? value >> 8 : value);
        }
    }
}

void start_count(int index, uint32_t reload) {
    Channel& channel = channels[index];
    const uint64_t now = clock::now_cycles();
    if (index == 0 && !channel.awaiting_count) {
        // A new count without a new control word: the current period ends first.
        channel.pending_reload = reload;
        return;
    }
    channel.awaiting_count = false;
    channel.reload = reload;
    channel.origin_cycles = static_cast<int64_t>(now);
    if (index == 0) {
        channel.pending_reload = 0;
        next_boundary_cycles = now + reload;
    }
    if (index == 2) speaker::count_written(static_cast<uint16_t>(reload));
}

void write_count(int index, uint8_t value) {
    Channel& channel = channels[index];
    uint32_t count;
    switch (channel.access) {
        case ACCESS_LOW:
            count = value;
            break;
        case ACCESS_HIGH:
            count = static_cast<uint32_t>(value) << 8;
            break;
        default:
            if (!channel.write_high_next) {
                channel.low_written = value;
                channel.write_high_next = true;
                return;
            }
            channel.write_high_next = false;
            count = static_cast<uint32_t>(value) << 8 | channel.low_written;
            break;
    }
    start_count(index, count == 0 ? FULL_COUNT : count);
}

void write_control(uint8_t value) {
    const int index = value >> CONTROL_CHANNEL_SHIFT;
    if (index >= CHANNEL_COUNT) return;  // the 8254's read-back command: nothing here uses it
    Channel& channel = channels[index];
    const uint8_t access = (value >> CONTROL_ACCESS_SHIFT) & 3;
    if (access == ACCESS_LATCH) {
        if (!channel.latched) {
            channel.latched = true;
            channel.latch = running_count(channel);
        }
        return;
    }
    uint8_t mode = (value >> CONTROL_MODE_SHIFT) & 7;
    if (mode >= 6) mode -= 4;  // 6 and 7 are aliases of 2 and 3
    channel.mode = mode;
    channel.access = access;
    channel.awaiting_count = true;
    channel.write_high_next = false;
    channel.read_high_next = false;
    channel.latched = false;
}

}  // namespace

void reset(uint16_t channel0_count) {
    const int64_t count = channel0_count == 0 ? FULL_COUNT : channel0_count;
    channels[0] = make_channel(MODE_RATE_GENERATOR, FULL_COUNT, count - FULL_COUNT);
    channels[1] = make_channel(MODE_RATE_GENERATOR, REFRESH_COUNT, 0);
    channels[2] = make_channel(MODE_SQUARE_WAVE, BIOS_BEEP_COUNT, 0);
    next_boundary_cycles = static_cast<uint64_t>(count);
}

uint8_t read(uint16_t port) {
    if (port < CHANNEL0_PORT || port > CHANNEL2_PORT)
        return 0xFF;  // the control port reads nothing
    Channel& channel = channels[port - CHANNEL0_PORT];
    if (channel.latched) {
        const bool high_before = channel.read_high_next;
        const uint8_t byte = read_byte(channel, channel.latch, channel.read_high_next);
        // The latch holds until all of it has been read.
        if (channel.access != ACCESS_LOW_HIGH || high_before) channel.latched = false;
        return byte;
    }
    return read_byte(channel, running_count(channel), channel.read_high_next);
}

void write(uint16_t port, uint8_t value) {
    if (port == CONTROL_PORT) {
        write_control(value);
    } else if (port >= CHANNEL0_PORT && port <= CHANNEL2_PORT) {
        write_count(port - CHANNEL0_PORT, value);
    }
}

void tick_boundary() {
    Channel& channel = channels[0];
    channel.origin_cycles = static_cast<int64_t>(next_boundary_cycles);
    if (channel.pending_reload != 0) {
        channel.reload = channel.pending_reload;
        channel.pending_reload = 0;
    }
    next_boundary_cycles += channel.reload;
}

uint32_t channel0_period_cycles() {
    return channels[0].reload;
}

uint16_t channel2_count() {
    return static_cast<uint16_t>(channels[2].reload);
}

}  // namespace pc::pit
