#pragma once
// Makes Qt's event loop serve the main-thread dispatcher: calls that workers hand to the UI thread run
// as soon as the loop is free, also inside modal dialogs and menus (their nested loops serve them too).
namespace gui {

// Binds the calling thread (the one that made the QApplication) as the main thread and installs the
// wake-up. Call once, after the QApplication exists.
void ServeMainThreadFromQt();

}  // namespace gui
