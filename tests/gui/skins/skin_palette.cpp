/*
 * Splits the compiled-in skins.tsv and palette.tsv into tab-separated rows, skipping blank and '#'
 * lines, and turns them into chooser entries and the colour roles of one skin. SkinColour re-reads
 * and re-resolves palette.tsv on every call.
 */
#include "gui/skins/skin_palette.h"

#include "gui/skins/qt_app.h"

namespace skins_test {
namespace {

QVector<QStringList> Rows(const QString& path) {
  QVector<QStringList> rows;
  for (const QString& line : ResourceText(path).split('\n')) {
    if (!line.trimmed().isEmpty() && !line.startsWith('#')) rows.push_back(line.split('\t'));
  }
  return rows;
}

}  // namespace

QVector<SkinEntry> SkinEntries() {
  QVector<SkinEntry> entries;
  for (const QStringList& cells : Rows(":/skins/skins.tsv")) {
    // Rows with fewer than four cells are dropped, and the third cell is not used.
    if (cells.size() >= 4) entries.push_back({cells[0].toInt(), cells[1], cells[3]});
  }
  return entries;
}

QHash<QString, QString> SkinValues(int skin) {
  QHash<QString, QString> raw;
  for (const QStringList& cells : Rows(":/skins/palette.tsv")) {
    // Column 0 is the role name, so skin 2 reads cells[3]; rows too short for that skin are left
    // out.
    if (cells.size() > skin + 1) raw.insert(cells[0], cells[skin + 1]);
  }
  QHash<QString, QString> resolved;
  for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
    QString value = it.value();
    // "=role" is replaced by that role's raw value, up to 8 times. For example, a = "=b" and b =
    // "#ffffff" resolves a to "#ffffff". A missing role gives an empty string, and a loop stops
    // with an "=" value still in place.
    for (int hops = 0; value.startsWith('=') && hops < 8; ++hops) value = raw.value(value.mid(1));
    resolved.insert(it.key(), value);
  }
  return resolved;
}

QColor SkinColour(int skin, const QString& role) { return QColor(SkinValues(skin).value(role)); }

}  // namespace skins_test
