#include "host/window/window_picture.hpp"

#include <array>

#include "host/run/report.hpp"

namespace host {

WindowPicture::~WindowPicture() {
    if (xrgb_ != nullptr) SDL_FreeFormat(xrgb_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool WindowPicture::open(std::string& error) {
    scaler_.mode = options_.scaling;
    const Size size = fitting_size();
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("formation", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.width, size.height, flags);
    if (window_ == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    return true;
}

void WindowPicture::set_title(const std::string& title) {
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title.c_str());
}

Size WindowPicture::fitting_size() {
    scale_ = options_.scale;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        return window_size_for_scale(scale_);
    const WindowFit fit = fit_window(options_.scale, usable.w, usable.h);
    if (fit.scale != options_.scale || (options_.scale == 0 && fit.size.width != 960)) {
        const Size wanted = window_size_for_scale(options_.scale);
        std::string what = options_.scale > 0 ? "--scale " + std::to_string(options_.scale) + " (" +
                                                    std::to_string(wanted.width) + " x " +
                                                    std::to_string(wanted.height) + ")"
                                              : "the window (960 x 720)";
        report(what + " does not fit the display's " + std::to_string(usable.w) + " x " +
               std::to_string(usable.h) + ": opening " + std::to_string(fit.size.width) + " x " +
               std::to_string(fit.size.height) +
               (fit.scale > 0 ? " (scale " + std::to_string(fit.scale) + ")" : ""));
    }
    scale_ = fit.scale;
    return fit.size;
}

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

bool WindowPicture::draw(bool force) {
    if (hidden_) return false;
    const ScreenUpdate& update = screen_.look(pc_screen(), force);
    if (update.empty()) return false;
    if (stats_ != nullptr) stats_->frame_shown();

    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return false;
    const bool direct = surface->format->BytesPerPixel == 4;
    const bool all = update.whole || !direct;

    // The 320 x 200 picture in the window surface's own pixel format.
    SDL_PixelFormat* format = direct ? surface->format : xrgb_format();
    const std::array<Rgb, 4> light = screen_.light();
    std::array<uint32_t, 4> mapped;
    for (int v = 0; v < 4; ++v) mapped[v] = SDL_MapRGB(format, light[v].r, light[v].g, light[v].b);
    picture_.resize(SCREEN_WIDTH * SCREEN_HEIGHT);
    screen_.map_update(mapped, picture_.data());
    uint32_t black = SDL_MapRGB(format, 0, 0, 0);
    Rect where = scaler_.place(surface->w, surface->h, scale_);

    if (!direct) {
        // An unusual display depth: scale into 32 bits, and let SDL convert.
        SDL_Surface* wide =
            SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
        if (wide == nullptr) return false;
        scaler_.draw(picture_.data(), SCREEN_WIDTH, SCREEN_HEIGHT,
                     static_cast<uint32_t*>(wide->pixels), wide->w, wide->h, wide->pitch / 4, where,
                     black);
        SDL_BlitSurface(wide, nullptr, surface, nullptr);
        SDL_FreeSurface(wide);
        SDL_UpdateWindowSurface(window_);
        return true;
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    auto* pixels = static_cast<uint32_t*>(surface->pixels);
    rects_.clear();
    if (all) {
        scaler_.draw(picture_.data(), SCREEN_WIDTH, SCREEN_HEIGHT, pixels, surface->w, surface->h,
                     surface->pitch / 4, where, black);
    } else {
        for (const PixelRect& area : update.areas) {
            const Rect changed{area.x, area.y, area.width, area.height};
            Rect r = scaler_.draw_part(picture_.data(), SCREEN_WIDTH, SCREEN_HEIGHT, pixels,
                                       surface->w, surface->h, surface->pitch / 4, where, changed);
            if (r.width > 0 && r.height > 0) rects_.push_back({r.x, r.y, r.width, r.height});
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (all) {
        SDL_UpdateWindowSurface(window_);
    } else if (!rects_.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    }
    return true;
}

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

bool WindowPicture::fullscreen() const {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

Rect WindowPicture::shown() const {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return scaler_.place(width, height, scale_);
}

SDL_PixelFormat* WindowPicture::xrgb_format() {
    if (xrgb_ == nullptr) xrgb_ = SDL_AllocFormat(SDL_PIXELFORMAT_XRGB8888);
    return xrgb_;
}

}  // namespace host
