#pragma once
// A header the layer check must refuse: it reaches FFmpeg's headers through an engine-internal header.
#include "player/playback/video_state.h"
