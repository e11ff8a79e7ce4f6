#pragma once
// Files the host tests write and read back: in the system's temporary folder, read whole.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace host_tests {

inline std::string temp_path(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

inline std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace host_tests
