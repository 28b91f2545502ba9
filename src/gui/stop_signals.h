#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a service manager, Ctrl-C in the terminal that started the
// program) close the window as its close button does: a run is stopped, finished files are kept and
// the job list's journal is left consistent; then the program ends.
class QWidget;

namespace gui {

// The window's property set before a signal closes it: no question, the run stops at once.
inline constexpr char kClosedBySignal[] = "closedBySignal";

// Installs the handlers; AWindow is closed on the first of those signals. Call once, after the window
// exists and before the event loop runs.
void CloseOnStopSignals(QWidget* AWindow);

}  // namespace gui
