/*
 * Builds a JSON picture of the machine and writes it to a file. machine_state() gathers the clock,
 * the game's variables and the CGA registers, and machine_dump() adds the video memory and the
 * BIOS state. The game's visit functions push names and values into a JsonVisitor, which writes
 * them into the JSON object it was given; that object is then copied into the dump.
 */
#include "host/run/dump.hpp"

#include "game/flow/state_view.hpp"
#include "game/play/objects.hpp"
#include "game/screens/intro.hpp"
#include "host/keep/file_access.hpp"
#include "host/picture/palette.hpp"
#include "pc/pc.hpp"

namespace host {
namespace {

// Turns what the game shows of its variables into the members of one JSON object.
class JsonVisitor : public game::VariableVisitor {
  public:
    // Keeps a reference, so the object must outlive the visitor. A name visited twice keeps its
    // last value.
    explicit JsonVisitor(nlohmann::json& object) : object_(object) {}
    void number(const char* name, int64_t value) override { object_[name] = value; }
    void text(const char* name, const char* value) override { object_[name] = value; }
    void bytes(const char* name, const uint8_t* values, size_t count) override {
        // Widened to int, so the bytes appear as a list of plain numbers.
        object_[name] = std::vector<int>(values, values + count);
    }

  private:
    nlohmann::json& object_;
};

// Two digits a byte, high half first: the byte 0x3C gives "3c", so byte n of the memory starts at
// character 2 * n.
std::string hex(const uint8_t* bytes, size_t count) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(count * 2, '0');
    for (size_t i = 0; i < count; ++i) {
        text[2 * i] = DIGITS[bytes[i] >> 4];
        text[2 * i + 1] = DIGITS[bytes[i] & 0x0F];
    }
    return text;
}

using pc::VIDEO_BYTES;
constexpr int KEY_BUFFER_CAPACITY = 16;

nlohmann::json cga_registers() {
    uint8_t mode = pc::cga_mode_control();
    uint8_t select = pc::cga_colour_select();
    ModeControl m = decode_mode_control(mode);
    ColourSelect s = decode_colour_select(select);
    return {
        {"mode_control", mode},
        {"graphics", m.graphics},
        {"burst_off", m.burst_off},
        {"display_enabled", m.display_enabled},
        {"high_resolution", m.high_resolution},
        {"colour_select", select},
        {"palette", s.palette},
        {"background", s.background},
        {"intensity", s.intensity},
    };
}

nlohmann::json bios_state() {
    pc::BiosCursor cursor = pc::bios_cursor();
    uint16_t keys[KEY_BUFFER_CAPACITY];
    int count = pc::bios_key_buffer(keys);
    nlohmann::json buffer = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        // The high byte is the scan code and the low byte the character: 0x1E61 gives scan 30 and
        // character 97.
        buffer.push_back({{"key", keys[i]}, {"scan", keys[i] >> 8}, {"character", keys[i] & 0xFF}});
    }
    return {
        {"video_mode", pc::bios_video_mode()},
        {"cursor", {{"row", cursor.row}, {"column", cursor.column}}},
        {"key_buffer", buffer},
    };
}

}  // namespace

nlohmann::json machine_dump() {
    nlohmann::json dump = machine_state();
    dump["video"] = hex(pc::video_memory(), VIDEO_BYTES);
    dump["bios"] = bios_state();
    return dump;
}

nlohmann::json machine_state() {
    nlohmann::json dump = nlohmann::json::object();
    dump["tick"] = pc::ticks();
    dump["cycles"] = pc::now_cycles();

    nlohmann::json state = nlohmann::json::object();
    JsonVisitor state_visitor(state);
    visit_game_state(state_visitor);
    dump["state"] = state;

    nlohmann::json variables = nlohmann::json::object();
    JsonVisitor variables_visitor(variables);
    visit_run_variables(variables_visitor);
    dump["variables"] = variables;

    nlohmann::json skill = nlohmann::json::object();
    JsonVisitor skill_visitor(skill);
    visit_skill(skill_visitor);
    dump["skill"] = skill;

    nlohmann::json objects = nlohmann::json::array();
    // Records follow the table's order, so an object's place in the JSON array is its index in
    // object_table.
    for (const game::GameObject& object : game::run_variables.object_table) {
        nlohmann::json record = nlohmann::json::object();
        JsonVisitor record_visitor(record);
        visit_object(object, record_visitor);
        objects.push_back(record);
    }
    dump["objects"] = objects;

    nlohmann::json intro = nlohmann::json::object();
    JsonVisitor intro_visitor(intro);
    visit_intro(intro_visitor);
    nlohmann::json sparkles = nlohmann::json::array();
    // Read once, so that the loop keeps one bound; table entries past this length are left out.
    const uint16_t length = game::sparkle_length();
    for (uint16_t i = 0; i < length; ++i) {
        nlohmann::json entry = nlohmann::json::object();
        JsonVisitor entry_visitor(entry);
        visit_sparkle(game::run_variables.sparkle_table[i], entry_visitor);
        sparkles.push_back(entry);
    }
    // Added after visit_intro and before the copy into dump: a later change to intro would not
    // reach the dump.
    intro["sparkle_table"] = sparkles;
    dump["intro"] = intro;

    dump["cga"] = cga_registers();
    return dump;
}

// Bytes that are not valid UTF-8 come out as the replacement character instead of making dump()
// throw. A failure to write is reported by replace_file through its result and `error`.
bool write_dump(const std::string& path, std::string& error) {
    // A stray byte in a game string must not make the dump unwritable.
    return replace_file(
        path, machine_dump().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
        error);
}

}  // namespace host
