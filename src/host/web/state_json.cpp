#include "host/web/state_json.hpp"

#include "host/run/dump.hpp"

namespace host::web {

std::string state_json() {
    // A stray byte in a game string must not make the text unreadable.
    return machine_state().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace host::web
