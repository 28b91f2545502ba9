#include "gui/skins.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QStyle>
#include <QStyleFactory>
#include <QTextStream>

#include "gui/resources.h"

namespace gui {

namespace {

int applied = -1;

// The rows of a tab-separated resource file, without comments and empty lines.
QList<QStringList> ReadTable(const QString& APath) {
  InitResources();
  QList<QStringList> rows;
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return rows;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    rows.append(line.split(QLatin1Char('\t')));
  }
  return rows;
}

// palette.tsv: role → one value per skin; "=role" refers to another role of the same skin.
const QHash<QString, QStringList>& Palette() {
  static const QHash<QString, QStringList> palette = [] {
    QHash<QString, QStringList> roles;
    for (const QStringList& row : ReadTable(QStringLiteral(":/skins/palette.tsv")))
      if (row.size() > kSkinCount) roles.insert(row[0], row.mid(1, kSkinCount));
    return roles;
  }();
  return palette;
}

}  // namespace

TSkinInfo SkinInfo(int AIndex) {
  static const QList<QStringList> rows = ReadTable(QStringLiteral(":/skins/skins.tsv"));
  for (const QStringList& row : rows)
    if (row.size() >= 3 && row[0].toInt() == AIndex) return {row[1], row[2]};
  return {QStringLiteral("皮肤 %1").arg(AIndex), QString()};
}

QString SkinStyleSheet(int AIndex) {
  InitResources();
  QFile sheet(QStringLiteral(":/skins/skin%1.qss").arg(AIndex));
  if (!sheet.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(sheet.readAll());
}

std::optional<QColor> SkinColour(int AIndex, const QString& ARole) {
  if (AIndex < 0 || AIndex >= kSkinCount) return std::nullopt;
  QString role = ARole;
  for (int depth = 0; depth < 4; ++depth) {
    const auto it = Palette().find(role);
    if (it == Palette().end()) return std::nullopt;
    const QString value = it->at(AIndex);
    if (!value.startsWith(QLatin1Char('='))) {
      const QColor colour = QColor::fromString(value);
      return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
    }
    role = value.mid(1);
  }
  return std::nullopt;
}

void ApplySkin(int AIndex) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr || AIndex == applied) return;
  // Every sheet is made for Fusion, so no desktop theme leaks into a sheet's unstyled corners.
  if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  applied = AIndex;  // first: the widgets restyled by the sheet read the skin's colours
  app->setStyleSheet(SkinStyleSheet(AIndex));
}

int AppliedSkin() { return applied; }

}  // namespace gui
