/*
 * Opens the window, copies the emulated PC screen into it and follows its changes of size and
 * visibility. On each draw the watcher names the parts of the screen that changed, four mapped
 * colours turn them into a 320 x 200 picture, and the scaler enlarges that into SDL's window
 * surface, with any on-screen message laid over it. The scale settled while opening also positions
 * every later frame, so opening has to succeed first. While the window is hidden nothing is drawn,
 * and the event that shows it again forces a complete frame.
 */
#include "host/window/window_picture.hpp"

#include <algorithm>
#include <array>

#include "host/run/report.hpp"
#include "host/window/window_place.hpp"

namespace host {

// Both pointers stay null until something is created, so this also holds after a failed open. The
// window surface is never freed here, because SDL owns it and releases it with the window.
WindowPicture::~WindowPicture() {
    if (xrgb_ != nullptr) SDL_FreeFormat(xrgb_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

// Beyond its value, `left` serves as a flag further down: it is reset when a scale was asked for,
// so from then on it is set only if the remembered size is really in use.
bool WindowPicture::open(std::string& error, std::optional<Size> left) {
    scaler_.mode = options_.scaling;
    const Rect usable = usable_area(0);
    WindowPlace place = window_place(options_.scale, usable, Frame{});
    // The size the player left the window at wins over the default one. Kept inside the display
    // with room for a usual frame, it is neither fitted again nor said not to fit.
    if (left && options_.scale == 0) {
        // With a usable area of 1920 x 1040 at 0,0 the room is 1904 x 984. A remembered 960 x 720
        // then opens at x = 8 + 944 / 2 = 480 and y = 48 + 264 / 2 = 180.
        constexpr int FRAME_TOP = 48, FRAME_SIDE = 8;
        const int room_width = usable.width - 2 * FRAME_SIDE;
        const int room_height = usable.height - FRAME_TOP - FRAME_SIDE;
        // An unknown area has width 0, which makes the room negative. The remembered size is then
        // used unclamped, at the centred position window_place gave.
        if (room_width > 0 && room_height > 0) {
            left->width = std::min(left->width, room_width);
            left->height = std::min(left->height, room_height);
            place.inside.x = usable.x + FRAME_SIDE + (room_width - left->width) / 2;
            place.inside.y = usable.y + FRAME_TOP + (room_height - left->height) / 2;
        }
        place.inside.width = left->width;
        place.inside.height = left->height;
    } else {
        left.reset();
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("formation", place.inside.x, place.inside.y, place.inside.width,
                               place.inside.height, flags);
    if (window_ == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // The high-score entry types initials from the system's text input (SDL_TEXTINPUT), which
    // SDL starts by itself on most desktops only.
    SDL_StartTextInput();
    set_window_icon(window_);
    const WindowPlace placed =
        options_.fullscreen || left ? place : fit_with_frame(window_, options_.scale, place);
    scale_ = placed.scale;
    // The size the window opened at, once fitted to its frame: only a size the player gives it
    // afterwards is theirs to keep in the state file.
    opened_size_ = options_.fullscreen ? Size{place.inside.width, place.inside.height} : size();
    if (const std::string m = left ? "" : not_fitting_message(options_.scale, placed, usable);
        !m.empty())
        say(m);
    return true;
}

void WindowPicture::set_title(const std::string& title) {
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title.c_str());
}

void WindowPicture::say(const std::string& message) {
    report(message);
    osd_.say(message, Osd::Clock::now());
}

// This runs on every drawn frame, so the last size reported is remembered to keep the message from
// repeating. Only one size is kept: resizing away and back to a failing size reports it again.
void WindowPicture::say_if_integer_falls_back(int width, int height) {
    if (options_.scaling != Scaling::integer || scaler_.in_force(width, height) == Scaling::integer)
        return;
    if (fallback_said_.width == width && fallback_said_.height == height) return;
    fallback_said_ = {width, height};
    say("integer scaling: no whole pixels near 4:3 at " + std::to_string(width) + " x " +
        std::to_string(height) + ", scaling sharp");
}

// Call this after draw, which would otherwise paint over the keys. The picture's place is worked
// out as draw does it, so the two line up. A surface that is not 32 bits deep gets no keys.
void WindowPicture::draw_keys(const std::vector<KeyLine>& lines) {
    if (hidden_) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const Rect where = scaler_.place(surface->w, surface->h, scale_);
    draw_keys_overlay(lines, static_cast<uint32_t*>(surface->pixels), surface->w, surface->h,
                      surface->pitch / 4, where, SDL_MapRGB(surface->format, 0xFF, 0xFF, 0xFF),
                      SDL_MapRGB(surface->format, 0xFF, 0xFF, 0x55));
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
}

// A message appearing or expiring does not count as a change here: over a still screen it is drawn
// or removed only when the caller passes `force`.
bool WindowPicture::draw(bool force) {
    if (hidden_) return false;
    const ScreenUpdate& update = screen_.look(pc_screen(), force);
    if (update.empty()) return false;
    if (stats_ != nullptr) stats_->frame_shown();

    // Fetched anew for each frame, because SDL invalidates the window surface when the window is
    // resized.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return false;
    const bool direct = surface->format->BytesPerPixel == 4;
    const bool all_changed = update.whole || !direct;

    // The 320 x 200 picture in the window surface's own pixel format.
    SDL_PixelFormat* format = direct ? surface->format : xrgb_format();
    const std::array<Rgb, 4> light = screen_.light();
    std::array<uint32_t, 4> mapped;
    for (int v = 0; v < 4; ++v) mapped[v] = SDL_MapRGB(format, light[v].r, light[v].g, light[v].b);
    // After the first frame this changes nothing and keeps the old pixels, which partial updates
    // rely on: the scaler reads from the whole picture, not just from the areas that changed.
    picture_.resize(SCREEN_WIDTH * SCREEN_HEIGHT);
    screen_.map_update(mapped, picture_.data());
    uint32_t black = SDL_MapRGB(format, 0, 0, 0);
    Rect where = scaler_.place(surface->w, surface->h, scale_);
    say_if_integer_falls_back(surface->w, surface->h);
    // The display sits over the picture: while it shows (or has just gone), the whole picture is
    // drawn again under it.
    const Osd::Clock::time_point now = Osd::Clock::now();
    // One `now` serves both tests and the drawing, so a message cannot expire between the decision
    // to redraw everything and the drawing itself.
    const bool with_osd = osd_.showing(now) || osd_.due(now);
    const uint32_t ink = SDL_MapRGB(format, 0xFF, 0xFF, 0xFF);

    // The temporary surface starts without the previous frame, so the picture is scaled whole each
    // time. The window surface is not locked on this path, as SDL cannot blit to a locked one.
    if (!direct) {
        // An unusual display depth: scale into 32 bits, and let SDL convert.
        SDL_Surface* wide =
            SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
        if (wide == nullptr) return false;
        scaler_.draw(picture_.data(), SCREEN_WIDTH, SCREEN_HEIGHT,
                     static_cast<uint32_t*>(wide->pixels), wide->w, wide->h, wide->pitch / 4, where,
                     black);
        if (with_osd)
            osd_.draw(static_cast<uint32_t*>(wide->pixels), wide->w, wide->h, wide->pitch / 4,
                      where, ink, black, now);
        SDL_BlitSurface(wide, nullptr, surface, nullptr);
        SDL_FreeSurface(wide);
        SDL_UpdateWindowSurface(window_);
        return true;
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    auto* pixels = static_cast<uint32_t*>(surface->pixels);
    rects_.clear();
    const bool all = all_changed || with_osd;
    if (all) {
        scaler_.draw(picture_.data(), SCREEN_WIDTH, SCREEN_HEIGHT, pixels, surface->w, surface->h,
                     surface->pitch / 4, where, black);
    } else {
        for (const PixelRect& area : update.areas) {
            const Rect changed{area.x, area.y, area.width, area.height};
            // The result is in window pixels, the unit SDL needs for its update rectangles. An
            // area that covers no window pixels adds no rectangle.
            Rect r = scaler_.draw_part(picture_.data(), SCREEN_WIDTH, SCREEN_HEIGHT, pixels,
                                       surface->w, surface->h, surface->pitch / 4, where, changed);
            if (r.width > 0 && r.height > 0) rects_.push_back({r.x, r.y, r.width, r.height});
        }
    }
    if (with_osd)
        osd_.draw(pixels, surface->w, surface->h, surface->pitch / 4, where, ink, black, now);
    // Unlocking comes before the update, since SDL needs the surface unlocked to show it.
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (all) {
        SDL_UpdateWindowSurface(window_);
    } else if (!rects_.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    }
    return true;
}

// Changes go unexamined while the window is hidden, so the watcher's idea of what is new cannot be
// relied on for the first frame back. That is why the draw here is forced.
bool WindowPicture::shown_or_hidden(Uint8 what) {
    switch (what) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            hidden_ = true;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            hidden_ = false;
            draw(true);
            return true;
        default:
            return false;
    }
}

void WindowPicture::toggle_fullscreen() {
    SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    draw(true);
}

// SDL's desktop full-screen value includes the plain full-screen bit, so a nonzero result means
// either kind.
bool WindowPicture::fullscreen() const {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// Repeats draw's placement from the window's size, so it can be asked between frames without
// touching the surface.
Rect WindowPicture::shown() const {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return scaler_.place(width, height, scale_);
}

Scaling WindowPicture::scaling_in_force() const {
    const Size now = size();
    return scaler_.in_force(now.width, now.height);
}

Size WindowPicture::size() const {
    int width = 0, height = 0;
    if (window_ != nullptr) SDL_GetWindowSize(window_, &width, &height);
    return {width, height};
}

// Made on first need and kept for later frames. It matches the temporary surface's format in draw,
// so colours mapped with it can be written there directly.
SDL_PixelFormat* WindowPicture::xrgb_format() {
    if (xrgb_ == nullptr) xrgb_ = SDL_AllocFormat(SDL_PIXELFORMAT_XRGB8888);
    return xrgb_;
}

}  // namespace host
