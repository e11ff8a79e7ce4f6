#pragma once
// The one way the host reads a file it is named and writes an output: only regular files (or a
// symbolic link to one), never blocking on a FIFO, with a size cap per kind, read errors as
// errors; outputs made beside their target and renamed over it only once whole, so a failure
// leaves the path as it was. Also the one way outside text is shown in a message.
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The caps, far above any real file: fifteen hours of busy play record into about 4 MB.
constexpr size_t MEGABYTE = 1024 * 1024;
constexpr size_t SCRIPT_CAP_BYTES = 32 * MEGABYTE;  // input scripts and recordings
constexpr size_t SETTINGS_CAP_BYTES = 1 * MEGABYTE;
constexpr size_t SCORES_CAP_BYTES = 16 * MEGABYTE;

// Outside text for a message: one line, cut to about `limit` bytes (with "..."), control bytes,
// DEL, the invisible byte-order mark and bytes that are not UTF-8 shown as \xNN. Plain text
// comes out as it went in.
std::string shown_text(std::string_view text, size_t limit = 100);

enum class ReadResult { read, missing, refused };

// Reads the whole file at `path` into `text`. Missing (no such file, or a link to none) is
// `missing` with `text` empty; a folder, device, FIFO or socket, a file over `cap_bytes`, a read
// error or a failed allocation is `refused` with `error` saying so ("PATH: larger than 1 MB",
// "cannot read PATH: Is a directory"). A FIFO is opened without waiting for a writer, then
// refused. "-" is standard input, read to its end under the same cap.
ReadResult read_named_file(const std::string& path, size_t cap_bytes, std::string& text,
                           std::string& error);

// The checks every text reader shares, on text read from `name`: a UTF-8 byte-order mark at the
// start is dropped (every reader treats it alike); a NUL byte is refused, naming its line.
bool check_text(std::string& text, const std::string& name, std::string& error);

// Refuses at start a path that exists and is not a regular file (or a link to one): the scores
// file, before anything could move or replace it. A missing path is fine.
bool check_regular_or_missing(const std::string& path, std::string& error);

// The file a write to `path` replaces: `path` itself, or where its symbolic links lead (a link
// relative to its own folder), so that the link stays a link.
std::string write_target(const std::string& path);

// An output made whole beside its target and renamed over it at commit: PATH.tmp-XXXXXX in the
// target's folder. Writes are buffered; `flush` hands them to the system. Until `commit`
// succeeds the target is as it was; destroying an uncommitted file removes the temporary.
class ReplacingFile {
  public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Refuses a target that exists and is not a regular file (a device, a folder, a FIFO).
    bool open(const std::string& path, std::string& error);
    bool is_open() const { return fd_ >= 0; }
    void write(std::string_view bytes);
    bool flush();  // false once any write has failed
    bool failed() const { return failed_; }
    int error_number() const { return error_number_; }  // errno of the failed write
    // Flushes to the disk and renames over the target; "cannot write PATH: reason" on failure.
    bool commit(std::string& error);
    void abandon();  // removes the temporary; the target stays as it was

  private:
    std::string path_, target_, temporary_;
    std::string buffer_;
    int fd_ = -1;
    bool failed_ = false;
    int error_number_ = 0;
};

// `text` as the whole new content of `path`, through a ReplacingFile.
bool replace_file(const std::string& path, std::string_view text, std::string& error);

// Removes PATH.tmp-* files beside `path`'s target that a killed write left; only call it while
// holding the lock that every writer of `path` takes.
void remove_left_temporaries(const std::string& path);

// An exclusive lock on a folder (flock: it leaves no file behind), waited for at most
// `limit_ms`. `held()` false: another program kept it the whole time, or the folder is missing.
class FolderLock {
  public:
    FolderLock(const std::string& folder, int limit_ms);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return held_; }
    bool busy() const { return busy_; }  // not held because someone else holds it
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
    bool held_ = false;
    bool busy_ = false;
};

// Writes all of `text` to standard output and flushes; false with "standard output: REASON"
// (as "No space left on device") when it cannot.
bool write_standard_output(std::string_view text, std::string& error);

// The folder of `path`, for locks and renames: "." for a bare name.
std::string folder_of(const std::string& path);

}  // namespace host
