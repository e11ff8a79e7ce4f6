#include "host/window/error_box.hpp"

#include <SDL.h>
#include <unistd.h>

#include "host/run/report.hpp"

namespace host {

bool started_from_terminal() {
    return isatty(STDIN_FILENO) != 0 || isatty(STDOUT_FILENO) != 0 || isatty(STDERR_FILENO) != 0;
}

void report_stop(const std::string& message) {
    report(message);
    if (started_from_terminal()) return;
    // SDL shows a box without being started, through whichever video driver can; it fails
    // quietly where none can, and then the message is on standard error alone.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "formation", message.c_str(), nullptr);
}

}  // namespace host
