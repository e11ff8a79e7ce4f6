#pragma once
// A read-only view of the game's variables, by the names the code uses, for the headless dump.
// The host turns what it is shown into JSON; the game stays free of any outside library.
#include <cstddef>
#include <cstdint>

#include "game/play/objects.hpp"

class VariableVisitor {
  public:
    virtual ~VariableVisitor() = default;
    virtual void number(const char* name, int64_t value) = 0;
    virtual void text(const char* name, const char* value) = 0;
    virtual void bytes(const char* name, const uint8_t* values, size_t count) = 0;
};

void visit_game_state(VariableVisitor& visitor);     // the GameState fields
void visit_run_variables(VariableVisitor& visitor);  // the variables that outlive games
void visit_skill(VariableVisitor& visitor);          // the SkillParameters in force
// One ObjectTable record; its frame as the sprite's name and its frame number (1-based).
void visit_object(const GameObject& object, VariableVisitor& visitor);

// What a window's title says of the game, read only: the pause and the quiet toggles, the level
// whose parameters are in force (1..5; 0 if none matches).
struct GameStatus {
    bool paused;
    bool quiet;
    int level;
    bool operator==(const GameStatus&) const = default;
};
GameStatus game_status();
