#pragma once
// The picture as a video codec takes it: BT.709 colours in studio range, the colour planes at
// half the width and height.
#include <cstdint>

#include "host/picture/scaler.hpp"
#include "host/video/video_file.hpp"

namespace host {

// Converts `area` of `picture` (0x00RRGGBB pixels, `pitch` pixels a row, `width` x `height`)
// into the same place of `out`, widened to even edges so that every colour sample it touches is
// whole again.
void rgb_to_yuv420(const uint32_t* picture, int width, int height, int pitch, Rect area,
                   const YuvPlanes& out);

}  // namespace host
