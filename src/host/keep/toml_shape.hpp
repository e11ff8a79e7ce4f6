#pragma once
// A look at a settings file's shape before the TOML parser sees it: the parser recurses once
// per dotted key part and per nested array or inline table, so a small file of 35,000 key parts
// overflows the stack. Strings and comments are skipped as TOML reads them.
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

constexpr size_t MAX_TOML_KEY_PARTS = 16;  // a.b.c is three; our settings use two at most
constexpr size_t MAX_TOML_NESTING = 16;    // arrays and inline tables inside each other

// False with "NAME:LINE: ..." when a key has more parts or values nest deeper than the limits.
bool check_toml_shape(std::string_view text, const std::string& name, std::string& error);

}  // namespace host
