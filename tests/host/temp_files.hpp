#pragma once
// Files the host tests write and read back: in a folder of this test program's own under the
// system's temporary one, read whole.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace host_tests {

// Made on first use and removed with everything in it when the program ends. Its name holds the
// process and a random number: two runs at once (two build trees, two clones, two users) never
// share a file, where one fixed name under /tmp had them write over each other's.
inline const std::filesystem::path& temp_dir() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::random_device random;
            path = std::filesystem::temp_directory_path() /
                   ("formation-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline std::string temp_path(const char* name) {
    return (temp_dir() / name).string();
}

inline std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace host_tests
