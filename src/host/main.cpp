// formation: parse the command line, then run the game in a window, headless, or draw the
// sprite sheet.
#include <cstdio>

#include "host/options.hpp"
#include "host/run/runner.hpp"
#include "host/run/verify.hpp"
#ifdef FORMATION_HOST_SDL
#include "host/window/window.hpp"
#endif

int main(int argc, char** argv) {
    host::ParsedCommandLine command = host::parse_command_line(argc, argv);
    if (!command.options) {
        std::FILE* out = command.exit_status == host::EXIT_OK ? stdout : stderr;
        std::fputs(command.text.c_str(), out);
        std::fputc('\n', out);
        return command.exit_status;
    }
    const host::Options& options = *command.options;
    if (!options.sprite_sheet_path.empty()) return host::run_sprite_sheet(options);
    if (!options.verify_path.empty()) return host::run_verify(options);
    if (options.headless) return host::run_headless(options);
#ifdef FORMATION_HOST_SDL
    return host::run_window(options);
#else
    host::report("this build has no window; run with --headless (see --help)");
    return host::EXIT_BAD_USAGE;
#endif
}
