#pragma once
// --record: a run's key events written as an input script that replays the run exactly, the seed
// first, then "TICK down KEY" and "TICK up KEY" at the tick each event reached the PC.
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/keep/file_access.hpp"
#include "host/keep/scores.hpp"
#include "pc/pc.hpp"

namespace host {

class InputRecorder {
  public:
    InputRecorder() = default;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;
    ~InputRecorder();

    // Starts the file beside PATH (PATH.tmp-XXXXXX, renamed over PATH at close, so a failed
    // recording never replaces what was there) and writes the seed line. False, with `error`
    // set, when it cannot be written.
    bool open(const std::string& path, uint16_t seed, std::string& error);
    // The page's form: the same lines kept in memory alone (a browser has no files), for a
    // link, a download or the hall of fame. `text_until` is the recording as it would close now.
    void open_in_memory(uint16_t seed);
    bool is_open() const { return file_.is_open() || in_memory_; }
    std::string text_until(uint64_t last_tick) const;
    // Everything written so far, as in the file: the window sends a game from it to a score
    // board. A recording is small (an hour of play is well under a megabyte).
    const std::string& text() const { return text_; }
    // Right after open: the high score the run starts from, kept from an earlier run, so that
    // the replay starts from it too.
    void note_high_score(const KeptScore& score);

    // The events as the PC's keyboard takes them, in order. Each line is flushed at once, so a
    // window killed loses nothing: its recording stays whole in the temporary file. A failed write
    // is reported once, and stops the recording.
    void press(uint64_t tick, pc::PcKey key);
    void release(uint64_t tick, pc::PcKey key);
    // Every key held, let go in the keyboard's own order (by make code, plain before 0xE0).
    void release_all(uint64_t tick);

    // Notes the tick the run stopped at, closes the file and renames it over PATH. False when
    // any write failed; PATH is then as it was.
    bool close(uint64_t last_tick, std::string& error);

  private:
    static size_t slot(pc::PcKey key) { return (key.scan & 0x7Fu) | (key.extended ? 0x80u : 0); }
    void write(const std::string& line);

    ReplacingFile file_;
    std::string path_;
    bool failed_ = false;
    bool in_memory_ = false;
    std::bitset<256> held_;
    std::string text_;
};

}  // namespace host
