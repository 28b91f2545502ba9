#include "gui/file_filter.h"

#include "gui/qt_text.h"

namespace gui {

QStringList QtNameFilters(const std::string& AFilter) {
  const QStringList parts = ToQ(AFilter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      QString p = pattern.trimmed();
      if (p.isEmpty()) continue;
      // "*.*" means every file, also one without a dot in its name; for Qt that is "*".
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
      // Both letter cases: the patterns are written in either, and a desktop's dialog may match exactly.
      for (const QString& variant : {p, p.toLower(), p.toUpper()})
        if (!patterns.contains(variant)) patterns.append(variant);
    }
    if (description.isEmpty() && patterns.isEmpty()) continue;
    filters.append(QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' '))));
  }
  return filters;
}

QStringList FilterPatterns(const QString& AEntry) {
  const qsizetype open = AEntry.lastIndexOf(QLatin1Char('('));
  const qsizetype close = AEntry.lastIndexOf(QLatin1Char(')'));
  if (open < 0 || close < open) return {};
  return AEntry.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace gui
