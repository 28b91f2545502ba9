#pragma once
// The 11 skins: Qt style sheets over the Fusion style, with their names and colours from the resource
// collection (skins.tsv, palette.tsv). Skin 1 is Fusion's own look.
#include <QColor>
#include <QString>
#include <optional>

namespace gui {

inline constexpr int kSkinCount = 11;

struct TSkinInfo {
  QString Name;
  QString Description;
};
// The chooser's entry of a skin; "皮肤 N" when the skin list is missing.
TSkinInfo SkinInfo(int AIndex);

// The style sheet of a skin, empty when the sheet is missing.
QString SkinStyleSheet(int AIndex);
// A colour of a skin by its role in palette.tsv ("muted", "link", ...), for what a sheet cannot set.
std::optional<QColor> SkinColour(int AIndex, const QString& ARole);
// Restyles the whole application (every window, open or not) with a skin.
void ApplySkin(int AIndex);
// The skin applied last (-1 before the first).
int AppliedSkin();

}  // namespace gui
