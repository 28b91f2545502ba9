/* Hook libraries with parts missing, for the "vhook" failure cases. Built twice: with
   STUB_WITHOUT_PROCESS (Configure and Release only) and with STUB_PROCESS_ONLY. */
#include "vornel/frame_hook.h"

#ifdef STUB_WITHOUT_PROCESS
int Configure(void** ctxp, int argc, char* argv[]) {
  (void)argc, (void)argv;
  *ctxp = 0;
  return 0;
}
void Release(void* ctx) { (void)ctx; }
#endif

#ifdef STUB_PROCESS_ONLY
void Process(void* ctx, Picture* pict, int pix_fmt, int width, int height, int64_t pts) {
  (void)ctx, (void)pict, (void)pix_fmt, (void)width, (void)height, (void)pts;
}
#endif
