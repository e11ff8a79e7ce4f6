#include "host/keep/board_link.hpp"

#include <gtest/gtest.h>

namespace {

TEST(BoardLink, WhichUrlsAreAccepted) {
    struct Case {
        const char* url;
        const char* refused;  // a part of the reason; nullptr: accepted
    };
    const Case cases[] = {
        {"https://board.example.org", nullptr},
        {"HTTPS://board.example.org:8443/scores/", nullptr},
        {"http://127.0.0.1:8080", nullptr},
        {"http://LOCALHOST:1", nullptr},
        {"http://[::1]:9000/", nullptr},
        {"http://board.example.org", "plain http to another machine"},
        {"http://127.0.0.1.example.org", "plain http to another machine"},
        {"http://localhost@evil.example.org", "user or a password"},
        {"https://user:secret@board.example.org", "user or a password"},
        {"https://board.example.org/a?b=c", "query or a fragment"},
        {"https://board.example.org/#top", "query or a fragment"},
        {"ftp://board.example.org", "not an https:// address"},
        {"board.example.org", "not an https:// address"},
        {"https://", "names no host"},
        {"https://:443", "names no host"},
        {"https://board.example.org:0", "port"},
        {"https://board.example.org:65536", "port"},
        {"https://board.example.org:8x", "port"},
        {"https://board.example.org:", "port"},
        {"http://[::1", "unclosed ["},
        {"http://[::1]x", "after its host's ]"},
        {"https://board .example.org", "space or a control"},
        {"https://board.example.org\n", "space or a control"},
    };
    for (const Case& c : cases) {
        std::string error;
        const bool accepted = host::check_board_url(c.url, error);
        if (c.refused == nullptr) {
            EXPECT_TRUE(accepted) << c.url << ": " << error;
        } else {
            EXPECT_FALSE(accepted) << c.url;
            EXPECT_NE(error.find(c.refused), std::string::npos) << c.url << ": " << error;
        }
    }
}

TEST(BoardLink, SubmitUrlNamesTheGame) {
    EXPECT_EQ(host::submit_url("https://b.example/", 3), "https://b.example/api/games?game=3");
    EXPECT_EQ(host::submit_url("https://b.example/x//", std::nullopt),
              "https://b.example/x/api/games");
}

TEST(BoardLink, TheRecordingIsCutAtTheGamesEnd) {
    const std::string run =
        "# formation --record\n"
        "recording formation 1.0.0 course 0123456789abcdef\n"
        "seed 4660\n"
        "high-score 40 414243  # kept\n"
        "100 down Space\n"
        "  250 up Space\n"
        "251 down Left\n"
        "9000 up Left\n"
        "stop 9100\n";
    EXPECT_EQ(host::recording_up_to(run, 250),
              "recording formation 1.0.0 course 0123456789abcdef\n"
              "seed 4660\n"
              "high-score 40 414243  # kept\n"
              "100 down Space\n"
              "  250 up Space\n"
              "stop 250\n");
    // A run still under way has no stop line of its own yet; the last line may be cut short.
    EXPECT_EQ(host::recording_up_to("seed 1\n5 down Space", 10), "seed 1\n5 down Space\nstop 10\n");
}

TEST(BoardLink, CommentLinesAreNotSent) {
    EXPECT_EQ(host::without_comment_lines("# /home/ann/x.formation\nseed 1\n  # note\n5 down Space "
                                          "# kept\nstop 9"),
              "seed 1\n5 down Space # kept\nstop 9");
}

TEST(BoardLink, TheAnswerInWords) {
    host::BoardReply queued = host::board_reply(202, R"({"id": 17, "status": "queued"})");
    EXPECT_TRUE(queued.queued);
    EXPECT_NE(queued.text.find("queued the game as 17"), std::string::npos) << queued.text;

    host::BoardReply refused =
        host::board_reply(422, R"({"error": "course 00ff of no build this board knows"})");
    EXPECT_FALSE(refused.queued);
    EXPECT_EQ(refused.text,
              "the board refused the game (422): course 00ff of no build this "
              "board knows");
    // Not the board's JSON (a proxy's page): the status, and the body as one safe line.
    host::BoardReply odd = host::board_reply(502, "<html>\x1b[31mBad gateway\n</html>");
    EXPECT_FALSE(odd.queued);
    EXPECT_EQ(odd.text.find("the board answered 502: <html>"), 0u) << odd.text;
    EXPECT_EQ(odd.text.find('\x1b'), std::string::npos) << odd.text;
    // A 202 without an id is no queueing.
    EXPECT_FALSE(host::board_reply(202, "{}").queued);
}

}  // namespace
