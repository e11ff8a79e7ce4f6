#include "host/keep/file_access.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace host {
namespace {

std::string reason(int error_number) {
    return std::strerror(error_number);
}

// What a node that is not a regular file is, for "PATH: a folder, not a regular file".
const char* node_kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

std::string not_regular(const std::string& path, mode_t mode) {
    return shown_text(path) + ": " + node_kind(mode) + ", not a regular file";
}

std::string megabytes(size_t bytes) {
    return std::to_string(bytes / MEGABYTE) + " MB";
}

// The length of the UTF-8 sequence at `text[i]` that is valid and shows as itself, or 0: an
// overlong form, a surrogate, a code point past U+10FFFF, a C1 control and the byte-order mark
// (invisible) are shown escaped.
size_t shown_sequence(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF || code < 0xA0 || code == 0xFEFF) return 0;
    return length;
}

// Reads `fd` to its end into `text`, under `cap_bytes`.
ReadResult read_all(int fd, const std::string& name, size_t cap_bytes, size_t expected,
                    std::string& text, std::string& error) {
    try {
        text.clear();
        text.reserve(expected);
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot read " + shown_text(name) + ": " + reason(errno);
                return ReadResult::refused;
            }
            if (n == 0) return ReadResult::read;
            if (text.size() + static_cast<size_t>(n) > cap_bytes) {
                error = shown_text(name) + ": larger than " + megabytes(cap_bytes);
                return ReadResult::refused;
            }
            text.append(chunk, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        // Never the end of the file: a script cut short would play as if it were whole.
        error = "cannot read " + shown_text(name) + ": out of memory";
        text.clear();
        return ReadResult::refused;
    }
}

bool write_fd(int fd, std::string_view bytes, int& error_number) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_number = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The umask can only be read by setting it: once, before any file of ours is made.
mode_t process_umask() {
    static const mode_t mask = [] {
        const mode_t old = ::umask(022);
        ::umask(old);
        return old;
    }();
    return mask;
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string shown_text(std::string_view text, size_t limit) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        if (shown.size() >= limit) {
            shown += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
            ++i;
            continue;
        }
        if (const size_t length = shown_sequence(text, i); length != 0) {
            shown.append(text.substr(i, length));
            i += length;
            continue;
        }
        shown += "\\x";
        shown += DIGITS[c >> 4];
        shown += DIGITS[c & 0x0F];
        ++i;
    }
    return shown;
}

ReadResult read_named_file(const std::string& path, size_t cap_bytes, std::string& text,
                           std::string& error) {
    text.clear();
    if (path == "-") return read_all(STDIN_FILENO, "standard input", cap_bytes, 0, text, error);
    // O_NONBLOCK: opening a FIFO waits for a writer otherwise; it is refused below anyway.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::missing;
        error = "cannot read " + shown_text(path) + ": " + reason(errno);
        return ReadResult::refused;
    }
    struct stat status {};
    ReadResult result = ReadResult::refused;
    if (::fstat(fd, &status) != 0) {
        error = "cannot read " + shown_text(path) + ": " + reason(errno);
    } else if (!S_ISREG(status.st_mode)) {
        error = not_regular(path, status.st_mode);
    } else if (static_cast<uint64_t>(status.st_size) > cap_bytes) {
        // Refused by its size before a byte of it is read.
        error = shown_text(path) + ": larger than " + megabytes(cap_bytes);
    } else {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        result = read_all(fd, path, cap_bytes, static_cast<size_t>(status.st_size), text, error);
    }
    ::close(fd);
    return result;
}

bool check_text(std::string& text, const std::string& name, std::string& error) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    const size_t nul = text.find('\0');
    if (nul == std::string::npos) return true;
    int line = 1;
    for (size_t i = 0; i < nul; ++i) line += text[i] == '\n';
    error = shown_text(name) + ":" + std::to_string(line) + ": a NUL byte (\\x00): not a text file";
    return false;
}

