/*
 * Runs queued games through the checker: work() claims a job, verify_job() turns it into a
 * verdict, and finish_job() gets that verdict before the next claim. With nothing to claim, or
 * after a store error, the loop pauses on the Wakeup if it was given one, otherwise for the plain
 * poll time.
 */
#include "host/board/worker.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

#include "host/board/replayer.hpp"

namespace host::board {

void Wakeup::notify() {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
    }
    changed_.notify_all();
}

// Reads the counter on entry and returns at a later notify(), at a stop or at the timeout. A
// notify() sent before that is not seen, so the timeout bounds the delay. Setting stop wakes
// nobody by itself; a notify() after it cuts the wait short.
void Wakeup::wait(int timeout_ms, const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    const uint64_t seen = generation_;
    changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                      [&] { return generation_ != seen || stop.load(); });
}

Verdict verify_job(const Job& job, const WorkerSettings& settings) {
    // With the limit at 5, attempts of 5 still re-plays and 6 is refused without starting a child.
    if (job.attempts > MAX_ATTEMPTS) {
        Verdict verdict;
        verdict.reason = "the re-play was abandoned: " + std::to_string(MAX_ATTEMPTS) +
                         " workers took it and none finished";
        return verdict;
    }
    ReplayOutcome outcome =
        replay_in_child(settings.program, job.recording, settings.limits.verify_seconds);
    if (!outcome.games) {
        Verdict verdict;
        verdict.reason = outcome.failure;
        return verdict;
    }
    return judge(*outcome.games, job.game, job.claimed_points);
}

void work(Store& store, const WorkerSettings& settings, const std::atomic<bool>& stop,
          bool until_empty, Wakeup* wakeup) {
    while (!stop) {
        std::optional<Job> job;
        try {
            job = store.claim_job(now_ms(), settings.lease_ms);
            if (job) {
                const Verdict verdict = verify_job(*job, settings);
                store.finish_job(job->id, verdict, now_ms());
                continue;
            }
            if (until_empty && store.queued() == 0) return;
        } catch (const StoreError& e) {
            std::fprintf(stderr, "formation-board: %s\n", e.what());
        }
        // Nothing to take (or the database failed): wait for a wake-up or the next look.
        if (wakeup != nullptr) {
            wakeup->wait(settings.idle_poll_ms, stop);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(settings.idle_poll_ms));
        }
    }
}

}  // namespace host::board
