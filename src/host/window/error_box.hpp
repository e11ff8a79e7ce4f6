#pragma once
// An error that stops the window before or as it starts, told to a player who may have
// launched it from the desktop's menu, where nobody reads standard error.
#include <string>

namespace host {

// Whether standard input, output or error is a terminal: then someone reads what is printed.
bool started_from_terminal();

// Prints "formation: <message>" on standard error and, when the program was not started from a
// terminal, shows it in a message box too (where SDL can show one: without a display it cannot,
// and standard error stays the only word).
void report_stop(const std::string& message);

}  // namespace host
