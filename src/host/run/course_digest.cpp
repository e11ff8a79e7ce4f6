/*
 * Hashes the clock's cost figures, then the tables that visit_course_tables shows, into one 64-bit
 * number. The Digest visitor feeds in each value's name before its bytes, so names and visiting
 * order count as much as the values: renaming or moving an entry makes older recordings name a
 * different course.
 */
#include "host/run/course_digest.hpp"

#include <cstdio>
#include <cstring>

#include "game/flow/state_view.hpp"
#include "pc/clock.hpp"

namespace host {
namespace {

// FNV-1a, 64 bits: no security is asked of it, only that any changed byte changes it.
class Digest : public game::VariableVisitor {
  public:
    void number(const char* name, int64_t value) override {
        add_name(name);
        // Eight bytes, lowest first, whatever the machine's own byte order: 258 goes in as 2, 1
        // and six zeros.
        for (int i = 0; i < 8; ++i)
            add_byte(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    }
    void text(const char* name, const char* value) override {
        add_name(name);
        bytes_of(value, std::strlen(value) + 1);
    }
    void bytes(const char* name, const uint8_t* values, size_t count) override {
        add_name(name);
        number("count", static_cast<int64_t>(count));
        bytes_of(values, count);
    }
    uint64_t value() const { return hash_; }

  private:
    // The closing zero is hashed too, so the names "ab" and "c" do not run together into the same
    // bytes as "a" and "bc".
    void add_name(const char* name) { bytes_of(name, std::strlen(name) + 1); }
    void bytes_of(const void* data, size_t count) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < count; ++i) add_byte(p[i]);
    }
    void add_byte(uint8_t byte) {
        hash_ ^= byte;
        hash_ *= 0x100000001B3ull;
    }
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace

uint64_t course_digest() {
    Digest digest;
    const struct {
        const char* name;
        uint32_t cycles;
    } costs[] = {
        {"pass", pc::clock::pass_cost_cycles},
        {"empty_iteration", pc::clock::empty_iteration_cost_cycles},
        {"key_poll", pc::clock::key_poll_cost_cycles},
        {"status_poll", pc::clock::status_poll_cost_cycles},
        {"teletype", pc::clock::teletype_cost_cycles},
        {"set_cursor", pc::clock::set_cursor_cost_cycles},
        {"set_colour", pc::clock::set_colour_cost_cycles},
        {"set_mode", pc::clock::set_mode_cost_cycles},
        {"speed_percent", pc::clock::speed_percent()},
    };
    for (const auto& cost : costs) digest.number(cost.name, cost.cycles);
    visit_course_tables(digest);
    return digest.value();
}

std::string course_digest_text() {
    // Sixteen digits and the closing zero. The format pads with leading zeros, because
    // parse_recording_line accepts a digest of exactly 16 digits.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(course_digest()));
    return text;
}

}  // namespace host
