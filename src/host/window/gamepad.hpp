#pragma once
// Game controllers in the window: SDL's GameController API, plugged in and out at any time, each
// control going to the input router as the keyboard's keys do, so a recording holds them as the
// keys they made and replays headless.
//
// SDL's own mapping database names the controllers it knows; SDL_GAMECONTROLLERCONFIG (mapping
// lines) and SDL_GAMECONTROLLERCONFIG_FILE (a file of them) add more, read by SDL itself when
// start() starts its controller subsystem.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/input/router.hpp"

namespace host {

class Gamepads {
  public:
    explicit Gamepads(InputRouter& router) : router_(router) {}
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Starts SDL's controller subsystem. Without it (reported once) the window has no
    // controllers, and nothing else changes. The controllers plugged in already arrive as
    // SDL_CONTROLLERDEVICEADDED events, as later ones do.
    bool start();

    // Takes the SDL_CONTROLLER* events (and SDL_JOYDEVICEADDED, to tell of a joystick SDL has no
    // mapping for); ignores every other. Call it from pump_input, after RunControl::at_tick.
    void handle(const SDL_Event& event);

    // Waits up to `ms` for an event, as SDL_WaitEventTimeout does, but reads the controllers
    // itself: before the wait and, while one is connected, every POLL_MS of it. With
    // SDL_HINT_AUTO_UPDATE_JOYSTICKS off, as the window runs, SDL's own wait then sleeps until an
    // event or the time is up; with it on, SDL polls every millisecond while a controller is
    // connected. Whether an event came.
    static constexpr int POLL_MS = 5;
    bool wait_event(SDL_Event& event, int ms);

    size_t connected() const { return open_.size(); }

  private:
    struct Open {
        SDL_JoystickID id;
        SDL_GameController* controller;
    };
    void add(int device_index);
    void remove(SDL_JoystickID id);

    InputRouter& router_;
    bool started_ = false;
    std::vector<Open> open_;
};

}  // namespace host
