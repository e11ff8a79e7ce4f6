#pragma once
// The headless state dump: the PC's screen and registers and every variable of the game.
#include <string>

#include <nlohmann/json.hpp>

namespace host {

// {"tick", "cycles", "video", "state", "variables", "skill", "objects", "intro", "cga", "bios"}.
nlohmann::json machine_dump();

// Writes machine_dump() to `path`; false, with `error` set, when it cannot.
bool write_dump(const std::string& path, std::string& error);

}  // namespace host
