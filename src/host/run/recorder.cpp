#include "host/run/recorder.hpp"

#include <cerrno>
#include <cstring>

#include "host/input/key_names.hpp"
#include "host/run/course_digest.hpp"
#include "host/run/report.hpp"

namespace host {

InputRecorder::~InputRecorder() {
    if (file_ != nullptr) std::fclose(file_);
}

bool InputRecorder::open(const std::string& path, uint16_t seed, std::string& error) {
    path_ = path;
    failed_ = false;
    held_.reset();
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error = "cannot write the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    write("# formation --record: watch with formation --replay " + path +
          ", check with formation --verify " + path + "\n");
    write("recording formation " + std::string(PROGRAM_VERSION) + " course " +
          course_digest_text() + "\n");
    write("seed " + std::to_string(seed) + "\n");
    if (failed_) {
        error = "cannot write the recording " + path;
        return false;
    }
    return true;
}

void InputRecorder::note_high_score(const KeptScore& score) {
    char line[96];
    // The comment shows the initials where they are printable.
    char shown[4] = {};
    for (size_t i = 0; i < 3; ++i) {
        const auto c = static_cast<unsigned char>(score.initials[i]);
        shown[i] = c >= ' ' && c < 0x7F ? static_cast<char>(c) : '?';
    }
    std::snprintf(line, sizeof line, "high-score %u %02X%02X%02X  # kept from an earlier run: %s\n",
                  static_cast<unsigned>(score.units * POINTS_PER_UNIT),
                  static_cast<unsigned char>(score.initials[0]),
                  static_cast<unsigned char>(score.initials[1]),
                  static_cast<unsigned char>(score.initials[2]), shown);
    write(line);
}

void InputRecorder::write(const std::string& line) {
    if (file_ == nullptr || failed_) return;
    errno = 0;
    if (std::fputs(line.c_str(), file_) < 0 || std::fflush(file_) != 0) {
        failed_ = true;
        const int code = errno;
        report("cannot write the recording " + path_ +
               (code != 0 ? std::string(": ") + std::strerror(code) : std::string()) +
               "; recording stopped");
    }
}

void InputRecorder::press(uint64_t tick, pc::PcKey key) {
    held_[slot(key)] = true;
    write(std::to_string(tick) + " down " + pc_key_name(key) + "\n");
}

void InputRecorder::release(uint64_t tick, pc::PcKey key) {
    held_[slot(key)] = false;
    write(std::to_string(tick) + " up " + pc_key_name(key) + "\n");
}

void InputRecorder::release_all(uint64_t tick) {
    for (size_t index = 0; index < held_.size(); ++index) {
        if (!held_[index]) continue;
        release(tick, pc::PcKey{static_cast<uint8_t>(index & 0x7F), (index & 0x80) != 0});
    }
}

bool InputRecorder::close(uint64_t last_tick, std::string& error) {
    if (file_ == nullptr) return true;
    write("stop " + std::to_string(last_tick) + "\n");
    bool ok = !failed_;
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    if (!ok) error = "the recording " + path_ + " is incomplete: it could not all be written";
    return ok;
}

}  // namespace host
