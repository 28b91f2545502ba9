#pragma once
// The one place that opens and closes codecs. Both happen under CodecLock (ffmpeg_loader.h), and every
// option a codec or muxer did not take is reported as a warning through the log bridge, so a mistyped
// preset option is never silent.
struct AVCodec;
struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;

namespace media {

// avcodec_open2 under CodecLock; AOptions may be null. After a successful open, whatever AOptions still
// holds was not taken by the codec and is reported (ASender is the log line's sender). Returns the
// libraries' result: negative is an error code.
int OpenCodec(AVCodecContext* ACtx, const AVCodec* ACodec, AVDictionary** AOptions, const void* ASender);
// Closes and frees a codec context (opened or not) under CodecLock; *ACtx becomes null. What a
// CodecContextPtr does when it lets go.
void CloseCodec(AVCodecContext** ACtx);
// avformat_find_stream_info under CodecLock: it opens and closes decoders to read the streams.
int FindStreamInfo(AVFormatContext* ACtx);
// "Option '<name>' not used by <AWhat>" at warning level for every entry of AOptions.
void WarnUnusedOptions(const AVDictionary* AOptions, const char* AWhat, const void* ASender);

}  // namespace media
