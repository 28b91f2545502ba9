#pragma once
// The estimate lives with the run controller now; this name stays until the window includes it there.
#include "app/run/run_estimate.h"
