#pragma once
// The game's variables as JSON text, for the page's tests: the headless dump's own sections
// (`tick`, `cycles`, `state`, `variables`, `skill`, `objects`, `cga`), made by the dump's code, so
// that a page run and a headless run compare field by field. The video memory is apart
// (formation.video()).
#include <string>

namespace host::web {

std::string state_json();

}  // namespace host::web
