#pragma once
// The window itself and the picture in it: opened at a size that fits the display, full screen
// or not, the PC's screen drawn into it (only what changed), and the keys view drawn over it.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/options.hpp"
#include "host/picture/scaler.hpp"
#include "host/picture/screen_watcher.hpp"
#include "host/picture/sharp_scaler.hpp"
#include "host/window/keys_overlay.hpp"
#include "host/window/run_stats.hpp"

namespace host {

class WindowPicture {
  public:
    WindowPicture(const Options& options, RunStats* stats) : options_(options), stats_(stats) {}
    ~WindowPicture();
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;

    bool open(std::string& error);  // false, with `error` set, when no window opens
    void set_title(const std::string& title);

    // Draws the screen into the window when it changed (or everything, when `force`d); whether
    // it drew. Only the parts that changed are scaled and sent to the display: a pass of play
    // changes a few dozen of the 200 scan lines.
    bool draw(bool force);
    // The keys over the picture, on the window surface as it stands.
    void draw_keys(const std::vector<KeyLine>& lines);

    // Minimised or hidden: nobody sees the frames, so the game goes on in step, drawing nothing;
    // shown, exposed or resized: the whole picture again. Whether `what` was one of those.
    bool shown_or_hidden(Uint8 what);
    bool hidden() const { return hidden_; }

    void toggle_fullscreen();
    bool fullscreen() const;
    Rect shown() const;  // where the picture stands in the window now

  private:
    // The window's size: the one asked for, or the largest that fits the display's usable
    // area (said once when a --scale did not fit).
    Size fitting_size();
    SDL_PixelFormat* xrgb_format();

    const Options& options_;
    RunStats* stats_;
    SDL_Window* window_ = nullptr;
    bool hidden_ = false;  // minimised or hidden: no frames drawn
    SDL_PixelFormat* xrgb_ = nullptr;
    PictureScaler scaler_;
    int scale_ = 0;  // the --scale in force: the largest that fits the display
    ScreenWatcher screen_;
    std::vector<uint32_t> picture_;
    std::vector<SDL_Rect> rects_;
};

}  // namespace host
