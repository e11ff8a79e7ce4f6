#pragma once
// A read-only view of the game's variables, by the names the code uses, for the headless dump.
// The host turns what it is shown into JSON; the game stays free of any outside library.
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/machine/tick.hpp"
#include "game/play/objects.hpp"
#include "game/screens/intro.hpp"

namespace game {

// The tick the game sets PIT channel 0 to, in PIT input cycles: what a host counts time in.
// From the game's own divisor, so that no host writes the number again.
constexpr uint64_t TICK_PERIOD_CYCLES = TICK_DIVISOR;

class VariableVisitor {
  public:
    virtual ~VariableVisitor() = default;
    virtual void number(const char* name, int64_t value) = 0;
    virtual void text(const char* name, const char* value) = 0;
    virtual void bytes(const char* name, const uint8_t* values, size_t count) = 0;
    // Where the field just shown lives. Values worked out for the reader (a slot number, a
    // sprite's frame number) have none. The dump ignores it; a test checks with it that the
    // view leaves no byte of a variable unshown.
    virtual void storage(const char* name, const void* address, size_t size) {
        (void)name;
        (void)address;
        (void)size;
    }
};

void visit_game_state(VariableVisitor& visitor);     // the GameState fields
void visit_run_variables(VariableVisitor& visitor);  // the variables that outlive games
void visit_skill(VariableVisitor& visitor);          // the SkillParameters in force
// One ObjectTable record; its frame as the sprite's name and its frame number (1-based).
void visit_object(const GameObject& object, VariableVisitor& visitor);

// What a watcher of whole games needs at every tick, cheaply: which game this is, whose, at
// which level, and the scores.
struct GameSummary {
    uint8_t game_counter;  // +1 at each new game
    bool demo;             // the autopilot plays
    uint8_t level;         // 1..5: the skill row in force; 0 if it matches none
    uint16_t score_units;  // 5 points each
    uint16_t high_score_units;
    char initials[4];       // the three initials beside the high score
    uint16_t random_state;  // moves whenever the game draws a random number
    // The ship's entry found no reserve left: the game is over (end_game follows), where a game
    // left with Esc never gets. From then until the next new game.
    bool out_of_ships;
};
GameSummary game_summary();

// The fixed tables that decide what the game does and shows (levels, tunes, sprites, pictures,
// texts), each as its name and bytes, for a digest that tells builds that play alike.
void visit_course_tables(VariableVisitor& visitor);
// What a window's title says of the game, read only: the pause and the quiet toggles, the level
// whose parameters are in force (1..5; 0 if none matches).
struct GameStatus {
    bool paused;
    bool quiet;
    int level;
    bool operator==(const GameStatus&) const = default;
};
GameStatus game_status();
// The answer to the monitor question: a colour monitor.
bool colour_monitor();
// The ship's rectangle on the screen, in scan lines and byte columns (a frame's size is 1 x 1
// while it has none), for a host that watches the ship's pixels.
struct ShipPlace {
    int row;
    int column;
    int rows;
    int width_bytes;
};
ShipPlace ship_place();
// The intro's sparkle field: its length (entries before the end mark) and the twinkle cursor.
// The entries themselves go one by one through visit_sparkle; past the end mark nothing is read.
void visit_intro(VariableVisitor& visitor);
void visit_sparkle(const SparkleEntry& entry, VariableVisitor& visitor);
uint16_t sparkle_length();  // entries in front of the end mark

// Every variable outside GameState that visit_run_variables shows, under its name there: the
// list a new variable is added to, and what the tests hold the view to.
struct RunVariable {
    const char* name;
    const void* storage;
    size_t size;
};
std::span<const RunVariable> run_variable_list();

}  // namespace game
