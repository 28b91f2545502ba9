#pragma once
// The 11 skins: Qt style sheets over the Fusion style. Skin 1 is Fusion's own look.
#include <QString>

namespace gui {

inline constexpr int kSkinCount = 11;

struct TSkinInfo {
  const char* Name;
  const char* Description;
};
const TSkinInfo& SkinInfo(int AIndex);

// The style sheet of a skin, empty for the built-in look or when the sheet is missing.
QString SkinStyleSheet(int AIndex);
// Restyles the whole application (every window, open or not) with a skin.
void ApplySkin(int AIndex);
// The skin applied last (-1 before the first).
int AppliedSkin();

}  // namespace gui
