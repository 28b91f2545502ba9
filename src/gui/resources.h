#pragma once
// Pictures and style sheets from the program's resource collection. Every lookup tolerates a missing
// resource: the control then shows its caption without a picture, and a skin falls back to the built-in
// look.
#include <QIcon>
#include <QString>

namespace gui {

// Registers the resource collection once (a static library's resources are not registered on their own).
void InitResources();

// ":/icons/<AName>.svg", with "<AName>-disabled.svg" as the disabled picture where there is one. A null
// icon when the picture is missing.
QIcon LoadIcon(const QString& AName);
// The category chooser's pictures by the catalogue's icon number, the preset chooser's by 0 or 1.
QIcon CategoryIcon(int AIcon);
QIcon PresetIcon(int AIcon);
// The application's own icon.
QIcon AppIcon();

}  // namespace gui
