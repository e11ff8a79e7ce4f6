#pragma once
// The program's one way of telling the user something went wrong.
#include <string>

namespace host {

// Prints "formation: <message>" on standard error.
void report(const std::string& message);

}  // namespace host
