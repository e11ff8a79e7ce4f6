/*
 * Runs a video export as a child process and turns its output into short messages for the player.
 * A successful start leaves a child and the read end of a pipe connected to its standard output.
 * Repeated calls to poll then drain the pipe without blocking, report a changed percentage and
 * collect the exit status. Once that is done the object is idle again and can start another
 * export.
 */
#include "host/window/video_job.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace host {
namespace {

const char* scaling_name(Scaling mode) {
    switch (mode) {
        case Scaling::sharp:
            return "sharp";
        case Scaling::nearest:
            return "nearest";
        case Scaling::integer:
            return "integer";
        case Scaling::crt:
            return "crt";
    }
    return "sharp";
}

}  // namespace

std::vector<std::string> VideoJob::export_arguments(const Options& options,
                                                    const std::string& out) {
    std::vector<std::string> arguments{
        "--export-video", options.replay_path,           out,
        "--scaling",      scaling_name(options.scaling), "--export-progress"};
    if (options.scale > 0) {
        arguments.push_back("--scale");
        arguments.push_back(std::to_string(options.scale));
    }
    // Ticks are optional, so a given 0 is still passed on, whereas a scale of 0 counts as not set.
    if (options.ticks) {
        arguments.push_back("--ticks");
        arguments.push_back(std::to_string(*options.ticks));
    }
    if (options.force) arguments.push_back("--force");
    return arguments;
}

std::string VideoJob::next_video_path(const std::string& folder, std::string& error) {
    namespace fs = std::filesystem;
    if (folder.empty()) {
        error = "no folder for videos: neither XDG_DATA_HOME nor HOME is set";
        return "";
    }
    std::error_code failed;
    fs::create_directories(folder, failed);
    if (failed) {
        error = "cannot make the folder " + folder + ": " + failed.message();
        return "";
    }
    // Takes the first unused number, so a gap left by a deleted video is filled again. The width
    // is a minimum: after 999 comes formation-1000.mp4.
    for (int number = 1;; ++number) {
        char name[48];
        std::snprintf(name, sizeof name, "formation-%03d.mp4", number);
        const fs::path path = fs::path(folder) / name;
        if (!fs::exists(path)) return path.string();
    }
}

bool VideoJob::start(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& out, std::string& error) {
    if (running()) {
        error = "an export is already under way";
        return false;
    }
    int ends[2];
    // Both ends close on exec; the copy that dup2 makes does not inherit the flag, so the child
    // keeps the pipe only as its standard output.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        error = std::string("cannot start the export: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // These pointers borrow from program and arguments, which need to live only until posix_spawn
    // returns.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    // posix_spawn returns the error number itself, so errno is not consulted here.
    if (spawned != 0) {
        close(ends[0]);
        error = "cannot start " + program + ": " + std::strerror(spawned);
        return false;
    }
    // Without this, read_progress would block the window's thread until the export wrote
    // something.
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    child_ = pid;
    pipe_ = ends[0];
    out_ = out;
    pending_.clear();
    percent_ = 0;
    // Differs from percent_, so the first poll of a running export reports "exporting 0 %".
    shown_percent_ = -1;
    return true;
}

void VideoJob::read_progress() {
    char buffer[512];
    for (;;) {
        const ssize_t got = read(pipe_, buffer, sizeof buffer);
        // Stops on an empty pipe as well as at its end or on an error.
        if (got <= 0) break;
        pending_.append(buffer, static_cast<size_t>(got));
    }
    // Lines "FRAME TOTAL": the latest whole one counts.
    for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        // A partial line waits in pending_ for its remainder: "45 100\n46 1" sets 45 % and keeps
        // "46 1".
        unsigned long long frame = 0, total = 0;
        if (std::sscanf(pending_.substr(0, end).c_str(), "%llu %llu", &frame, &total) == 2 &&
            total > 0)
            percent_ = static_cast<int>(frame * 100 / total);
        pending_.erase(0, end + 1);
    }
}

std::optional<std::string> VideoJob::poll() {
    if (!running()) return std::nullopt;
    read_progress();
    int status = 0;
    // WNOHANG makes this return 0 while the child runs, so polling never waits for it.
    const pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == child_) {
        read_progress();
        close(pipe_);
        pipe_ = -1;
        child_ = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return "saved " + std::filesystem::path(out_).filename().string();
        return std::string("no video: see the terminal");
    }
    if (percent_ == shown_percent_) return std::nullopt;
    shown_percent_ = percent_;
    return "exporting " + std::to_string(percent_) + " %";
}

VideoJob::~VideoJob() {
    if (!running()) return;
    kill(child_, SIGTERM);  // the export removes its temporary file as it stops
    int status = 0;
    // Waits until the child is gone, so that no zombie process remains.
    waitpid(child_, &status, 0);
    close(pipe_);
}

}  // namespace host
