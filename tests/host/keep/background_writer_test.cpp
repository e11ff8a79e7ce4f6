#include "host/keep/background_writer.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// A job that waits for a gate: the poster must not wait with it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void wait() {
        std::unique_lock<std::mutex> guard(mutex);
        opened.wait(guard, [this] { return open; });
    }
    void let_through() {
        {
            std::lock_guard<std::mutex> guard(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

TEST(BackgroundWriter, RunsJobsInOrderWithoutHoldingUpThePoster) {
    std::vector<int> done;
    Gate gate;
    host::BackgroundWriter writer;
    writer.post([&] {
        gate.wait();  // a lock another program holds, say
        done.push_back(1);
    });
    writer.post([&] { done.push_back(2); });
    // Reaching here at all shows the posts did not wait for the blocked job.
    gate.let_through();
    writer.drain();
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
    writer.post([&] { done.push_back(3); });
    writer.drain();
    EXPECT_EQ(done, (std::vector<int>{1, 2, 3}));
}

TEST(BackgroundWriter, FinishesWhatWasPostedWhenDestroyed) {
    std::vector<int> done;
    {
        host::BackgroundWriter writer;
        for (int i = 0; i < 5; ++i) writer.post([&done, i] { done.push_back(i); });
    }
    EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
