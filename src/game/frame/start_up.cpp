// Placeholder: the module's owner replaces this file whole.
#include "game/frame/start_up.hpp"
#include "game/machine/machine.hpp"

void start_up() {
    machine::int19_restart();
}
void ask_monitor_type() {}
void show_title_picture() {}
void restart_machine() {
    machine::int19_restart();
}
