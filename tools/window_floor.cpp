// The floor under the window's cost, for scripts/bench: an SDL window of the game's size that
// wakes as the game's window does and presents as much, with an SDL audio device taking blocks
// of the game's size, and nothing else: no emulation, no scaling, no sound rendered. What it
// costs, any SDL program pays for the same wake-ups and presents on this machine.
//
//   formation_window_floor SECONDS WAKES_PER_SECOND PRESENTS_PER_SECOND
//
// Each wake-up waits in SDL_WaitEventTimeout for the next one; a present fills a few blocks of
// the window surface (about what a frame of a demo game changes) and sends them with
// SDL_UpdateWindowSurfaceRects. Prints "stats cpu_percent X" (the whole process, both threads)
// and "stats presents N".
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void silence(void*, Uint8* stream, int bytes) {
    std::memset(stream, 0, static_cast<size_t>(bytes));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(
            stderr, "usage: formation_window_floor SECONDS WAKES_PER_SECOND PRESENTS_PER_SECOND\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const double wakes = std::atof(argv[2]);
    const double presents = std::atof(argv[3]);
    if (seconds <= 0 || wakes <= 0 || presents < 0 || presents > wakes) {
        std::fprintf(stderr,
                     "formation_window_floor: SECONDS and WAKES_PER_SECOND above 0, "
                     "PRESENTS_PER_SECOND from 0 to WAKES_PER_SECOND\n");
        return 2;
    }
    // As the game's window: the window surface through the X server, not through OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "formation_window_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("formation floor", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, 960, 720, 0);
    if (window == nullptr) {
        std::fprintf(stderr, "formation_window_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &silence;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio != 0) SDL_PauseAudioDevice(audio, 0);

    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration<double>(1.0 / wakes);
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const double cpu_start = cpu_seconds();
    double present_credit = 0;
    long shown = 0;
    Uint32 shade = 0;
    for (long wake = 1;; ++wake) {
        present_credit += presents / wakes;
        if (present_credit >= 1) {
            present_credit -= 1;
            SDL_Surface* surface = SDL_GetWindowSurface(window);
            if (surface != nullptr) {
                // Four blocks of 96 x 48 window pixels, as a demo game's frame changes about.
                SDL_Rect rects[4];
                for (int i = 0; i < 4; ++i) {
                    rects[i] = {120 + 180 * i, 200 + 60 * (i % 2), 96, 48};
                    SDL_FillRect(surface, &rects[i], SDL_MapRGB(surface->format, 0, shade, 255));
                }
                shade = (shade + 37) % 256;
                SDL_UpdateWindowSurfaceRects(window, rects, 4);
                ++shown;
            }
        }
        const Clock::time_point next =
            start + std::chrono::duration_cast<Clock::duration>(period * static_cast<double>(wake));
        if (next >= end) break;
        SDL_Event event;
        for (;;) {
            const auto left = std::chrono::round<std::chrono::milliseconds>(next - Clock::now());
            if (left.count() <= 0) break;
            if (SDL_WaitEventTimeout(&event, static_cast<int>(left.count())) == 0) break;
            if (event.type == SDL_QUIT) return 0;
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("stats cpu_percent %.3f\nstats presents %ld\n",
                100 * (cpu_seconds() - cpu_start) / wall, shown);
    if (audio != 0) SDL_CloseAudioDevice(audio);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
