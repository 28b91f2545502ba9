// The pictures as the program loads them: each compiled-in SVG is valid and draws something; every icon the
// catalogue names exists; every command picture has its disabled variant.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "catalogue/catalogue.h"
#include "gui/skins/qt_app.h"

namespace skins_test {
namespace {

QStringList SvgResources(const QString& folder) {
  QStringList paths;
  for (QDirIterator it(folder, {"*.svg"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    paths << it.next();
  }
  paths.sort();
  return paths;
}

// How many pixels of a size x size rendering are not transparent.
int PaintedPixels(const QString& path, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  QSvgRenderer(path).render(&painter);
  painter.end();
  int painted = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) painted += qAlpha(image.pixel(x, y)) > 0;
  }
  return painted;
}

// VORNEL_SKIN_SHOTS=<folder> keeps a sheet of every picture at 48 px on a light and a dark ground.
void KeepContactSheet(const QStringList& paths) {
  const QString folder = qEnvironmentVariable("VORNEL_SKIN_SHOTS");
  if (folder.isEmpty() || !QDir().mkpath(folder)) return;
  constexpr int kCell = 56, kColumns = 12;
  const int rows = (paths.size() + kColumns - 1) / kColumns;
  QImage sheet(kColumns * kCell * 2, rows * kCell, QImage::Format_RGB32);
  QPainter painter(&sheet);
  painter.fillRect(0, 0, kColumns * kCell, sheet.height(), QColor("#F3F4F6"));
  painter.fillRect(kColumns * kCell, 0, kColumns * kCell, sheet.height(), QColor("#2B2D31"));
  for (int i = 0; i < paths.size(); ++i) {
    for (int half = 0; half < 2; ++half) {
      const QRect cell(half * kColumns * kCell + (i % kColumns) * kCell + 4, (i / kColumns) * kCell + 4, 48,
                       48);
      QSvgRenderer renderer(paths[i]);
      QSize size = renderer.defaultSize().scaled(48, 48, Qt::KeepAspectRatio);
      renderer.render(&painter, QRectF(cell.topLeft(), size));
    }
  }
  painter.end();
  sheet.save(folder + "/icons.png");
}

TEST(Icons, EveryCompiledInPictureIsValidAndDrawsSomething) {
  const QStringList paths = SvgResources(":/icons") + SvgResources(":/skins/glyphs");
  ASSERT_GT(paths.size(), 50);
  KeepContactSheet(paths);
  for (const QString& path : paths) {
    SCOPED_TRACE(path.toStdString());
    ASSERT_TRUE(QSvgRenderer(path).isValid());
    // A picture on the 24 grid covers a fair part of it; an empty or clipped one would not.
    EXPECT_GT(PaintedPixels(path, 48), 48 * 48 / 20);
  }
  const QStringList warnings = TakeQtWarnings();
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(Icons, EveryCategoryAndPresetIconOfTheCatalogueExists) {
  for (const catalogue::TCategory& category : catalogue::Categories()) {
    const QString path = QString(":/icons/categories/%1.svg").arg(category.Icon);
    EXPECT_TRUE(QFile::exists(path)) << category.Caption << " " << path.toStdString();
  }
  for (const catalogue::TPreset& preset : catalogue::Presets()) {
    const QString path = QString(":/icons/presets/%1.svg").arg(preset.Icon);
    EXPECT_TRUE(QFile::exists(path)) << preset.Key << " " << path.toStdString();
  }
}

TEST(Icons, CommandPicturesHaveADisabledVariantThatIsFainter) {
  for (const char* folder : {":/icons/toolbar", ":/icons/list", ":/icons/player"}) {
    for (const QString& path : SvgResources(folder)) {
      if (path.endsWith("-disabled.svg")) continue;
      SCOPED_TRACE(path.toStdString());
      QString disabled = path;
      disabled.replace(".svg", "-disabled.svg");
      ASSERT_TRUE(QFile::exists(disabled));
      // The disabled picture covers the same shapes with far less ink.
      const QImage normal = QIcon(path).pixmap(32).toImage();
      const QImage faint = QIcon(disabled).pixmap(32).toImage();
      long normalAlpha = 0, faintAlpha = 0;
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
          normalAlpha += qAlpha(normal.pixel(x, y));
          faintAlpha += qAlpha(faint.pixel(x, y));
        }
      }
      EXPECT_GT(faintAlpha, 0);
      EXPECT_LT(faintAlpha, normalAlpha * 6 / 10);
    }
  }
}

}  // namespace
}  // namespace skins_test
