#pragma once
// SIGINT, SIGTERM and SIGHUP end a command the way the stop button ends a run: the command notices the
// request, finishes its outputs off as valid files and exits with 128 + the signal (130, 143, 129).
#include "base/wakeup.h"

namespace cli {

// Catches the three signals. A second one of them ends the program at once, unless an output is being
// finished off (base/final_step.h): then the command ends as soon as that is done, with its summary.
void InstallStopSignals();
// Puts the default handling back.
void RemoveStopSignals();
// The signal that asked for a stop, 0 while none did. Safe on any thread.
int StopSignal();
// Notified after each stop signal (from a thread of its own, as a signal handler cannot); the signal
// also wakes a wait of the main thread (it queues an empty call).
base::TWakeup& StopSignalWakeup();
// 128 + StopSignal(): the exit status of a stopped command.
int StoppedExitStatus();

}  // namespace cli
