#pragma once
// Writes done on a thread of their own, one at a time and in order, so that the window's
// emulation never waits on a file: a lock another program holds, a slow or full disk.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace host {

class BackgroundWriter {
  public:
    BackgroundWriter();
    ~BackgroundWriter();  // finishes what was posted
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    void post(std::function<void()> job);
    // Returns once every job posted so far has run; what they wrote is then seen by the caller.
    void drain();

  private:
    void work();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_job_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace host
