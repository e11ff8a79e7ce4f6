/*
 * Builds one JSON text in a single pass, appending to one string with no tree in between. The
 * game's visit functions report variables to a JsonObject, which writes each as a member. Nested
 * objects share that string, so an inner one must be opened right after its parent's key and
 * closed before the parent writes again.
 */
#include "host/web/state_json.hpp"

#include <cstdio>

#include "game/frame/state_view.hpp"
#include "game/play/objects.hpp"
#include "pc/pc.hpp"

namespace host::web {
namespace {

void append_string(std::string& out, const char* text) {
    out += '"';
    for (const char* c = text; *c != '\0'; ++c) {
        // Plain char may be signed: without the cast a byte such as 0x80 could be negative, and
        // the escape below would format more than four digits.
        auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += *c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            // A stray byte in a game string must not make the text unreadable.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += *c;
        }
    }
    out += '"';
}

// The members of one JSON object, in the order the game shows them.
class JsonObject : public game::VariableVisitor {
  public:
    // The brace goes out on construction, so create the object only where its value belongs. No
    // destructor closes it: close() must be called by hand.
    explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
    void close() { out_ += '}'; }

    // Starts a member whose value the caller writes.
    void key(const char* name) {
        if (!first_) out_ += ',';
        first_ = false;
        append_string(out_, name);
        out_ += ':';
    }

    void number(const char* name, int64_t value) override {
        key(name);
        out_ += std::to_string(value);
    }
    void text(const char* name, const char* value) override {
        key(name);
        append_string(out_, value);
    }
    void bytes(const char* name, const uint8_t* values, size_t count) override {
        key(name);
        out_ += '[';
        for (size_t i = 0; i < count; ++i) {
            if (i > 0) out_ += ',';
            // The byte widens to int, so 65 is written as 65, not as the letter A.
            out_ += std::to_string(values[i]);
        }
        out_ += ']';
    }

  private:
    std::string& out_;
    bool first_ = true;
};

void append_group(JsonObject& parent, std::string& out, const char* name,
                  void (*visit)(game::VariableVisitor&)) {
    parent.key(name);
    JsonObject group(out);
    visit(group);
    group.close();
}

}  // namespace

std::string state_json() {
    std::string out;
    JsonObject top(out);
    top.number("tick", static_cast<int64_t>(pc::ticks()));
    top.number("cycles", static_cast<int64_t>(pc::now_cycles()));
    append_group(top, out, "state", game::visit_game_state);
    append_group(top, out, "variables", game::visit_run_variables);
    append_group(top, out, "skill", game::visit_skill);
    top.key("objects");
    out += '[';
    // Array elements have no key, so JsonObject's comma handling does not cover them and the
    // commas are tracked here.
    bool first = true;
    for (const game::GameObject& object : game::run_variables.object_table) {
        if (!first) out += ',';
        first = false;
        JsonObject record(out);
        visit_object(object, record);
        record.close();
    }
    out += ']';
    top.key("cga");
    JsonObject cga(out);
    cga.number("mode_control", pc::cga_mode_control());
    cga.number("colour_select", pc::cga_colour_select());
    cga.close();
    top.close();
    return out;
}

}  // namespace host::web
