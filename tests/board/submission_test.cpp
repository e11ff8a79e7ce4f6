/*
 * Checks the two steps a submitted recording goes through. take_in() either accepts the text with
 * its stop tick or refuses it with an HTTP status and a reason; judge() then picks a game from the
 * replayed records and compares its score with the claim. Both tests are tables of cases, with
 * failure messages that name the row.
 */
#include "host/board/submission.hpp"

#include <gtest/gtest.h>

#include "host/run/course_digest.hpp"

namespace host::board {
namespace {

std::string recording(const std::string& course, const std::string& tail) {
    return "recording formation 1.0.0 course " + course + "\nseed 23100\n300 down Y\n303 up Y\n" +
           tail;
}

TEST(BoardIntake, RefusesWhatCannotBeReplayedAsSubmitted) {
    const std::string ours = course_digest_text();
    // Built apart: GCC 12 sees a false overflow in a temporary string added to in place.
    const std::string too_big_tail = std::string(150, '#').append("\nstop 9000\n");
    // The fixed text without its digest is 65 bytes and the big tail 161, so that case passes 200
    // whatever the digest's length. The tick limit is tested one past its edge, at 10001.
    Limits limits;
    limits.max_recording_bytes = 200;
    limits.max_ticks = 10000;
    struct Case {
        const char* what;
        std::string body;
        int status;        // 0: taken in
        const char* says;  // a part of the reason
    };
    const Case cases[] = {
        {"whole", recording(ours, "stop 9000\n"), 0, ""},
        {"empty", "", 400, "empty"},
        {"no stop line", recording(ours, ""), 400, "cut short"},
        {"cut in a line", recording(ours, "400 dow"), 400, "line 5"},
        {"foreign build", recording("0123456789abcdef", "stop 9000\n"), 422,
         "course 0123456789abcdef"},
        {"a script, not a recording", "seed 1\n300 tap Y\nstop 900\n", 400, "not a recording"},
        {"too long a run", recording(ours, "stop 10001\n"), 413, "10001 ticks"},
        {"too big", recording(ours, too_big_tail), 413, "bytes"},
        {"not text", recording(ours, std::string("# \x01\nstop 9000\n")), 400, "not text"},
    };
    for (const Case& c : cases) {
        IntakeResult taken = take_in(c.body, limits, ours);
        if (c.status == 0) {
            // ASSERT ends the test here on failure, before the next line dereferences an empty
            // intake; the refusal is read only when the message is needed.
            ASSERT_TRUE(taken.intake) << c.what << ": " << taken.refusal->reason;
            EXPECT_EQ(taken.intake->stop_tick, 9000u);
            continue;
        }
        ASSERT_TRUE(taken.refusal) << c.what;
        EXPECT_EQ(taken.refusal->http_status, c.status) << c.what;
        EXPECT_NE(taken.refusal->reason.find(c.says), std::string::npos)
            << c.what << ": " << taken.refusal->reason;
    }
}

TEST(BoardJudge, TheEntryIsTheReplaysAndAClaimMustMatchIt) {
    // The demos, games 1 and 4, carry the highest scores and the last place, so choosing by either
    // would give a wrong entry.
    const std::vector<GameRecord> games = {
        {1, 3, true, 1410, true, "QVZ", 100, 2000},
        {2, 1, false, 225, true, "ACD", 2000, 5000},
        {3, 2, false, 80, false, "", 5000, 6000},
        {4, 3, true, 700, false, "", 6000, 9000},
    };
    struct Case {
        int game;
        std::optional<uint32_t> claimed;
        bool verified;
        uint32_t score;
        const char* says;
    };
    // Game 0 names no particular game. A false claim still yields the replayed 225 points, only
    // unverified, while a demo or an unknown number yields 0.
    const Case cases[] = {
        {0, std::nullopt, true, 80, ""},  // the last game a player played, not the demo after it
        {2, std::nullopt, true, 225, ""},
        {2, 225u, true, 225, ""},
        {2, 9999u, false, 225, "re-plays to 225 points, not the 9999 claimed"},
        {1, std::nullopt, false, 0, "demo"},
        {5, std::nullopt, false, 0, "no game 5"},
    };
    for (const Case& c : cases) {
        const Verdict v = judge(games, c.game, c.claimed);
        EXPECT_EQ(v.verified, c.verified) << c.game << ": " << v.reason;
        EXPECT_EQ(v.score_points, c.score) << c.game;
        // An empty `says` is found at position 0 of any string, so the verified rows do not check
        // the reason.
        EXPECT_NE(v.reason.find(c.says), std::string::npos) << c.game << ": " << v.reason;
    }
    // Initials and level of game 2 occur in no other record, so a verdict filled from the wrong
    // one fails.
    EXPECT_EQ(judge(games, 2, std::nullopt).initials, "ACD");
    EXPECT_EQ(judge(games, 2, std::nullopt).level, 1);
    // With nothing but a demo, game 0 must give a reason of its own and not fall back to the demo.
    const std::vector<GameRecord> only_demo = {games[0]};
    EXPECT_NE(judge(only_demo, 0, std::nullopt).reason.find("no game a player played"),
              std::string::npos);
}

}  // namespace
}  // namespace host::board
