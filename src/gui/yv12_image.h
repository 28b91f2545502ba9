#pragma once
// Drawing a YV12 picture (planes Y, V, U; 4:2:0) into part of a 32-bit RGB image, scaled on the way. The
// video panel shows a 1080p picture in 200 x 124 pixels: converting only the pixels that are shown, each
// the average of a few samples of its source area, costs a fraction of converting the whole picture.
#include <cstdint>

#include <QImage>
#include <QRect>

namespace gui {

struct TYV12View {
  int Width = 0, Height = 0;
  const uint8_t* Planes[3] = {};  // Y, V, U
  int Pitches[3] = {};
};

// Draws the picture scaled into target (image pixels), clipped to the image. The image is
// Format_RGB32 (or ARGB32 with opaque output).
void DrawYV12(const TYV12View& picture, QImage& image, const QRect& target);

// One pixel of limited-range BT.601 YCbCr as 0xffRRGGBB.
uint32_t YuvToRgb(int y, int u, int v);

}  // namespace gui
