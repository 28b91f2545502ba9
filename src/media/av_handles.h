#pragma once
// Owning handles for the media libraries' objects. TAVDeleter knows the one right way to free each kind,
// so every layer holds library objects the same way: TAVPtr<AVFrame>, CodecContextPtr, ...
// Only forward declarations here: holding a handle needs no library header.
#include <cstdint>
#include <cstdio>
#include <memory>

struct AVAudioFifo;
struct AVBSFContext;
struct AVCodecContext;
struct AVDictionary;
struct AVFilterGraph;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVTXContext;
struct SwrContext;
struct SwsContext;

namespace media {

struct TAVDeleter {
  // Through CloseCodec (codec.h): under CodecLock, as every codec close.
  void operator()(AVCodecContext* ACtx) const;
  void operator()(AVFrame* AFrame) const;
  void operator()(AVPacket* APacket) const;
  void operator()(AVFilterGraph* AGraph) const;
  void operator()(AVBSFContext* ABsf) const;
  void operator()(AVAudioFifo* AFifo) const;
  void operator()(AVDictionary* ADict) const;
  void operator()(AVTXContext* ATx) const;
  void operator()(SwsContext* ASws) const;
  void operator()(SwrContext* ASwr) const;
  // A format context that was never opened as an input; its I/O context is left alone.
  void operator()(AVFormatContext* ACtx) const;
  // A custom I/O context made with avio_alloc_context over an av_malloc'ed buffer: both are freed.
  void operator()(AVIOContext* AIO) const;
  // A buffer from av_malloc.
  void operator()(uint8_t* ABuffer) const;
  // A C library stream opened through crt::fopen.
  void operator()(FILE* AFile) const;
};

// An input opened with OpenInput (unicode_io.h): CloseInput also takes apart a custom I/O context.
struct TInputCloser {
  void operator()(AVFormatContext* ACtx) const;
};
// An output context with the file it writes: the file closed (CloseOutputIO), then the context freed.
struct TOutputCloser {
  void operator()(AVFormatContext* ACtx) const;
};

template <typename T>
using TAVPtr = std::unique_ptr<T, TAVDeleter>;

using CodecContextPtr = TAVPtr<AVCodecContext>;
using FramePtr = TAVPtr<AVFrame>;
using PacketPtr = TAVPtr<AVPacket>;
using FilterGraphPtr = TAVPtr<AVFilterGraph>;
using BsfPtr = TAVPtr<AVBSFContext>;
using AudioFifoPtr = TAVPtr<AVAudioFifo>;
using DictPtr = TAVPtr<AVDictionary>;
using TxPtr = TAVPtr<AVTXContext>;
using SwsPtr = TAVPtr<SwsContext>;
using SwrPtr = TAVPtr<SwrContext>;
using FormatContextPtr = TAVPtr<AVFormatContext>;
using IOContextPtr = TAVPtr<AVIOContext>;
using BufferPtr = TAVPtr<uint8_t>;
using FilePtr = TAVPtr<FILE>;
using InputContextPtr = std::unique_ptr<AVFormatContext, TInputCloser>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, TOutputCloser>;

}  // namespace media
