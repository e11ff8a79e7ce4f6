// The CPU the window's scalers spend on a demo game, side by side: the game runs headless and at
// each CGA frame the parts of the screen that changed are drawn by the sharp scaler and by the
// CRT look into windows of the same size, each timed on its own. scripts/bench-video runs it.
//   formation_scaler_bench [TICKS] [WIDTH HEIGHT]
#include <time.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "host/picture/crt_scaler.hpp"
#include "host/picture/screen_watcher.hpp"
#include "host/picture/sharp_scaler.hpp"
#include "host/run/boot.hpp"
#include "host/run/run_control.hpp"
#include "pc/pc.hpp"

namespace {

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Keys that take the attract cycle into a demo game, then the game plays itself.
class BenchHost : public pc::HostPort {
  public:
    BenchHost(host::RunControl& control, int width, int height)
        : control_(control),
          width_(width),
          height_(height),
          picture_(host::SCREEN_WIDTH * host::SCREEN_HEIGHT),
          sharp_out_(static_cast<size_t>(width) * height),
          crt_out_(static_cast<size_t>(width) * height) {}
    void pump_input(uint64_t tick) override { control_.at_tick(tick); }
    void present() override {
        const host::ScreenUpdate& update = watcher_.look(host::pc_screen());
        if (update.empty()) return;
        ++frames_;
        const std::array<host::Rgb, 4> light = watcher_.light();
        std::array<uint32_t, 4> colours;
        for (int v = 0; v < 4; ++v)
            colours[v] = uint32_t(light[v].r) << 16 | uint32_t(light[v].g) << 8 | light[v].b;
        watcher_.map_update(colours, picture_.data());
        const host::Rect where = host::picture_rect(width_, height_, 0);
        auto run = [&](auto& scaler, std::vector<uint32_t>& out) {
            const double began = thread_seconds();
            if (update.whole) {
                scaler.draw(picture_.data(), host::SCREEN_WIDTH, host::SCREEN_HEIGHT, out.data(),
                            width_, height_, width_, where, 0);
            } else {
                for (const host::PixelRect& a : update.areas)
                    scaler.draw_part(picture_.data(), host::SCREEN_WIDTH, host::SCREEN_HEIGHT,
                                     out.data(), width_, height_, width_, where,
                                     {a.x, a.y, a.width, a.height});
            }
            return thread_seconds() - began;
        };
        sharp_seconds_ += run(sharp_, sharp_out_);
        crt_seconds_ += run(crt_, crt_out_);
    }
    void wait_until(uint64_t) override {}

    host::RunControl& control_;
    int width_, height_;
    host::ScreenWatcher watcher_;
    host::SharpScaler sharp_;
    host::CrtScaler crt_;
    std::vector<uint32_t> picture_, sharp_out_, crt_out_;
    double sharp_seconds_ = 0, crt_seconds_ = 0;
    uint64_t frames_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const uint64_t ticks = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 60000;
    const int width = argc > 3 ? std::atoi(argv[2]) : 960;
    const int height = argc > 3 ? std::atoi(argv[3]) : 720;
    std::istringstream keys("300 tap y\n1500 tap Space\n3000 tap Space\n");
    std::string error;
    std::optional<host::InputScript> script = host::parse_input_script(keys, error);
    host::RunPlan plan;
    plan.events = script->events;
    plan.ticks = ticks;
    host::RunControl control(plan);
    BenchHost bench(control, width, height);
    host::boot_and_run(bench, nullptr, pc::DEFAULT_START_COUNT);
    std::printf(
        "scalers at %dx%d over %llu frames drawn: sharp %.1f us a frame, crt %.1f us a "
        "frame, crt / sharp %.2f\n",
        width, height, static_cast<unsigned long long>(bench.frames_),
        bench.sharp_seconds_ * 1e6 / double(bench.frames_),
        bench.crt_seconds_ * 1e6 / double(bench.frames_),
        bench.crt_seconds_ / bench.sharp_seconds_);
    return 0;
}
