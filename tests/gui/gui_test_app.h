#pragma once
// The QApplication of a GUI test executable, made on first use on the test (main) thread. The test main
// has already selected the offscreen platform.
#include <functional>

#include <QApplication>
#include <QImage>

namespace gui::testing {

QApplication& App();

// Serves Qt's queued events and the main-thread queue until pred() holds or about timeoutMs passed.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs);

// True when the colours differ by at most tolerance in each channel.
bool NearColour(QRgb a, QRgb b, int tolerance);

}  // namespace gui::testing
