// Placeholder: the module's owner replaces this file whole.
#include "game/screens/intro.hpp"

void show_intro() {}
