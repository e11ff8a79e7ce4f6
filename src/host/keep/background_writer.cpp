/*
 * Runs posted jobs one at a time, in the order they came, on a single worker thread. Callers and
 * worker share the queue and two flags under one mutex, and one condition variable signals both
 * new and finished work.
 */
#include "host/keep/background_writer.hpp"

#include <utility>

namespace host {

BackgroundWriter::BackgroundWriter() : thread_([this] { work(); }) {}

BackgroundWriter::~BackgroundWriter() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BackgroundWriter::post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void BackgroundWriter::drain() {
    std::unique_lock<std::mutex> guard(mutex_);
    changed_.wait(guard, [this] { return jobs_.empty() && !running_job_; });
}

void BackgroundWriter::work() {
    std::unique_lock<std::mutex> guard(mutex_);
    for (;;) {
        changed_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        // Stopping still runs what was posted: a high score is never dropped at the end.
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_job_ = true;
        // Unlocked while the job runs, so post() need not wait for it; running_job_ keeps drain()
        // waiting though the queue may already be empty.
        guard.unlock();
        job();
        guard.lock();
        running_job_ = false;
        changed_.notify_all();
    }
}

}  // namespace host
