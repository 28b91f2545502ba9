/*
 * Vornel frame hooks: shared libraries that see (and may change) every decoded video picture of a
 * conversion before it is encoded. A conversion loads one with the engine option
 *
 *     vhook=/path/to/libmyhook.so ARG1 ARG2 ...     (or, when an argument holds spaces, "LIB|ARG1|ARG2")
 *
 * Several "vhook" options chain several hooks; they run in the order given. A library is loaded once per
 * process and stays loaded; each "vhook" option gets its own context through Configure.
 *
 * A hook library exports, with C linkage:
 *   Configure  optional; called once per "vhook" option. argv[0] is the library name as given, argv[1..]
 *              the arguments. Store your context in *ctxp. A non-zero result fails the option (the task
 *              then cannot be set up). Without Configure the option may not carry arguments.
 *   Process    required; called for every decoded video picture, on the conversion's worker thread, with
 *              the picture in the decoder's pixel format (an AVPixelFormat number of the FFmpeg 5.1
 *              libraries, e.g. 0 = yuv420p), its size and its input time in microseconds. Change the
 *              pixels in place; never keep the plane pointers after returning. Calls for one context never
 *              overlap, but two conversions may call Process of the same library at once.
 *   Release    optional; called once when the conversion's engine is cleaned up, with the context.
 */
#ifndef VORNEL_FRAME_HOOK_H
#define VORNEL_FRAME_HOOK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Planes and line sizes (bytes per row, may be padded) of one picture, as the libraries lay them out. */
typedef struct {
  uint8_t *data[4];
  int linesize[4];
} Picture;

typedef int(FrameHookConfigure)(void **ctxp, int argc, char *argv[]);
typedef void(FrameHookProcess)(void *ctx, Picture *pict, int pix_fmt, int width, int height, int64_t pts);
typedef void(FrameHookRelease)(void *ctx);

typedef FrameHookConfigure *FrameHookConfigureFn;
typedef FrameHookProcess *FrameHookProcessFn;
typedef FrameHookRelease *FrameHookReleaseFn;

/* What a hook library defines (declared here so that a mistyped signature fails to compile). */
#ifndef VORNEL_FRAME_HOOK_NO_PROTOTYPES
extern FrameHookConfigure Configure;
extern FrameHookProcess Process;
extern FrameHookRelease Release;
#endif

#ifdef __cplusplus
}
#endif

#endif /* VORNEL_FRAME_HOOK_H */
