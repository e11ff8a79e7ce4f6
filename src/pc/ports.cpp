/*
 * Routes each port access by number to the module that answers it. The one register held here is
 * the last byte written to port 0x61, which in() returns unchanged. A write to that port fans out
 * to the speaker gates and, on a rising bit 7, to the keyboard controller.
 */
#include "pc/ports.hpp"

#include "pc/cga.hpp"
#include "pc/clock.hpp"
#include "pc/cpu.hpp"
#include "pc/keyboard_controller.hpp"
#include "pc/pic.hpp"
#include "pc/pit.hpp"
#include "pc/speaker.hpp"

namespace pc::ports {

namespace {
uint8_t system_control = 0;
}  // namespace

void reset() {
    system_control = 0;
}

uint8_t in(uint16_t port) {
    switch (port) {
        case pic::COMMAND_PORT:
        case pic::MASK_PORT:
            return pic::read(port);
        case pit::CHANNEL0_PORT:
        case pit::CHANNEL1_PORT:
        case pit::CHANNEL2_PORT:
        case pit::CONTROL_PORT:
            return pit::read(port);
        case kbc::DATA_PORT:
            return kbc::read_data();
        case SYSTEM_CONTROL_PORT:
            return system_control;
        case cga::STATUS_PORT:
            // The time is spent before the status is sampled, so the value returned belongs to the
            // moment after the poll.
            cpu::spend(clock::status_poll_cost_cycles);
            return cga::status();
        case cga::MODE_CONTROL_PORT:
        case cga::COLOUR_SELECT_PORT:
            return cga::read(port);
        default:
            return 0xFF;
    }
}

void out(uint16_t port, uint8_t value) {
    switch (port) {
        case pic::COMMAND_PORT:
        case pic::MASK_PORT:
            pic::write(port, value);
            break;
        case pit::CHANNEL0_PORT:
        case pit::CHANNEL1_PORT:
        case pit::CHANNEL2_PORT:
        case pit::CONTROL_PORT:
            pit::write(port, value);
            break;
        case SYSTEM_CONTROL_PORT: {
            // Compared with the old system_control, so this has to run before the new value is
            // stored. Writing 0x80 twice in a row acknowledges once; bit 7 must drop before it can
            // count again.
            const bool acknowledge =
                (value & SYSTEM_KEYBOARD_ACK) && !(system_control & SYSTEM_KEYBOARD_ACK);
            system_control = value;
            speaker::set_gates(value & SYSTEM_TIMER2_GATE, value & SYSTEM_SPEAKER_DATA);
            if (acknowledge) kbc::acknowledge();
            break;
        }
        default:
            if (port >= 0x3D0 && port <= 0x3DF) cga::write(port, value);
            break;
    }
}

}  // namespace pc::ports
