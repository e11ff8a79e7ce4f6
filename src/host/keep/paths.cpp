/*
 * Builds the default paths for scores, recordings, state and settings from an environment lookup
 * the caller passes in. Each default_ function gets a base from base_folder and appends its own
 * name under formation/, or hands on nullopt when there is none. Nothing here touches the disk.
 */
#include "host/keep/paths.hpp"

#include <cstdlib>

namespace host {
namespace {

// An unset, empty or relative variable gives way to HOME plus `below_home`: XDG_DATA_HOME=data
// with HOME=/home/me yields /home/me/.local/share. A relative HOME is refused as well, since the
// path would then change with the working directory.
std::optional<std::string> base_folder(const Environment& env, const char* variable,
                                       const char* below_home) {
    const char* xdg = env(variable);
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg);
    const char* home = env("HOME");
    if (home == nullptr || home[0] != '/') return std::nullopt;
    return std::string(home) + below_home;
}

}  // namespace

Environment process_environment() {
    return [](const char* name) { return static_cast<const char*>(std::getenv(name)); };
}

std::optional<std::string> default_scores_path(const Environment& env) {
    std::optional<std::string> base = base_folder(env, "XDG_DATA_HOME", "/.local/share");
    if (!base) return std::nullopt;
    return *base + "/formation/scores.json";
}

std::optional<std::string> default_recordings_folder(const Environment& env) {
    std::optional<std::string> base = base_folder(env, "XDG_DATA_HOME", "/.local/share");
    if (!base) return std::nullopt;
    return *base + "/formation/recordings";
}

std::optional<std::string> default_state_path(const Environment& env) {
    std::optional<std::string> base = base_folder(env, "XDG_STATE_HOME", "/.local/state");
    if (!base) return std::nullopt;
    return *base + "/formation/state.toml";
}

std::optional<std::string> default_settings_path(const Environment& env) {
    std::optional<std::string> base = base_folder(env, "XDG_CONFIG_HOME", "/.config");
    if (!base) return std::nullopt;
    return *base + "/formation/formation.toml";
}

}  // namespace host
