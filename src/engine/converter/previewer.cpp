/*
 * Keeps the process-wide default previewer factory behind one lock and formats preview captions
 * from microseconds.
 */
#include "engine/converter/previewer.h"

#include <cstdlib>
#include <mutex>

#include "base/text.h"

namespace engine {

namespace {

std::mutex& FactoryLock() {
  static std::mutex lock;
  return lock;
}

TPreviewerFactory& DefaultFactory() {
  static TPreviewerFactory factory;  // FactoryLock
  return factory;
}

}  // namespace

void SetDefaultPreviewerFactory(TPreviewerFactory AFactory) {
  std::lock_guard lock(FactoryLock());
  DefaultFactory() = std::move(AFactory);
}

TPreviewerFactory DefaultPreviewerFactory() {
  std::lock_guard lock(FactoryLock());
  // Returns a copy, so the caller uses the factory after the lock is released.
  return DefaultFactory();
}

std::string PreviewCaption(int64_t APTS) {
  if (APTS == kNoTime) return "N/A";
  // The sign is taken off first so every part stays non-negative: APTS -3723456789 gives ms
  // 3723456 and "-01:02:03.456".
  const int64_t ms = std::llabs(APTS) / 1000;
  return base::Format("%s%.2d:%.2d:%.2d.%.3d", APTS < 0 ? "-" : "", static_cast<int>(ms / 3600000),
                      static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                      static_cast<int>(ms % 1000));
}

}  // namespace engine
