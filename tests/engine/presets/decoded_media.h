#pragma once
// A written file read back the way a player reads it: every stream's packets decoded to the end.
#include <map>
#include <string>

#include "media/av.h"
#include "media/av_handles.h"
#include "media/codec.h"

namespace presettest {

// Tag names differ in case between containers ("TITLE" in Vorbis comments, "title" in MP4).
inline std::string LowerAscii(std::string AText) {
  for (char& c : AText)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return AText;
}

struct TDecoded {
  bool Opened = false;
  std::string Error;                  // the first decoding failure; empty when every packet decoded
  std::map<std::string, int> Frames;  // decoded frames by codec name ("hevc", "opus", ...)
  // The file's metadata (the streams' after the container's), names in lower case.
  std::map<std::string, std::string> Tags;
  int BitsPerSample = 0;  // of the first video stream's pixel format (8, 10)
  double Seconds = 0;     // the container's duration
};

inline TDecoded DecodeAll(const std::string& APath) {
  TDecoded result;
  AVFormatContext* raw = nullptr;
  if (av::avformat_open_input(&raw, APath.c_str(), nullptr, nullptr) < 0) return result;
  const media::InputContextPtr ic(raw);
  if (media::FindStreamInfo(raw) < 0) return result;
  result.Opened = true;
  result.Seconds = raw->duration > 0 ? static_cast<double>(raw->duration) / AV_TIME_BASE : 0;
  for (const AVDictionaryEntry* e = nullptr;
       (e = av::av_dict_get(raw->metadata, "", e, AV_DICT_IGNORE_SUFFIX));)
    result.Tags[LowerAscii(e->key)] = e->value;
  // Ogg keeps its comments with each stream: those count as the file's where the container has none.
  for (unsigned i = 0; i < raw->nb_streams; ++i)
    for (const AVDictionaryEntry* e = nullptr;
         (e = av::av_dict_get(raw->streams[i]->metadata, "", e, AV_DICT_IGNORE_SUFFIX));)
      result.Tags.emplace(LowerAscii(e->key), e->value);
  std::map<int, media::CodecContextPtr> decoders;
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVStream* st = raw->streams[i];
    if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;  // a cover picture is one still image
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    media::CodecContextPtr dec(av::avcodec_alloc_context3(nullptr));
    av::avcodec_parameters_to_context(dec.get(), par);
    dec->pkt_timebase = st->time_base;
    if (media::OpenCodec(dec.get(), av::avcodec_find_decoder(par->codec_id), nullptr, nullptr) < 0) {
      result.Error = std::string("no decoder for ") + av::avcodec_get_name(par->codec_id);
      return result;
    }
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && result.BitsPerSample == 0)
      if (const AVPixFmtDescriptor* d = av::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(par->format)))
        result.BitsPerSample = d->comp[0].depth;
    decoders.emplace(static_cast<int>(i), std::move(dec));
  }
  const media::PacketPtr pkt(av::av_packet_alloc());
  const media::FramePtr frame(av::av_frame_alloc());
  auto fail = [&](const char* AWhat, int ACode) {
    if (result.Error.empty()) result.Error = std::string(AWhat) + " failed: " + std::to_string(ACode);
  };
  auto drain = [&](AVCodecContext* ADec) {
    for (;;) {
      const int got = av::avcodec_receive_frame(ADec, frame.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      if (got < 0) return fail("receiving a frame", got);
      ++result.Frames[av::avcodec_get_name(ADec->codec_id)];
      av::av_frame_unref(frame.get());
    }
  };
  int read = 0;
  while ((read = av::av_read_frame(raw, pkt.get())) >= 0) {
    const auto it = decoders.find(pkt->stream_index);
    if (it != decoders.end()) {
      if (const int sent = av::avcodec_send_packet(it->second.get(), pkt.get()); sent < 0)
        fail("sending a packet", sent);
      drain(it->second.get());
    }
    av::av_packet_unref(pkt.get());
  }
  if (read != AVERROR_EOF) fail("reading", read);
  for (auto& [index, dec] : decoders) {
    av::avcodec_send_packet(dec.get(), nullptr);
    drain(dec.get());
  }
  return result;
}

}  // namespace presettest