bool check_regular_or_missing(const std::string& path, std::string& error) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return true;
        error = "cannot read " + shown_text(path) + ": " + reason(errno);
        return false;
    }
    if (S_ISREG(status.st_mode)) return true;
    error = not_regular(path, status.st_mode);
    return false;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string write_target(const std::string& path) {
    std::string at = path;
    // As the system does: a chain of links longer than 40 is a loop; the rename then fails on it.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return at;
        std::string to(static_cast<size_t>(status.st_size > 0 ? status.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(at.c_str(), to.data(), to.size());
        if (n <= 0 || static_cast<size_t>(n) >= to.size()) return at;
        to.resize(static_cast<size_t>(n));
        at = to[0] == '/' ? to : folder_of(at) + "/" + to;
    }
    return at;
}

ReplacingFile::~ReplacingFile() {
    abandon();
}

bool ReplacingFile::open(const std::string& path, std::string& error) {
    abandon();
    path_ = path;
    target_ = write_target(path);
    failed_ = false;
    error_number_ = 0;
    buffer_.clear();
    mode_t mode = 0666 & ~process_umask();  // as a file the system makes: the user's umask
    struct stat status {};
    if (::stat(target_.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            error = "cannot write " + not_regular(path, status.st_mode);
            return false;
        }
        mode = status.st_mode & 07777;  // the replacement keeps the file's permissions
    }
    temporary_ = target_ + ".tmp-XXXXXX";
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error = "cannot write " + shown_text(path) + ": " + reason(errno);
        temporary_.clear();
        return false;
    }
    ::fchmod(fd_, mode);
    return true;
}

void ReplacingFile::write(std::string_view bytes) {
    if (fd_ < 0 || failed_) return;
    buffer_.append(bytes);
    if (buffer_.size() >= 65536) flush();
}

bool ReplacingFile::flush() {
    if (fd_ < 0 || failed_) return !failed_;
    if (!write_fd(fd_, buffer_, error_number_)) failed_ = true;
    buffer_.clear();
    return !failed_;
}

bool ReplacingFile::commit(std::string& error) {
    if (fd_ < 0) {
        error = "cannot write " + shown_text(path_) + ": it was not opened";
        return false;
    }
    bool ok = flush();
    if (ok && ::fsync(fd_) != 0) {
        ok = false;
        error_number_ = errno;
    }
    if (::close(fd_) != 0 && ok) {
        ok = false;
        error_number_ = errno;
    }
    fd_ = -1;
    if (ok && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ok = false;
        error_number_ = errno;
    }
    if (!ok) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        error = "cannot write " + shown_text(path_) + ": " + reason(error_number_);
        return false;
    }
    temporary_.clear();
    // The rename itself lasts only once the folder is on the disk too.
    const int folder = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void ReplacingFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    buffer_.clear();
}

bool replace_file(const std::string& path, std::string_view text, std::string& error) {
    ReplacingFile file;
    if (!file.open(path, error)) return false;
    file.write(text);
    return file.commit(error);
}

void remove_left_temporaries(const std::string& path) {
    const std::string target = write_target(path);
    const std::string folder = folder_of(target);
    const std::string prefix = name_of(target) + ".tmp-";
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        // Only the names mkstemp makes: the prefix and six more characters.
        if (name.size() != prefix.size() + 6 || name.rfind(prefix, 0) != 0) continue;
        struct stat status {};
        const std::string left = folder + "/" + name;
        if (::lstat(left.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(left.c_str());
    }
    ::closedir(listing);
}

FolderLock::FolderLock(const std::string& folder, int limit_ms) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        held_ = true;
        return;
    }
    // A blocking flock is woken the moment the lock is let go, which polling would miss under a
    // writer that takes it again at once; but it would wait as long as the other program likes.
    // So a helper waits, and this waits for the helper only as long as the limit. A helper given
    // up on lets go of the lock as soon as it gets it.
    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        bool locked = false, finished = false, given_up = false;
    };
    auto wait = std::make_shared<Wait>();
    std::thread([wait, fd] {
        int result;
        do {
            result = ::flock(fd, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        std::lock_guard<std::mutex> guard(wait->mutex);
        wait->locked = result == 0;
        wait->finished = true;
        if (wait->given_up) {
            ::close(fd);
        } else {
            wait->done.notify_one();
        }
    }).detach();
    std::unique_lock<std::mutex> guard(wait->mutex);
    if (wait->done.wait_for(guard, std::chrono::milliseconds(limit_ms),
                            [&] { return wait->finished; })) {
        if (wait->locked) {
            fd_ = fd;
            held_ = true;
        } else {
            ::close(fd);
        }
        return;
    }
    wait->given_up = true;
    busy_ = true;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

bool write_standard_output(std::string_view text, std::string& error) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;
    if (written && flushed && std::ferror(stdout) == 0) return true;
    error = std::string("standard output: ") + (errno != 0 ? reason(errno) : "a write error");
    return false;
}

}  // namespace host
