#include "gui/resources.h"

#include <QFile>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitVornelResources() {
#ifdef VORNEL_HAS_RESOURCES
  Q_INIT_RESOURCE(vornel);
#endif
}

namespace gui {

void InitResources() {
  static const bool done = (InitVornelResources(), true);
  (void)done;
}

QIcon LoadIcon(const QString& AName) {
  InitResources();
  const QString normal = QStringLiteral(":/icons/%1.svg").arg(AName);
  if (!QFile::exists(normal)) return {};
  QIcon icon(normal);
  const QString disabled = QStringLiteral(":/icons/%1-disabled.svg").arg(AName);
  // Drawn for the purpose; without it Qt greys the normal picture itself.
  if (QFile::exists(disabled)) icon.addFile(disabled, QSize(), QIcon::Disabled);
  return icon;
}

QIcon CategoryIcon(int AIcon) {
  return AIcon < 0 ? QIcon() : LoadIcon(QStringLiteral("categories/%1").arg(AIcon));
}

QIcon PresetIcon(int AIcon) {
  return AIcon < 0 ? QIcon() : LoadIcon(QStringLiteral("presets/%1").arg(AIcon));
}

QIcon AppIcon() { return QIcon::fromTheme(QStringLiteral("vornel"), LoadIcon(QStringLiteral("vornel"))); }

}  // namespace gui
