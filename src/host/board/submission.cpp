/*
 * Screens a submitted recording and later decides what its re-play proves. take_in turns the raw
 * body into an Intake, or into a Refusal with an HTTP status, without playing anything.
 * replay_plan turns a parsed script into the settings of a run, and judge weighs the games of a
 * run against the game and score asked for. The functions share no state, and a refusal is an
 * ordinary return value with a reason.
 */
#include "host/board/submission.hpp"

#include <algorithm>
#include <sstream>

namespace host::board {

// The checks run from cheap to costly, so an oversized body is never scanned or parsed. Sizes and
// ticks equal to their limit pass.
IntakeResult take_in(std::string_view body, const Limits& limits, const std::string& course) {
    auto refuse = [](int status, std::string reason) {
        return IntakeResult{std::nullopt, Refusal{status, std::move(reason)}};
    };
    if (body.size() > limits.max_recording_bytes)
        return refuse(413, "the recording is " + std::to_string(body.size()) +
                               " bytes, more than the " +
                               std::to_string(limits.max_recording_bytes) + " this board takes");
    if (body.empty()) return refuse(400, "the body is empty: send a recording");
    // Recordings are plain ASCII lines; anything else is not one, and must not reach the rows.
    const bool text = std::all_of(body.begin(), body.end(), [](char c) {
        return c == '\n' || c == '\r' || c == '\t' || (c >= 0x20 && c < 0x7F);
    });
    if (!text) return refuse(400, "the body is not a recording: it holds bytes that are not text");
    std::istringstream in{std::string(body)};
    std::string error;
    std::optional<InputScript> script = parse_input_script(in, error);
    if (!script) return refuse(400, "the recording does not read: " + error);
    if (!script->recording)
        return refuse(400,
                      "the body is an input script, not a recording: its first line is not "
                      "\"recording formation VERSION course DIGEST\"");
    // A different course cannot be re-played to the same result here, hence 422 for a recording
    // that is otherwise well formed.
    if (script->recording->course != course)
        return refuse(422, "the recording was made by formation " + script->recording->version +
                               " (course " + script->recording->course +
                               "), a build this board does not know: it re-plays course " + course);
    if (!script->stop_tick) return refuse(400, "the recording has no stop line: it is cut short");
    if (*script->stop_tick > limits.max_ticks)
        return refuse(413, "the recording runs " + std::to_string(*script->stop_tick) +
                               " ticks, more than the " + std::to_string(limits.max_ticks) +
                               " this board re-plays");
    Intake intake{std::move(*script), course, 0};
    // Read from the moved script, as the local one has been moved from.
    intake.stop_tick = *intake.script.stop_tick;
    return IntakeResult{std::move(intake), std::nullopt};
}

// Demo games keep their place in the numbering: if the first of three is a demo, game 2 is the
// first one played.
Verdict judge(const std::vector<GameRecord>& games, int game,
              std::optional<uint32_t> claimed_points) {
    Verdict verdict;
    const GameRecord* chosen = nullptr;
    if (game == 0) {
        // No break, so the last game that is not a demo wins.
        for (const GameRecord& g : games)
            if (!g.demo) chosen = &g;
        if (chosen == nullptr) {
            verdict.reason = "the recording holds no game a player played";
            return verdict;
        }
    } else if (game < 1 || static_cast<size_t>(game) > games.size()) {
        verdict.reason = "the recording holds " + std::to_string(games.size()) +
                         " games, so it has no game " + std::to_string(game);
        return verdict;
    } else {
        chosen = &games[static_cast<size_t>(game) - 1];
    }
    if (chosen->demo) {
        verdict.reason =
            "game " + std::to_string(chosen->number) + " is a demo game: the autopilot played it";
        return verdict;
    }
    // Filled in before the claim is compared, so a refusal for a wrong claim still carries the
    // re-played score.
    verdict.score_points = chosen->score_points;
    verdict.level = chosen->level;
    verdict.initials = chosen->initials;
    if (claimed_points && *claimed_points != chosen->score_points) {
        verdict.reason = "game " + std::to_string(chosen->number) + " re-plays to " +
                         std::to_string(chosen->score_points) + " points, not the " +
                         std::to_string(*claimed_points) + " claimed";
        return verdict;
    }
    verdict.verified = true;
    return verdict;
}

RunPlan replay_plan(const InputScript& script) {
    RunPlan plan;
    plan.events = script.events;
    plan.seed = script.seed;
    plan.ticks = script.stop_tick;
    // The run's length and its stop tick are both the recording's stop line, so the re-play ends
    // where the recording did.
    plan.stop_tick = script.stop_tick;
    plan.high_score = script.high_score;
    return plan;
}

}  // namespace host::board
