#include "host/keep/text_shape.hpp"

#include <vector>

#include "host/keep/file_access.hpp"

namespace host {
namespace {

// Skips the string that starts at `i` (at its first quote) and returns the index just past it;
// an unclosed one runs to the end (the parser says what is wrong with it). Counts its newlines.
size_t skip_string(std::string_view text, size_t i, int& line) {
    const char quote = text[i];
    const bool basic = quote == '"';
    const bool multi_line = text.substr(i, 3) == std::string_view(basic ? "\"\"\"" : "'''");
    i += multi_line ? 3 : 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            if (!multi_line) return i;  // a single-line string ends at the line's end, unclosed
            ++line;
        }
        if (basic && c == '\\') {
            i += 2;
            continue;
        }
        if (c == quote) {
            if (!multi_line) return i + 1;
            if (text.substr(i, 3) == std::string_view(basic ? "\"\"\"" : "'''")) {
                i += 3;
                // Up to two more quotes belong to the string: """a"""" is a" inside.
                while (i < text.size() && text[i] == quote) ++i;
                return i;
            }
        }
        ++i;
    }
    return i;
}

}  // namespace

bool check_toml_shape(std::string_view text, const std::string& name, std::string& error) {
    std::vector<char> open;  // the open brackets, '[' or '{'; never past the limit
    int line = 1;
    bool line_started = false;  // something other than blanks on this line
    bool in_key = true;         // a key may be being written: dots divide its parts
    bool in_header = false;     // inside [table] or [[array of tables]]
    size_t parts = 1;
    auto fail = [&](const std::string& what) {
        error = shown_text(name) + ":" + std::to_string(line) + ": " + what;
        return false;
    };
    auto key_starts = [&] {
        in_key = true;
        parts = 1;
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = skip_string(text, i, line);
            line_started = true;
            continue;
        }
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        ++i;
        if (c == '\n') {
            ++line;
            line_started = false;
            in_header = false;
            if (open.empty()) key_starts();
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') continue;
        const bool first_on_line = !line_started;
        line_started = true;
        if (c == '.' && (in_key || in_header)) {
            if (++parts > MAX_TOML_KEY_PARTS)
                return fail("a key of more than " + std::to_string(MAX_TOML_KEY_PARTS) +
                            " dotted parts");
        } else if (c == '=' && in_key) {
            in_key = false;
        } else if (c == '[' && open.empty() && first_on_line && !in_header) {
            in_header = true;
            parts = 1;
            if (i < text.size() && text[i] == '[') ++i;
        } else if (c == ']' && in_header) {
            in_header = false;
            in_key = false;
        } else if (c == '[' || c == '{') {
            if (open.size() >= MAX_TOML_NESTING)
                return fail("values nested more than " + std::to_string(MAX_TOML_NESTING) +
                            " deep");
            open.push_back(c);
            if (c == '{') {
                key_starts();
            } else {
                in_key = false;
            }
        } else if (c == ']' || c == '}') {
            if (!open.empty()) open.pop_back();
            in_key = false;
        } else if (c == ',' && !open.empty() && open.back() == '{') {
            key_starts();
        }
    }
    return true;
}

bool check_json_shape(std::string_view text, const std::string& name, std::string& error) {
    size_t depth = 0;
    int line = 1;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') ++line;
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_JSON_NESTING) {
                error = shown_text(name) + ":" + std::to_string(line) +
                        ": values nested more than " + std::to_string(MAX_JSON_NESTING) + " deep";
                return false;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

}  // namespace host
