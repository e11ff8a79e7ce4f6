/*
 * Builds a recording line by line in text_ and, unless it is in memory only, writes the same lines
 * to a file, flushing after each. An open call starts the text with a header, the build's course
 * and the seed; key events follow, and close adds the stop line before it commits or abandons the
 * file. The first failed write sets failed_, which drops later lines and makes close give the file
 * up. held_ mirrors the keys that are down, so that release_all can record their releases.
 */
#include "host/run/recorder.hpp"

#include <cerrno>
#include <cstring>

#include "host/input/key_names.hpp"
#include "host/run/course_digest.hpp"
#include "host/run/report.hpp"

namespace host {

InputRecorder::~InputRecorder() = default;

bool InputRecorder::open(const std::string& path, uint16_t seed, std::string& error) {
    path_ = path;
    failed_ = false;
    in_memory_ = false;
    held_.reset();
    text_.clear();
    if (!file_.open(path, error)) {
        // Relies on the file's message starting with "cannot write ": the words go in after those
        // 13 characters, and insert throws if the message is shorter.
        error.insert(std::string_view("cannot write ").size(), "the recording ");
        return false;
    }
    write("# formation --record: watch with formation --replay " + path +
          ", check with formation --verify " + path + "\n");
    write("recording formation " + std::string(PROGRAM_VERSION) + " course " +
          course_digest_text() + "\n");
    write("seed " + std::to_string(seed) + "\n");
    // write returns nothing and only sets failed_, so this one test covers all three lines above.
    if (failed_) {
        file_.abandon();
        error = "cannot write the recording " + shown_text(path);
        return false;
    }
    return true;
}

void InputRecorder::open_in_memory(uint16_t seed) {
    failed_ = false;
    held_.reset();
    in_memory_ = true;
    text_ =
        "# formation --record: watch with formation --replay FILE, check with formation "
        "--verify FILE\n";
    write("recording formation " + std::string(PROGRAM_VERSION) + " course " +
          course_digest_text() + "\n");
    write("seed " + std::to_string(seed) + "\n");
}

std::string InputRecorder::text_until(uint64_t last_tick) const {
    // The stop line goes on a copy, so the recording can carry on afterwards.
    return text_ + "stop " + std::to_string(last_tick) + "\n";
}

void InputRecorder::note_high_score(const KeptScore& score) {
    char line[96];
    // The comment shows the initials where they are printable.
    char shown[4] = {};
    for (size_t i = 0; i < 3; ++i) {
        const auto c = static_cast<unsigned char>(score.initials[i]);
        // A newline among the initials would otherwise break the line in two. The hex digits still
        // carry the exact bytes: 41 42 0A is shown as "AB?".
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
    if (!in_memory_ && (!file_.is_open() || failed_)) return;
    // Kept in memory in either form: the page's links and the window's board take it from there.
    text_ += line;
    if (in_memory_) return;
    file_.write(line);
    if (!file_.flush()) {
        // Later calls now return at the top, which keeps the report below to one.
        failed_ = true;
        report("cannot write the recording " + shown_text(path_) + ": " +
               std::strerror(file_.error_number()) + "; recording stopped");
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
        // Undoes slot: index 0xC8 is make code 0x48 with the extended flag.
        release(tick, pc::PcKey{static_cast<uint8_t>(index & 0x7F), (index & 0x80) != 0});
    }
}

bool InputRecorder::close(uint64_t last_tick, std::string& error) {
    if (in_memory_) {
        text_ += "stop " + std::to_string(last_tick) + "\n";
        in_memory_ = false;
        return true;
    }
    // With nothing open this counts as success, so a caller need not know whether a recording was
    // wanted.
    if (!file_.is_open()) return true;
    write("stop " + std::to_string(last_tick) + "\n");
    // Tested after the stop line, since that write can fail too.
    if (failed_) {
        file_.abandon();
        error = "the recording " + shown_text(path_) +
                " is not written: it could not all be written, and the path is as it was";
        return false;
    }
    return file_.commit(error);
}

}  // namespace host
