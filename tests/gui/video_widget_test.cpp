// The video panel: overlays land converted, scaled and placed where the player asks; what is drawn shows
// only once presented; a surface of another shape is letterboxed inside the widget.
#include <gtest/gtest.h>

#include <memory>

#include <QImage>
#include <QPixmap>

#include "gui/gui_test_app.h"
#include "gui/video_widget.h"
#include "gui/yv12_image.h"

namespace gui {
namespace {

using testing::NearColour;

// An overlay whose left part (columns before split) has one colour and the rest another.
std::unique_ptr<player::TOverlay> TwoColourOverlay(int width, int height, int split, const int left[3],
                                                   const int right[3]) {
  // Plane 0 is written at full size, and planes 1 and 2 at half size rounded up, each row starting
  // at that plane's Pitch. Plane 1 takes the third component (V) and plane 2 the second (U).
  auto made = std::make_unique<player::TOverlay>(width, height);
  player::TOverlay& overlay = *made;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      overlay.Plane(0)[y * overlay.Pitch(0) + x] = x < split ? left[0] : right[0];
  // Rounding up keeps an odd last row covered: a height of 77 gives 39 chroma rows, and a width of
  // 333 gives 167 chroma columns.
  for (int y = 0; y < (height + 1) / 2; ++y)
    for (int x = 0; x < (width + 1) / 2; ++x) {
      // A chroma column covers luma columns 2x and 2x+1 and takes the colour of the left one. With
      // split 5, chroma column 2 covers luma 4 and 5 and is the left colour, although luma 5 is
      // the right colour.
      const int* yuv = 2 * x < split ? left : right;
      overlay.Plane(1)[y * overlay.Pitch(1) + x] = static_cast<uint8_t>(yuv[2]);  // V
      overlay.Plane(2)[y * overlay.Pitch(2) + x] = static_cast<uint8_t>(yuv[1]);  // U
    }
  return made;
}

// Limited-range input puts black at luma 16 and white at 235, with chroma 128 as neutral. The
// "below black" case checks that a luma under 16 still comes out black, within the tolerance of 3,
// instead of wrapping round.
TEST(VideoWidget, ConvertsLimitedRangeColours) {
  const struct {
    const char* name;
    int y, u, v;
    QRgb rgb;
  } cases[] = {
      {"black", 16, 128, 128, qRgb(0, 0, 0)},      {"white", 235, 128, 128, qRgb(255, 255, 255)},
      {"red", 81, 90, 240, qRgb(255, 0, 0)},       {"green", 145, 54, 34, qRgb(0, 255, 0)},
      {"blue", 41, 240, 110, qRgb(0, 0, 255)},     {"grey", 126, 128, 128, qRgb(128, 128, 128)},
      {"below black", 0, 128, 128, qRgb(0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // On a failure the actual converted value is printed in hex next to the colour's name.
    EXPECT_TRUE(NearColour(YuvToRgb(c.y, c.u, c.v), c.rgb, 3)) << std::hex << YuvToRgb(c.y, c.u, c.v);
  }
}

// In every case the surface is 200 x 124. The overlay's left half is white and its right half
// blue, split at width / 2. Each pixel outside the requested rectangle must stay black, and each
// pixel inside it away from the split must show its half's colour.
TEST(VideoWidget, PlacesAndScalesOverlaysWhereThePlayerAsks) {
  testing::App();
  const int white[3] = {235, 128, 128}, blue[3] = {41, 240, 110};
  const struct {
    const char* name;
    int width, height;   // the overlay
    player::TRect rect;  // where the player puts it on a 200 x 124 surface
  } cases[] = {
      {"1080p shrunk into a letterbox", 1920, 1080, {0, 6, 200, 112}},
      {"small picture enlarged", 160, 120, {17, 0, 166, 124}},
      {"odd sizes at an odd place", 333, 77, {31, 40, 101, 23}},
      {"partly outside the surface", 400, 200, {150, 100, 100, 50}},
      {"at its own size", 200, 124, {0, 0, 200, 124}},
      {"at its own size, cut off on the left", 100, 60, {-21, 10, 100, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh widget per case, so nothing drawn for an earlier case can leak into this one.
    TVideoWidget widget;
    widget.resize(200, 124);
    // The mode matches the widget size, so the presented surface can be checked pixel for pixel
    // against the rectangle.
    ASSERT_TRUE(widget.SetVideoMode(200, 124, false));
    const auto overlay = TwoColourOverlay(c.width, c.height, c.width / 2, white, blue);
    widget.DisplayOverlay(*overlay, c.rect);
    widget.Present();
    const QImage surface = widget.PresentedSurface();
    ASSERT_EQ(surface.size(), QSize(200, 124));
    for (int y = 0; y < 124; ++y)
      for (int x = 0; x < 200; ++x) {
        // The loops stop at 200 x 124, so a rectangle reaching past the surface is only checked
        // where it overlaps. For {150, 100, 100, 50} that is x 150..199 and y 100..123; for x =
        // -21 only columns 0..78 fall inside.
        const bool inside =
            x >= c.rect.x && x < c.rect.x + c.rect.w && y >= c.rect.y && y < c.rect.y + c.rect.h;
        const QRgb pixel = surface.pixel(x, y);
        if (!inside) {
          // Alpha is dropped so only the colour is compared.
          ASSERT_EQ(qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel)), qRgb(0, 0, 0)) << x << "," << y;
          continue;
        }
        // Columns next to the split may mix both halves; the others show their half's colour.
        const double sourceX = (x - c.rect.x + 0.5) * c.width / c.rect.w;
        // Skips a band one destination pixel's worth of source columns plus 2 on each side of the
        // split. For 1080p that is |sourceX - 960| < 11.6; at the overlay's own size it is within
        // 3 columns.
        if (std::abs(sourceX - c.width / 2) < 1.0 * c.width / c.rect.w + 2) continue;
        const QRgb expected = sourceX < c.width / 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 255);
        // A tolerance of 4 allows for rounding in conversion and scaling.
        ASSERT_TRUE(NearColour(pixel, expected, 4)) << x << "," << y << " " << std::hex << pixel;
      }
  }
}

// FillRect draws into a back surface that PresentedSurface only shows after Present. Present keeps
// earlier drawing, so a frame can be built up in parts.
TEST(VideoWidget, ShowsOnlyWhatWasPresented) {
  testing::App();
  TVideoWidget widget;
  widget.resize(200, 124);
  ASSERT_TRUE(widget.SetVideoMode(200, 124, false));
  widget.FillRect({10, 10, 20, 20}, 0xff0000);
  // The fill is still invisible here, because nothing has been presented yet.
  EXPECT_EQ(widget.PresentedSurface().pixel(15, 15) & 0xffffff, 0u) << "drawn but not yet presented";
  widget.Present();
  EXPECT_EQ(widget.PresentedSurface().pixel(15, 15) & 0xffffff, 0xff0000u);
  // The next frame draws a column at a time: earlier drawing stays.
  widget.FillRect({40, 0, 1, 124}, 0x00ff00);
  widget.Present();
  const QImage surface = widget.PresentedSurface();
  // The red square from the first frame is still there, so Present does not clear between frames.
  EXPECT_EQ(surface.pixel(15, 15) & 0xffffff, 0xff0000u);
  EXPECT_EQ(surface.pixel(40, 60) & 0xffffff, 0x00ff00u);
  // A fill one column wide touches only column 40; column 41 stays black.
  EXPECT_EQ(surface.pixel(41, 60) & 0xffffff, 0u);
  // A zero width is refused as a video mode.
  EXPECT_FALSE(widget.SetVideoMode(0, 124, false));
}

// The expected target is the surface scaled by the smaller of the width and height ratios and
// centred. For a 400 x 124 widget and a 200 x 124 mode the scale is min(2, 1) = 1, giving 200 x
// 124 at x = (400 - 200) / 2 = 100. For 400 x 248 the scale is 2, which fills the widget.
TEST(VideoWidget, LetterboxesASurfaceOfAnotherShape) {
  testing::App();
  const struct {
    const char* name;
    QSize widget, mode;
    QRect target;
  } cases[] = {
      {"same size", {200, 124}, {200, 124}, {0, 0, 200, 124}},
      {"wider widget: bars left and right", {400, 124}, {200, 124}, {100, 0, 200, 124}},
      {"taller widget: bars above and below", {200, 300}, {200, 100}, {0, 100, 200, 100}},
      {"bigger widget: enlarged", {400, 248}, {200, 124}, {0, 0, 400, 248}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TVideoWidget widget;
    widget.resize(c.widget);
    widget.show();  // the player reads the size of a shown panel
    ASSERT_TRUE(widget.SetVideoMode(c.mode.width(), c.mode.height(), false));
    // The client size reported is the widget's size, not the mode's.
    EXPECT_EQ(widget.ClientWidth(), c.widget.width());
    EXPECT_EQ(widget.ClientHeight(), c.widget.height());
    EXPECT_EQ(widget.SurfaceTarget(), c.target);
    widget.FillRect({0, 0, c.mode.width(), c.mode.height()}, 0xffffff);
    widget.Present();
    // grab() captures the widget as it is painted, bars included, rather than the surface alone.
    const QImage shown = widget.grab().toImage();
    ASSERT_EQ(shown.size(), c.widget);
    EXPECT_EQ(shown.pixel(c.target.center()) & 0xffffff, 0xffffffu);
    // The bars, where there are any, stay black.
    const QRgb leftEdge = shown.pixel(0, c.target.center().y()),
               topEdge = shown.pixel(c.target.center().x(), 0);
    // Where the target starts at 0 there is no bar, so the edge pixel is part of the white
    // surface.
    EXPECT_EQ(leftEdge & 0xffffff, c.target.left() > 0 ? 0u : 0xffffffu);
    EXPECT_EQ(topEdge & 0xffffff, c.target.top() > 0 ? 0u : 0xffffffu);
  }
}

}  // namespace
}  // namespace gui
