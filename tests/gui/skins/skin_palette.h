#pragma once
// The skins' data as the program ships it: skins.tsv (chooser entries) and palette.tsv (colour roles by
// skin, "=role" repeating another role), read from the compiled-in resources.
#include <QColor>
#include <QHash>
#include <QString>
#include <QVector>

namespace skins_test {

struct SkinEntry {
  int index = -1;
  QString name;
  QString templateName;
};

QVector<SkinEntry> SkinEntries();
// The roles of one skin with references resolved: role -> "#RRGGBB" or a number as text.
QHash<QString, QString> SkinValues(int skin);
QColor SkinColour(int skin, const QString& role);

}  // namespace skins_test
