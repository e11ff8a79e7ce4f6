#pragma once
// The verifiers: take a queued game, re-play it in a child process, write the verdict. The
// server runs them as threads; `formation-board verify` as processes of their own, on any
// machine that reaches the database.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "host/board/store.hpp"
#include "host/board/submission.hpp"

namespace host::board {

struct WorkerSettings {
    std::string program;  // this program, run as `check` for each re-play
    Limits limits;
    int64_t lease_ms = 60000;  // a job whose worker died goes back to the queue after this
    int idle_poll_ms = 250;    // how often an idle worker looks for jobs another process queued
};

// A job tried this often (each try ended by its worker's death) is refused instead.
constexpr int MAX_ATTEMPTS = 5;

// Lets the server wake its idle workers as soon as it queues a game.
class Wakeup {
  public:
    void notify();
    void wait(int timeout_ms, const std::atomic<bool>& stop);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t generation_ = 0;
};

// The verdict of one job: the re-play's games judged, or a refusal saying why there are none.
Verdict verify_job(const Job& job, const WorkerSettings& settings);

// Takes and finishes jobs until `stop`; with `until_empty`, also once the queue is empty.
// Store errors are reported and retried after a pause, so that a database restart is survived.
void work(Store& store, const WorkerSettings& settings, const std::atomic<bool>& stop,
          bool until_empty, Wakeup* wakeup);

}  // namespace host::board
