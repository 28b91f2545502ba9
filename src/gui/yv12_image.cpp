#include "gui/yv12_image.h"

#include <algorithm>
#include <vector>

namespace gui {
namespace {

// Up to this many samples per axis are averaged for one shown pixel: enough to keep a downscaled test
// pattern or subtitle free of sparkle, few enough to stay cheap at 1080p.
constexpr int kMaxTaps = 4;

inline uint8_t Clamp8(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// For each shown position along one axis: the source samples averaged for it.
struct TAxisTaps {
  int count = 1;            // taps per position
  std::vector<int> luma;    // count entries per position
  std::vector<int> chroma;  // one entry per position (chroma is smooth already)
};

TAxisTaps MakeTaps(int sourceSize, int targetSize, int firstShown, int shownCount) {
  TAxisTaps taps;
  const double step = static_cast<double>(sourceSize) / targetSize;
  taps.count = std::clamp(static_cast<int>(step), 1, kMaxTaps);
  taps.luma.resize(static_cast<size_t>(shownCount) * taps.count);
  taps.chroma.resize(static_cast<size_t>(shownCount));
  const int chromaSize = (sourceSize + 1) / 2;
  for (int i = 0; i < shownCount; ++i) {
    const double start = (firstShown + i) * step;
    for (int t = 0; t < taps.count; ++t) {
      const int s = static_cast<int>(start + (t + 0.5) * step / taps.count);
      taps.luma[static_cast<size_t>(i) * taps.count + t] = std::min(s, sourceSize - 1);
    }
    const int centre = static_cast<int>(start + step / 2);
    taps.chroma[static_cast<size_t>(i)] = std::min(centre / 2, chromaSize - 1);
  }
  return taps;
}

}  // namespace

uint32_t YuvToRgb(int y, int u, int v) {
  const int c = 298 * (y - 16) + 128;
  const int d = u - 128, e = v - 128;
  const uint8_t r = Clamp8((c + 409 * e) >> 8);
  const uint8_t g = Clamp8((c - 100 * d - 208 * e) >> 8);
  const uint8_t b = Clamp8((c + 516 * d) >> 8);
  return 0xff000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

void DrawYV12(const TYV12View& picture, QImage& image, const QRect& target) {
  if (picture.Width <= 0 || picture.Height <= 0 || target.isEmpty() || image.isNull()) return;
  const QRect shown = target.intersected(image.rect());
  if (shown.isEmpty()) return;
  const TAxisTaps xs = MakeTaps(picture.Width, target.width(), shown.x() - target.x(), shown.width());
  const TAxisTaps ys = MakeTaps(picture.Height, target.height(), shown.y() - target.y(), shown.height());
  const int taps = xs.count * ys.count;
  const uint8_t* lumaRows[kMaxTaps];
  for (int row = 0; row < shown.height(); ++row) {
    for (int t = 0; t < ys.count; ++t)
      lumaRows[t] =
          picture.Planes[0] +
          static_cast<ptrdiff_t>(ys.luma[static_cast<size_t>(row) * ys.count + t]) * picture.Pitches[0];
    const int chromaRow = ys.chroma[static_cast<size_t>(row)];
    const uint8_t* vRow = picture.Planes[1] + static_cast<ptrdiff_t>(chromaRow) * picture.Pitches[1];
    const uint8_t* uRow = picture.Planes[2] + static_cast<ptrdiff_t>(chromaRow) * picture.Pitches[2];
    auto* out = reinterpret_cast<uint32_t*>(image.scanLine(shown.y() + row)) + shown.x();
    if (taps == 1 && target.width() == picture.Width) {
      // Shown at its own width: straight along the row, two pixels per chroma sample.
      const uint8_t* luma = lumaRows[0] + (shown.x() - target.x());
      const int first = shown.x() - target.x();
      for (int col = 0; col < shown.width(); ++col) {
        const int chromaColumn = (first + col) >> 1;
        out[col] = YuvToRgb(luma[col], uRow[chromaColumn], vRow[chromaColumn]);
      }
      continue;
    }
    if (taps == 1) {
      // Not shrunk: one sample per pixel, the common case of a full-size or enlarged picture.
      const uint8_t* luma = lumaRows[0];
      for (int col = 0; col < shown.width(); ++col) {
        const int chromaColumn = xs.chroma[static_cast<size_t>(col)];
        out[col] = YuvToRgb(luma[xs.luma[static_cast<size_t>(col)]], uRow[chromaColumn], vRow[chromaColumn]);
      }
      continue;
    }
    for (int col = 0; col < shown.width(); ++col) {
      const int* lumaColumns = &xs.luma[static_cast<size_t>(col) * xs.count];
      int sum = 0;
      for (int ty = 0; ty < ys.count; ++ty)
        for (int tx = 0; tx < xs.count; ++tx) sum += lumaRows[ty][lumaColumns[tx]];
      const int chromaColumn = xs.chroma[static_cast<size_t>(col)];
      out[col] = YuvToRgb((sum + taps / 2) / taps, uRow[chromaColumn], vRow[chromaColumn]);
    }
  }
}

}  // namespace gui
