#include "game/screens/controls.hpp"

#include <optional>

#include "game/display/score.hpp"
#include "game/display/text.hpp"
#include "game/machine/keyboard.hpp"
#include "game/machine/machine.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"

namespace game {

namespace {

constexpr uint32_t MENU_POLLS = 65'536;
constexpr uint8_t MENU_POLL_DELAY = 20;
constexpr uint8_t CTRL_C = 3;  // the character of Ctrl+C
constexpr uint8_t ENTER = 13;

#define UNDERLINE " ______________________________________"

// Piece 1 is 79 characters: its first 40 fill text row 2, and the teletype's wrap puts the
// underline on row 3. Piece 13 is exactly 40, so its wrap and CR LF leave row 19 empty.
// clang-format off
constexpr char CONTROLS_TEXT[] =
    "your score                    high score" UNDERLINE "\r\n\n"
    "             Game Controls\r\n"
    UNDERLINE "\r\n\n"
    "   ENTER             - GAME START\r\n"
    "   1,2,3,4,5         - NEW SKILL START\r\n"
    "   CURSOR UP/DOWN    - SHIP UP/DOWN \r\n"
    "   CURSOR LEFT/RIGHT - SHIP LEFT/RIGHT \r\n"
    "   SPACE             - FIRE MISSILE\r\n"
    "   SCROLL LOCK       - PAUSE/CONTINUE\r\n"
    "   Q                 - QUIET CONTROL\r\n"
    "   ESC               - GAME END\r\n"
    UNDERLINE "\r\n\n"
    "Press 1 - 5 to select a new skill level,\r\n"
    " (1 = expert, 3 = average, 5 = novice)\r\n"
    "                - OR -\r\n"
    "Press ENTER to start at present level.\r\n"
    UNDERLINE;
// clang-format on

#undef UNDERLINE

}  // namespace

const TextRecord controls_record{3, 2, 0, CONTROLS_TEXT};

void show_controls_screen() {
    print_text(controls_record);
    show_high_score();
    add_score(0);
}

MenuResult skill_menu() {
    for (;;) {
        run_variables.demo_mode = 0;
        std::optional<uint16_t> key;
        for (uint32_t poll = 0; poll < MENU_POLLS && !key; ++poll) {
            key = poll_key();
            if (!key) machine::empty_loop(MENU_POLL_DELAY);
        }
        if (!key) {
            run_variables.demo_mode = 1;
            return MENU_START;
        }
        const uint8_t character = *key & 0xFF;
        if (character == CTRL_C) return MENU_QUIT;
        if (character == ENTER) return MENU_START;
        if (character >= '1' && character <= '5') {
            select_skill(character & 0x0F);
            return MENU_START;
        }
        // Any other key restarts the whole wait, so a late key buys the full time-out again.
    }
}

}  // namespace game
