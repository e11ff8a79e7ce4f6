#pragma once
// A digest of everything that decides the course of a run: the clock's costs and the game's
// fixed tables. A recording names it, so that a build that would play it differently refuses
// to replay it instead of showing another game.
#include <cstdint>
#include <string>

namespace host {

uint64_t course_digest();
std::string course_digest_text();  // 16 hex digits

// This build's version, from CMake.
constexpr const char* PROGRAM_VERSION = FORMATION_VERSION;

}  // namespace host
