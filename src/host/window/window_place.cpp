/*
 * Chooses the window's size and position before it exists, then corrects them once the window
 * manager's frame can be measured. A usable width of 0 means the area is unknown, and each step
 * checks for it: placement leaves centring to SDL, refitting keeps the first place and the message
 * stays empty.
 */
#include "host/window/window_place.hpp"

#include <chrono>
#include <vector>

#include "host/picture/icon_art.hpp"

namespace host {

// A failed query and an empty area both become width 0, so callers need to test only the width.
Rect usable_area(int display) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        return {0, 0, 0, 0};
    return {usable.x, usable.y, usable.w, usable.h};
}

WindowPlace window_place(int scale, Rect usable, Frame frame) {
    if (usable.width <= 0) {
        const Size size = window_size_for_scale(scale);
        // SDL reads this special value as a request to centre, so x and y are not real coordinates
        // in this case.
        const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED);
        return {{centred, centred, size.width, size.height}, scale};
    }
    return place_window(scale, usable, frame);
}

WindowPlace fit_with_frame(SDL_Window* window, int scale, const WindowPlace& first) {
    constexpr Frame USUAL{48, 8, 8, 8};
    // The window may have opened on another display than the first, so the area is measured again
    // where it stands.
    const int display = SDL_GetWindowDisplayIndex(window);
    const Rect usable = usable_area(display < 0 ? 0 : display);
    if (usable.width <= 0) return first;
    // A 960 x 720 window needs 976 x 776 with the usual frame, so a usable height of 768 makes it
    // tight and 1040 does not.
    const bool tight = first.inside.width + USUAL.left + USUAL.right > usable.width ||
                       first.inside.height + USUAL.top + USUAL.bottom > usable.height;
    Frame frame;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        // SDL learns the frame's size from window manager events, so they must be pumped before
        // each query. A frame of all zeros counts as not yet known.
        SDL_PumpEvents();
        const bool known = SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom,
                                                    &frame.right) == 0 &&
                           !(frame == Frame{});
        if (known) break;
        // A window with room to spare gets a single look, so only a tight one can delay the start.
        if (!tight || std::chrono::steady_clock::now() >= until) return first;
        SDL_Delay(10);
    }
    const WindowPlace place = window_place(scale, usable, frame);
    if (place.inside == first.inside) return first;
    SDL_SetWindowSize(window, place.inside.width, place.inside.height);
    SDL_SetWindowPosition(window, place.inside.x, place.inside.y);
    return place;
}

std::string not_fitting_message(int scale, const WindowPlace& place, Rect usable) {
    if (usable.width <= 0) return "";
    const int width = place.inside.width, height = place.inside.height;
    const Size wanted = window_size_for_scale(scale);
    // For the default size, scale 0, matching scales prove nothing, so the width is compared too.
    if (place.scale == scale && (scale > 0 || width == wanted.width)) return "";
    const std::string what = scale > 0 ? "--scale " + std::to_string(scale) + " (" +
                                             std::to_string(wanted.width) + " x " +
                                             std::to_string(wanted.height) + ")"
                                       : "the window (960 x 720)";
    return what + " does not fit the display's " + std::to_string(usable.width) + " x " +
           std::to_string(usable.height) + " with its frame: opening " + std::to_string(width) +
           " x " + std::to_string(height) +
           (place.scale > 0 ? " (scale " + std::to_string(place.scale) + ")" : "");
}

void set_window_icon(SDL_Window* window) {
    constexpr int ICON_SIZE = 64;
    const game::Sprite* sprite = sprite_named(ICON_SPRITE);
    if (sprite == nullptr) return;
    std::vector<Rgba> pixels = draw_icon(*sprite, ICON_SIZE);
    // SDL uses these pixels in place, so the vector must outlive the surface. Setting the icon
    // makes SDL's own copy, after which both can go.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), ICON_SIZE, ICON_SIZE, 32,
                                                           ICON_SIZE * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace host
