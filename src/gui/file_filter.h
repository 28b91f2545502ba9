#pragma once
// The open dialogs' file-type filter, "description|patterns|description|patterns|...", as Qt's name
// filters. Qt reads the patterns from the parenthesised part at the end of each entry and separates them
// by spaces; the description stays as the user has always seen it.
#include <QStringList>
#include <string>

namespace gui {

QStringList QtNameFilters(const std::string& AFilter);

// The patterns of one Qt name filter entry ("desc (*.a *.b)" gives "*.a", "*.b").
QStringList FilterPatterns(const QString& AEntry);

}  // namespace gui
