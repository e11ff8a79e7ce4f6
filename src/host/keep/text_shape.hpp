#pragma once
// A look at a file's shape before its parser sees it. The TOML parser recurses once per dotted
// key part and per nested array or inline table, so a small settings file of 35,000 key parts
// overflows the stack; the JSON parser builds every level of a deeply nested scores file, a
// hundred bytes of memory a byte. Strings and comments are skipped as each format reads them.
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

constexpr size_t MAX_TOML_KEY_PARTS = 16;  // a.b.c is three; our settings use two at most
constexpr size_t MAX_TOML_NESTING = 16;    // arrays and inline tables inside each other

// False with "NAME:LINE: ..." when a key has more parts or values nest deeper than the limits.
bool check_toml_shape(std::string_view text, const std::string& name, std::string& error);

constexpr size_t MAX_JSON_NESTING = 64;  // arrays and objects inside each other

// False with "NAME:LINE: values nested more than 64 deep" for JSON that nests deeper.
bool check_json_shape(std::string_view text, const std::string& name, std::string& error);

}  // namespace host
