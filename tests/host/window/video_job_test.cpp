/*
 * Runs real shell scripts as the export program and follows a job from start to its last message.
 * A caller starts the job, then polls it while it runs; progress texts come first and the outcome
 * last, chosen by the program's exit status. The other tests cover a program that cannot be
 * started, the argument list for an export and the numbering of video files.
 */
#include "host/window/video_job.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "temp_files.hpp"

namespace {

// Everything the job says until its program ends (a generous limit, polled as the window does).
std::vector<std::string> said_until_done(host::VideoJob& job) {
    std::vector<std::string> said;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Nothing is polled once running() turns false, so the job has to hand over its outcome before
    // then or it would be missing from the list.
    while (job.running() && std::chrono::steady_clock::now() < limit) {
        if (std::optional<std::string> s = job.poll()) said.push_back(*s);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return said;
}

TEST(VideoJob, ProgressThenTheOutcome) {
    struct Case {
        const char* script;
        const char* last;
    };
    // The scripts write no file: exit status 0 alone gives "saved", with the path cut to its file
    // name.
    const Case cases[] = {
        {"echo 5 10; echo 10 10; exit 0", "saved formation-001.mp4"},
        {"echo 3 10; exit 1", "no video: see the terminal"},
    };
    for (const Case& c : cases) {
        host::VideoJob job;
        std::string error;
        ASSERT_TRUE(job.start("/bin/sh", {"-c", c.script}, "/any/formation-001.mp4", error))
            << error;
        // The refused start must not disturb the first job, whose own file name is still expected
        // in the outcome.
        EXPECT_FALSE(job.start("/bin/sh", {"-c", "true"}, "x.mp4", error)) << "one at a time";
        const std::vector<std::string> said = said_until_done(job);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), c.last) << c.script;
        // Checks all but the last message; i + 1 < size() also avoids subtracting from an unsigned
        // size.
        for (size_t i = 0; i + 1 < said.size(); ++i)
            EXPECT_EQ(said[i].rfind("exporting ", 0), 0u) << said[i];
    }
}

TEST(VideoJob, AProgramThatCannotStartIsSaid) {
    host::VideoJob job;
    std::string error;
    EXPECT_FALSE(job.start("/no/such/program", {}, "x.mp4", error));
    EXPECT_NE(error.find("/no/such/program"), std::string::npos);
    // A failed start leaves the job idle.
    EXPECT_FALSE(job.running());
}

TEST(VideoJob, TheExportAsTheWindowShowsItIntoTheNextFreeName) {
    host::Options options;
    options.replay_path = "game.txt";
    options.scaling = host::Scaling::crt;
    options.scale = 2;
    options.force = true;
    EXPECT_EQ(host::VideoJob::export_arguments(options, "out.mp4"),
              (std::vector<std::string>{"--export-video", "game.txt", "out.mp4", "--scaling", "crt",
                                        "--export-progress", "--scale", "2", "--force"}));

    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "videos-next";
    // The folder is gone before the first call, yet the file written below must exist for 002 to
    // come next, so next_video_path has to create the folder.
    std::filesystem::remove_all(folder);
    std::string error;
    const std::string first = host::VideoJob::next_video_path(folder.string(), error);
    EXPECT_EQ(std::filesystem::path(first).filename(), "formation-001.mp4");
    std::ofstream(first) << "taken";
    EXPECT_EQ(
        std::filesystem::path(host::VideoJob::next_video_path(folder.string(), error)).filename(),
        "formation-002.mp4");
    // An empty folder name gives no path, and the reason goes into error.
    EXPECT_EQ(host::VideoJob::next_video_path("", error), "");
    EXPECT_FALSE(error.empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
