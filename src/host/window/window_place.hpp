#pragma once
// Where the window opens: inside the display's usable area with the window manager's frame
// counted; and the icon it shows there.
#include <SDL.h>

#include <string>

#include "host/picture/scaler.hpp"

namespace host {

// Display `display`'s usable area (a panel's strip left out); width 0 where it does not say.
Rect usable_area(int display);

// The place for a window of `scale` (0: the default size) in `usable` with `frame` around it;
// where the area is unknown, the size asked for, centred by SDL.
WindowPlace window_place(int scale, Rect usable, Frame frame);

// The window manager frames a window once it is shown. Where `window` with a usual frame would
// not fit at `first`, waits (a second at most: without a window manager no frame comes) for the
// frame's size, then fits and places the window again with it counted. The place it ends at.
WindowPlace fit_with_frame(SDL_Window* window, int scale, const WindowPlace& first);

// What to tell the player when the window is not what `scale` asked for; "" when it is.
std::string not_fitting_message(int scale, const WindowPlace& place, Rect usable);

// The desktop icons' drawing, at one size: SDL gives the window manager one, and it scales that
// to the sizes it shows.
void set_window_icon(SDL_Window* window);

}  // namespace host
