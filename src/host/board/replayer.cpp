/*
 * Re-plays one recording in a child process and turns the child's printed report into game
 * records. The parent's side, replay_in_child, starts the program with `check`, feeds it the
 * recording while collecting its output, and reaps it by a deadline. The child's side, run_check,
 * limits itself, parses the recording, plays it and prints JSON. The two share only the pipes, the
 * arguments and the exit status: 0 means the output is the report, anything else that it is a
 * reason in words.
 */
#include "host/board/replayer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/board/submission.hpp"
#include "host/run/course_digest.hpp"

extern char** environ;

namespace host::board {
namespace {

// The ends are not closed by a destructor: each way out of replay_in_child has to close them.
struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        // Close-on-exec keeps these ends out of children that other threads spawn meanwhile; a
        // stray copy of a write end would hold back the end of input. The copies made by dup2 do
        // not carry the flag.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
};

// The -1 makes a second close do nothing, and tells the transfer loop that this direction is
// finished.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A missing key or a wrong type throws, and replay_in_child turns that into a failure text.
std::vector<GameRecord> games_from_json(const nlohmann::json& report) {
    std::vector<GameRecord> games;
    for (const nlohmann::json& g : report.at("games")) {
        games.push_back(
            GameRecord{g.at("game").get<int>(), g.at("level").get<uint8_t>(),
                       g.at("demo").get<bool>(), g.at("score").get<uint32_t>(),
                       g.at("new_high_score").get<bool>(), g.at("initials").get<std::string>(),
                       g.at("start_tick").get<uint64_t>(), g.at("end_tick").get<uint64_t>()});
    }
    return games;
}

}  // namespace

std::string own_program() {
    char path[4096];
    // readlink does not terminate the string, so its length has to be passed on.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "formation-board";
    return std::string(path, static_cast<size_t>(length));
}

ReplayOutcome replay_in_child(const std::string& board_program, const std::string& recording,
                              double limit_seconds) {
    Pipe in, out;
    if (!in.open()) return {std::nullopt, "no pipe for the re-play"};
    if (!out.open()) {
        close_fd(in.read);
        close_fd(in.write);
        return {std::nullopt, "no pipe for the re-play"};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the pipes as its standard input and output, and shares the parent's standard
    // error.
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    std::string program = board_program;
    std::string verb = "check";
    // The child's own backstop, should its parent die before it can kill it: processor time.
    std::string cpu_option = "--cpu-seconds";
    // Rounded up past the wall time: 10 s gives 11, and 0.5 s gives 1 rather than 0, which would
    // mean no limit.
    std::string cpu_seconds = std::to_string(static_cast<long>(limit_seconds) + 1);
    char* argv[] = {program.data(), verb.data(), cpu_option.data(), cpu_seconds.data(), nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop the child's ends: while it held `out.write`, reading would not reach
    // the end of the output after the child is gone.
    close_fd(in.read);
    close_fd(out.write);
    // posix_spawn returns the error number instead of setting errno.
    if (spawned != 0) {
        close_fd(in.write);
        close_fd(out.read);
        return {std::nullopt, "the re-play could not start: " + std::string(strerror(spawned))};
    }
    ::fcntl(in.write, F_SETFL, O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(limit_seconds));
    size_t written = 0;
    std::string report;
    bool timed_out = false;
    // Writes and reads in turn as poll allows, since a pipe holds only so much and doing one
    // direction first could leave both sides waiting. Ends when the child closes its output, at
    // the deadline, or when poll fails.
    while (out.read >= 0) {
        // The child reads until the end of its input, so it starts playing only after this close.
        if (written == recording.size()) close_fd(in.write);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd fds[2] = {{out.read, POLLIN, 0}, {in.write, POLLOUT, 0}};
        // The time left was cut to whole milliseconds; the extra one keeps poll from waking just
        // before the deadline. Once the input is closed, only the first entry is watched.
        const int ready = ::poll(fds, in.write >= 0 ? 2 : 1, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        // An error or hang-up is also taken as a cue to write: the write then fails and closes the
        // input, while the child's output is still read to its end.
        if (in.write >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n =
                ::write(in.write, recording.data() + written, recording.size() - written);
            if (n > 0)
                written += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                close_fd(in.write);
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            char buffer[8192];
            const ssize_t n = ::read(out.read, buffer, sizeof buffer);
            if (n > 0)
                report.append(buffer, static_cast<size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                close_fd(out.read);
        }
    }
    close_fd(in.write);
    close_fd(out.read);
    // Must come before waitpid, which would otherwise wait for a child that is still running.
    if (timed_out) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Tested before the exit status, since a killed child would also fail that test and hide the
    // real reason.
    if (timed_out) {
        char text[96];
        std::snprintf(text, sizeof text, "the re-play took longer than the %g s it may take",
                      limit_seconds);
        return {std::nullopt, text};
    }
    // What the child printed is then its reason; only the first 200 bytes are kept.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {std::nullopt, "the re-play failed: " + report.substr(0, 200)};
    try {
        return {games_from_json(nlohmann::json::parse(report)), ""};
    } catch (const std::exception& e) {
        return {std::nullopt, std::string("the re-play's report does not read: ") + e.what()};
    }
}

int run_check(long cpu_seconds) {
    // A re-play nobody waits for any more is stopped: with its parent, and at its processor time.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (cpu_seconds > 0) {
        const rlimit limit{static_cast<rlim_t>(cpu_seconds), static_cast<rlim_t>(cpu_seconds)};
        ::setrlimit(RLIMIT_CPU, &limit);
    }
    std::string body{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    // The server took it in already; the limits that matter here are the tick limit, which it
    // checked, and the time limit, which it keeps.
    Limits unlimited;
    // Set to the size just read, so the size limit cannot refuse here what the server already
    // accepted.
    unlimited.max_recording_bytes = body.size();
    unlimited.max_ticks = UINT64_MAX;
    IntakeResult taken = take_in(body, unlimited, course_digest_text());
    if (!taken.intake) {
        std::printf("%s\n", taken.refusal->reason.c_str());
        return 2;
    }
    GameWatcher watcher;
    try {
        const uint64_t last_tick = watch_games(replay_plan(taken.intake->script), watcher);
        // Printed only after the whole re-play, so an error on the way leaves nothing but its own
        // line in the output.
        std::fputs(verify_report(watcher, last_tick, true).c_str(), stdout);
    } catch (const std::exception& e) {
        std::printf("the machine stopped on an error: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace host::board
