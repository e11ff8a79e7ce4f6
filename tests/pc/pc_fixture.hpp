#pragma once
// A freshly powered-on PC with no host: the tests step its clock and feed its keyboard.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/cpu.hpp"
#include "pc/ivt.hpp"
#include "pc/pc.hpp"
#include "pc/pic.hpp"
#include "pc/ports.hpp"

class PcTest : public ::testing::Test {
  protected:
    void SetUp() override { pc::power_on(); }

    // Channel 0 at the game's tick rate, as its start-up programs it.
    static void program_tick_rate(uint16_t count = 1310) {
        pc::ports::out(0x43, 0x36);
        pc::ports::out(0x40, static_cast<uint8_t>(count));
        pc::ports::out(0x40, static_cast<uint8_t>(count >> 8));
    }
};

// The bytes the keyboard controller delivered, recorded by a handler in front of the BIOS's.
class KeyboardBytes {
  public:
    void install() {
        bytes_.clear();
        bios_handler_ = pc::ivt::get(0x09);
        pc::ivt::set(0x09, &record);
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }

  private:
    static void record() {
        bytes_.push_back(pc::ports::in(0x60));
        return bios_handler_();
    }
    static inline std::vector<uint8_t> bytes_;
    static inline pc::ivt::Handler bios_handler_ = nullptr;
};
