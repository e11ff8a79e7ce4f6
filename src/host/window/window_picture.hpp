#pragma once
// The window itself and the picture in it: opened at a size that fits the display with its frame,
// full screen or not, the PC's screen drawn into it (only what changed), and over it the
// on-screen display and the keys view.
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/options.hpp"
#include "host/picture/osd.hpp"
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

    // False, with `error` set, when no window opens. `left`: the size the player left the
    // window at (the state file), which wins over the default size when no scale is asked for.
    bool open(std::string& error, std::optional<Size> left);
    void set_title(const std::string& title);
    // What the display shows over the picture; a message is said on stderr by the caller.
    Osd& osd() { return osd_; }
    const Osd& osd() const { return osd_; }
    // A message for the player while the window runs: on stderr and on the screen.
    void say(const std::string& message);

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
    Rect shown() const;                // where the picture stands in the window now
    Scaling scaling_in_force() const;  // integer scaling may fall back to sharp at this size
    Size size() const;                 // the window's, now
    Size opened_size() const { return opened_size_; }

  private:
    // Integer scaling that keeps no near-4:3 shape at this size scales sharp: said once a size.
    void say_if_integer_falls_back(int width, int height);
    SDL_PixelFormat* xrgb_format();

    const Options& options_;
    RunStats* stats_;
    SDL_Window* window_ = nullptr;
    bool hidden_ = false;  // minimised or hidden: no frames drawn
    SDL_PixelFormat* xrgb_ = nullptr;
    PictureScaler scaler_;
    int scale_ = 0;  // the --scale in force: the largest that fits the display
    Size opened_size_{0, 0};
    Osd osd_;
    Size fallback_said_{0, 0};  // the size integer scaling last fell back at, said once
    ScreenWatcher screen_;
    std::vector<uint32_t> picture_;
    std::vector<SDL_Rect> rects_;
};

}  // namespace host
