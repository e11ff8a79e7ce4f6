#pragma once
// What the board asks of a submitted recording before and after its re-play. Nothing a client
// says is trusted: the checks before the re-play read only the recording's own lines, and the
// entry's score, level and initials come from the re-play alone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/run/input_script.hpp"
#include "host/run/verify.hpp"

namespace host::board {

struct Limits {
    size_t max_recording_bytes = 4u << 20;  // an hour of play is a few hundred kB
    uint64_t max_ticks = 4 * 3600 * 911;    // four hours of play at 910.8 ticks a second
    int submissions_per_minute = 6;         // from one address
    double verify_seconds = 20;             // wall time one re-play may take
};

// A recording that may be queued: its script and what the rows keep of it.
struct Intake {
    InputScript script;
    std::string course;
    uint64_t stop_tick = 0;
};

struct Refusal {
    int http_status;  // 400, 413 or 422
    std::string reason;
};

// The checks that need no re-play: text only, size, a recording of a build this server knows
// (by its course digest), whole (its stop line), within the tick limit. `course` is the digest
// of the build that re-plays.
struct IntakeResult {
    std::optional<Intake> intake;
    std::optional<Refusal> refusal;
};
IntakeResult take_in(std::string_view body, const Limits& limits, const std::string& course);

// The entry a re-play gives, or why it counts for nothing.
struct Verdict {
    bool verified = false;
    uint32_t score_points = 0;
    int level = 0;
    std::string initials;
    std::string reason;  // for a refusal
};

// `game`: 1-based, or 0 for the last game a player played. `claimed_points`: what the client
// said it scored, if it said; a re-play that disagrees is refused.
Verdict judge(const std::vector<GameRecord>& games, int game,
              std::optional<uint32_t> claimed_points);

// The plan that re-plays an intake's script to its stop line.
RunPlan replay_plan(const InputScript& script);

}  // namespace host::board
