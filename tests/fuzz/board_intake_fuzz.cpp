// Fuzzes the board's intake of a submitted body: any bytes, and, when the first byte is even,
// the rest behind a recording line of this build, so that the fuzzer gets past the course check
// to the lines, the stop line and the limits. Each body must be taken in within the limits or
// refused with a status and a reason; never crash, hang or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/board/submission.hpp"
#include "host/run/course_digest.hpp"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "board intake fuzz: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::string course = host::course_digest_text();
    std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) body = "recording formation 1.0.0 course " + course + "\n" + body;
    host::board::Limits limits;
    limits.max_recording_bytes = 4096;
    limits.max_ticks = 100000;
    const host::board::IntakeResult taken = host::board::take_in(body, limits, course);
    if (taken.intake.has_value() == taken.refusal.has_value())
        fail("neither taken in nor refused, or both");
    if (taken.refusal) {
        const int status = taken.refusal->http_status;
        if (status != 400 && status != 413 && status != 422) fail("an odd status");
        if (taken.refusal->reason.size() < 12) fail("a refusal that says nothing");
        return 0;
    }
    const host::board::Intake& intake = *taken.intake;
    if (body.size() > limits.max_recording_bytes) fail("a body over the size limit taken in");
    if (intake.stop_tick > limits.max_ticks) fail("a run over the tick limit taken in");
    if (!intake.script.recording || intake.script.recording->course != course)
        fail("a recording of another build taken in");
    return 0;
}
