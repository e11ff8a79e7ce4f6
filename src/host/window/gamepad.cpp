/*
 * Turns SDL's controller events into calls on the input router and keeps the list of controllers
 * it has opened. Once start() has brought the subsystem up, handle() passes buttons and axes on by
 * the controller's instance id, while arrivals and removals go through add() and remove().
 * wait_event() reads that same list to decide between one long wait and short polled ones.
 */
#include "host/window/gamepad.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "host/run/report.hpp"

namespace host {

// The plain tables number the controls as SDL does.
static_assert(SDL_CONTROLLER_BUTTON_MAX == PAD_BUTTON_COUNT);
static_assert(SDL_CONTROLLER_AXIS_MAX == PAD_AXIS_COUNT);
// The triggers must come straight after the stick axes, so that an axis number below
// PAD_STICK_AXES is a stick.
static_assert(SDL_CONTROLLER_AXIS_TRIGGERLEFT == PAD_STICK_AXES);

Gamepads::~Gamepads() {
    // Controllers are closed before the subsystem that owns them is shut down.
    for (const Open& o : open_) SDL_GameControllerClose(o.controller);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::start() {
    if (started_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        report(std::string("no game controllers (") + SDL_GetError() + "): the keyboard only");
        return false;
    }
    started_ = true;
    return true;
}

void Gamepads::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // For an arrival SDL puts a device index in `which`; for a removal, as for buttons and
            // axes, it is the instance id.
            add(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            remove(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            router_.pad_button(event.cbutton.which, event.cbutton.button,
                               event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            router_.pad_axis(event.caxis.which, event.caxis.axis, event.caxis.value);
            break;
        case SDL_JOYDEVICEADDED:
            if (!SDL_IsGameController(event.jdevice.which)) {
                const char* name = SDL_JoystickNameForIndex(event.jdevice.which);
                report(std::string("the joystick \"") + (name != nullptr ? name : "?") +
                       "\" is not a game controller SDL knows, so it does nothing: "
                       "SDL_GAMECONTROLLERCONFIG_FILE can name a file of mappings for it");
            }
            break;
        default:
            break;
    }
}

void Gamepads::add(int device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (controller == nullptr) {
        report(std::string("cannot open a game controller: ") + SDL_GetError());
        return;
    }
    // The instance id stays the same while the controller is connected, whereas device indexes
    // shift as others come and go.
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // SDL may tell of a controller twice (at start-up): it is open once.
    const bool known =
        std::any_of(open_.begin(), open_.end(), [id](const Open& o) { return o.id == id; });
    if (known) {
        // SDL counts the opens of one controller, so this gives back only the extra one and the
        // first stays open.
        SDL_GameControllerClose(controller);
        return;
    }
    open_.push_back(Open{id, controller});
}

void Gamepads::remove(SDL_JoystickID id) {
    // Whatever it held goes up now, whether or not SDL told of its buttons' release.
    router_.pad_unplugged(id);
    auto it = std::find_if(open_.begin(), open_.end(), [id](const Open& o) { return o.id == id; });
    if (it == open_.end()) return;
    SDL_GameControllerClose(it->controller);
    open_.erase(it);
}

bool Gamepads::wait_event(SDL_Event& event, int ms) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so the short waits cannot add up to more than the caller asked
    // for: with a controller open, 12 ms is waited as about 5, 5 and 2.
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (started_) SDL_GameControllerUpdate();
        const bool polled = !open_.empty();
        if (SDL_WaitEventTimeout(&event, polled ? std::min(ms, POLL_MS) : ms) == 1) return true;
        if (!polled) return false;
        // Rounded up, so that 0.3 ms left becomes a wait of 1 ms rather than an early end.
        ms = static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count());
        if (ms <= 0) return false;
    }
}

}  // namespace host
