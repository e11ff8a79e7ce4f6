/*
 * Sends one recording to a score board and turns the outcome into an exit status. The URL and the
 * presence of a board client are checked before the file is read, so those failures never depend
 * on the file.
 */
#include "host/run/submit.hpp"

#include <cstdio>

#include "host/keep/board_link.hpp"
#include "host/keep/file_access.hpp"
#include "host/run/report.hpp"

namespace host {

namespace {
// A recording of four hours of hard play is well under this; a board refuses far less anyway.
constexpr size_t SUBMIT_CAP_BYTES = 64 * MEGABYTE;
}  // namespace

int run_submit(const Options& options) {
    std::string error;
    if (!check_board_url(options.board_url, error)) {
        report(error);
        return EXIT_BAD_USAGE;
    }
    if (!board_client_built()) {
        // Called only for the text of its reply; the recording passed is empty.
        report(post_recording(options.board_url, "", std::nullopt).text);
        return EXIT_BAD_USAGE;
    }
    std::string recording;
    const ReadResult read =
        read_named_file(options.submit_path, SUBMIT_CAP_BYTES, recording, error);
    // A missing file gets its message here, while other read failures use the one left in error.
    if (read == ReadResult::missing) {
        report("the recording " + shown_text(options.submit_path) + " does not exist");
        return EXIT_BAD_USAGE;
    }
    if (read != ReadResult::read) {
        report(error);
        return EXIT_BAD_USAGE;
    }
    const BoardReply reply =
        post_recording(options.board_url, without_comment_lines(recording), options.export_game);
    if (!reply.queued) {
        report(reply.text);
        return EXIT_OUTPUT_FAILED;
    }
    std::printf("%s\n", reply.text.c_str());
    return EXIT_OK;
}

}  // namespace host
