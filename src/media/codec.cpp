/*
 * Runs codec opening, codec freeing and stream probing under CodecLock, so only one thread does
 * them at a time. After a successful open, any dictionary entries left over are logged as unused
 * options, outside the lock.
 */
#include "media/codec.h"

#include <mutex>

#include "media/av.h"
#include "media/ff_logger.h"
#include "media/ffmpeg_loader.h"

namespace media {

int OpenCodec(AVCodecContext* ACtx, const AVCodec* ACodec, AVDictionary** AOptions, const void* ASender) {
  int opened;
  {
    std::lock_guard lock(CodecLock());
    // avcodec_open2 takes the options it accepts out of *AOptions, so the entries that remain are
    // the ones it rejected.
    opened = av::avcodec_open2(ACtx, ACodec, AOptions);
  }
  // Outside the lock: the log handler may run on the main thread, which may be waiting for it.
  if (opened >= 0 && AOptions) WarnUnusedOptions(*AOptions, ACodec ? ACodec->name : "codec", ASender);
  return opened;
}

void CloseCodec(AVCodecContext** ACtx) {
  // A null pointer, or one that is already null, returns without taking the lock.
  if (!ACtx || !*ACtx) return;
  std::lock_guard lock(CodecLock());
  av::avcodec_free_context(ACtx);
}

int FindStreamInfo(AVFormatContext* ACtx) {
  std::lock_guard lock(CodecLock());
  return av::avformat_find_stream_info(ACtx, nullptr);
}

void WarnUnusedOptions(const AVDictionary* AOptions, const char* AWhat, const void* ASender) {
  const AVDictionaryEntry* e = nullptr;
  // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry. Passing the previous entry walks
  // the dictionary until null comes back.
  while ((e = av::av_dict_get(AOptions, "", e, AV_DICT_IGNORE_SUFFIX)))
    FFLogger().Log(ASender, TLogLevel::llWarning, "Option '%s' not used by %s", e->key, AWhat);
}

}  // namespace media
