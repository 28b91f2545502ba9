// "All streams" outputs (TOutputOptions::AllStreams): the main picture, every sound and subtitle stream,
// the cover picture and (into Matroska) the attached files of the first input, each mapped to the stream
// it carries. Decided when the output is opened, so a stream the container cannot hold fails the task
// before anything is written.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "base/text.h"
#include "engine/ffmpeg/container_codecs.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/file_entries.h"
#include "media/ff_logger.h"

namespace engine {

namespace {

bool IsCover(const AVStream* AStream) { return (AStream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0; }

bool MuxerIs(const AVOutputFormat* AFormat, std::initializer_list<const char*> ANames) {
  for (const char* name : ANames)
    if (std::strcmp(AFormat->name, name) == 0) return true;
  return false;
}

bool IsCoverPicture(AVCodecID ACodec) { return ACodec == AV_CODEC_ID_MJPEG || ACodec == AV_CODEC_ID_PNG; }

// Containers that keep a cover picture (JPEG or PNG) as a picture stream marked as the cover: MP4 and its
// relatives and FLAC. The cover is not one of the container's picture streams, so it is not checked like
// one. Matroska keeps its cover as an attached file instead (AddCoverAttachment).
bool HoldsCover(const AVOutputFormat* AFormat, AVCodecID ACodec) {
  return IsCoverPicture(ACodec) && MuxerIs(AFormat, {"mp4", "mov", "ipod", "flac"});
}

// Matroska's cover: an attached file named "cover.jpg" or "cover.png" with its picture type, which players
// (and the libraries' own reader) show as the cover. Made last, after every stream the conversion writes,
// so those keep their numbers; nothing is written to it during the conversion.
void AddCoverAttachment(AVFormatContext* AOc, const AVStream* ACover) {
  const AVPacket& picture = ACover->attached_pic;
  if (!picture.data || picture.size <= 0) return;
  AVStream* st = av::avformat_new_stream(AOc, nullptr);
  if (!st) throw std::runtime_error("Could not alloc stream");
  st->codecpar->codec_type = AVMEDIA_TYPE_ATTACHMENT;
  st->codecpar->codec_id = ACover->codecpar->codec_id;
  const size_t size = static_cast<size_t>(picture.size);
  st->codecpar->extradata = static_cast<uint8_t*>(av::av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!st->codecpar->extradata) throw std::runtime_error("Out of memory");
  std::memcpy(st->codecpar->extradata, picture.data, size);
  st->codecpar->extradata_size = picture.size;
  const bool png = ACover->codecpar->codec_id == AV_CODEC_ID_PNG;
  av::av_dict_set(&st->metadata, "filename", png ? "cover.png" : "cover.jpg", 0);
  av::av_dict_set(&st->metadata, "mimetype", png ? "image/png" : "image/jpeg", 0);
}

// An attached file of the first input (a font for styled subtitles, mostly), attached again to a Matroska
// output with its name and type, after every stream like the cover. Only a file the libraries read whole,
// with its name, can be attached: Matroska keeps attachments by name.
bool IsAttachedFile(const AVStream* AStream) {
  return AStream->codecpar->codec_type == AVMEDIA_TYPE_ATTACHMENT && AStream->codecpar->extradata_size > 0 &&
         av::av_dict_get(AStream->metadata, "filename", nullptr, 0) != nullptr;
}

void AddAttachedFile(AVFormatContext* AOc, const AVStream* AFile) {
  AVStream* st = av::avformat_new_stream(AOc, nullptr);
  if (!st) throw std::runtime_error("Could not alloc stream");
  if (av::avcodec_parameters_copy(st->codecpar, AFile->codecpar) < 0)
    throw std::runtime_error("Out of memory");
  st->codecpar->codec_tag = 0;
  for (const char* key : {"filename", "mimetype"})
    if (const AVDictionaryEntry* entry = av::av_dict_get(AFile->metadata, key, nullptr, 0))
      av::av_dict_set(&st->metadata, key, entry->value, 0);
}

// The subtitle encoder a container uses for text subtitles it cannot take as they are; null when none.
const char* TextSubtitleEncoder(const AVOutputFormat* AFormat) {
  if (MuxerIs(AFormat, {"mp4", "mov", "ipod", "3gp", "3g2"})) return "mov_text";
  if (MuxerIs(AFormat, {"webm"})) return "webvtt";
  if (MuxerIs(AFormat, {"matroska"})) return "ass";
  return nullptr;
}

// Sound MP4 players take. The muxer writes more (Vorbis, PCM of some kinds) into files that hardly anything
// plays; those are converted to AAC instead.
constexpr AVCodecID kMp4Audio[] = {AV_CODEC_ID_AAC,  AV_CODEC_ID_MP3,  AV_CODEC_ID_AC3, AV_CODEC_ID_EAC3,
                                   AV_CODEC_ID_ALAC, AV_CODEC_ID_OPUS, AV_CODEC_ID_FLAC};

bool IsMp4(const AVOutputFormat* AFormat) { return MuxerIs(AFormat, {"mp4", "mov", "ipod"}); }

bool HoldsAudio(const AVOutputFormat* AFormat, AVCodecID AId) {
  if (IsMp4(AFormat))
    return std::find(std::begin(kMp4Audio), std::end(kMp4Audio), AId) != std::end(kMp4Audio);
  return ContainerAccepts(AFormat, AId);
}

int CodecProps(AVCodecID AId) {
  const AVCodecDescriptor* desc = av::avcodec_descriptor_get(AId);
  return desc ? desc->props : 0;
}

std::string StreamName(int AIndex, const AVCodecParameters* APar) {
  const char* type = av::av_get_media_type_string(APar->codec_type);
  return base::Format("Stream #0:%d (%s %s)", AIndex, av::avcodec_get_name(APar->codec_id),
                      type ? type : "data");
}

// An output of sound only: its pictures switched off, or a container without pictures (Ogg, FLAC).
bool SoundOnly(const AVFormatContext* AOc, bool AVideoDisabled) {
  return AVideoDisabled || AOc->oformat->video_codec == AV_CODEC_ID_NONE;
}

int StreamsOfType(const AVFormatContext* AOc, AVMediaType AType) {
  int count = 0;
  for (unsigned i = 0; i < AOc->nb_streams; ++i)
    if (AOc->streams[i]->codecpar->codec_type == AType && !IsCover(AOc->streams[i])) ++count;
  return count;
}

// Why AOc cannot take stream AStream of the first input AIc as it is.
std::string Refusal(const AVFormatContext* AIc, const AVFormatContext* AOc, int AStream) {
  return base::Format("%s cannot be stored in '%s' without re-encoding; choose another container",
                      StreamName(AStream, AIc->streams[AStream]->codecpar).c_str(), AOc->oformat->name);
}

}  // namespace

// The setup of the stream just made, mapped to AStream of the first input.
TOutputStreamSetup& TCustomFFmpeg::MapToFirstInput(int AFileIndex, int AStream) {
  TOutputStreamSetup& setup = *Foutput_files[AFileIndex]->streams.back();
  setup.source_file = 0;
  setup.source_stream = AStream;
  return setup;
}

// Each AddAll* step makes the output stream for one input stream, or leaves it out; "" or the reason the
// output cannot be made.
std::string TCustomFFmpeg::AddAllVideo(TAllStreamsWalk& AWalk, int AIndex) {
  const AVStream* in = AWalk.Ic->streams[AIndex];
  const AVCodecParameters* par = in->codecpar;
  const AVOutputFormat* ofmt = AWalk.Oc->oformat;
  if (IsCover(in)) {  // the cover goes with the sound too (an audio-only output keeps it)
    if (MuxerIs(ofmt, {"matroska"}) && IsCoverPicture(par->codec_id)) {
      AWalk.Cover = in;
      return {};
    }
    if (!HoldsCover(ofmt, par->codec_id)) {
      LogMsg(media::TLogLevel::llInfo, base::Format("%s is a cover picture '%s' does not hold: left out",
                                                    StreamName(AIndex, par).c_str(), ofmt->name));
      return {};
    }
    Fvideo_stream_copy = 1;
    NewVideoStream(AWalk.Oc, AWalk.FileIndex);
    MapToFirstInput(AWalk.FileIndex, AIndex).st->disposition = AV_DISPOSITION_ATTACHED_PIC;
    return {};
  }
  if (!AWalk.Kinds.Video) return {};
  if (AIndex != AWalk.MainVideo) {
    LogMsg(media::TLogLevel::llInfo, StreamName(AIndex, par) + " is not the main picture: left out");
    return {};
  }
  if (AWalk.VideoCopy && !ContainerAccepts(ofmt, par->codec_id)) return Refusal(AWalk.Ic, AWalk.Oc, AIndex);
  Fvideo_codec_name = AWalk.VideoCodec;
  Fvideo_stream_copy = AWalk.VideoCopy;
  Fvideo_codec_tag = AWalk.VideoTag;
  NewVideoStream(AWalk.Oc, AWalk.FileIndex);
  MapToFirstInput(AWalk.FileIndex, AIndex);
  return {};
}

std::string TCustomFFmpeg::AddAllAudio(const TAllStreamsWalk& AWalk, int AIndex) {
  if (!AWalk.Kinds.Audio) return {};
  const AVCodecParameters* par = AWalk.Ic->streams[AIndex]->codecpar;
  const AVOutputFormat* ofmt = AWalk.Oc->oformat;
  // A sound file is one piece of sound, the first track: FLAC holds no second one.
  if (SoundOnly(AWalk.Oc, Fvideo_disable) && StreamsOfType(AWalk.Oc, AVMEDIA_TYPE_AUDIO) > 0) {
    LogMsg(media::TLogLevel::llInfo,
           StreamName(AIndex, par) + " is not the first sound track of a sound-only output: left out");
    return {};
  }
  Faudio_codec_name = AWalk.AudioCodec;
  Faudio_stream_copy = AWalk.AudioCopy;
  Faudio_codec_tag = AWalk.AudioTag;
  if (AWalk.AudioCopy && !HoldsAudio(ofmt, par->codec_id)) {
    if (!IsMp4(ofmt)) return Refusal(AWalk.Ic, AWalk.Oc, AIndex);
    LogMsg(media::TLogLevel::llWarning,
           StreamName(AIndex, par) + " cannot be stored in MP4 as it is: converted to AAC");
    Faudio_stream_copy = 0;
    Faudio_codec_name = "aac";
    Faudio_codec_tag = 0;
  }
  NewAudioStream(AWalk.Oc, AWalk.FileIndex);
  MapToFirstInput(AWalk.FileIndex, AIndex);
  return {};
}

std::string TCustomFFmpeg::AddAllSubtitle(const TAllStreamsWalk& AWalk, int AIndex) {
  if (Fsubtitle_disable) return {};
  const AVCodecParameters* par = AWalk.Ic->streams[AIndex]->codecpar;
  const AVOutputFormat* ofmt = AWalk.Oc->oformat;
  // Sound files (Ogg, FLAC, M4A) carry no words; some of their muxers take the stream and then fail.
  if (SoundOnly(AWalk.Oc, Fvideo_disable)) {
    LogMsg(media::TLogLevel::llInfo,
           StreamName(AIndex, par) + " is a subtitle of a sound-only output: left out");
    return {};
  }
  const bool text = (CodecProps(par->codec_id) & AV_CODEC_PROP_TEXT_SUB) != 0;
  if (ContainerAccepts(ofmt, par->codec_id)) {
    Fsubtitle_stream_copy = 1;
  } else if (text && TextSubtitleEncoder(ofmt)) {
    // Text is text: it moves into the container's own subtitle format without loss of words.
    Fsubtitle_codec_name = TextSubtitleEncoder(ofmt);
    if (AWalk.CopyOnly)
      LogMsg(media::TLogLevel::llWarning, base::Format("%s is stored as %s", StreamName(AIndex, par).c_str(),
                                                       Fsubtitle_codec_name.c_str()));
  } else if (AWalk.CopyOnly) {
    return Refusal(AWalk.Ic, AWalk.Oc, AIndex);
  } else {
    LogMsg(media::TLogLevel::llWarning, base::Format("%s cannot be stored in '%s': left out",
                                                     StreamName(AIndex, par).c_str(), ofmt->name));
    return {};
  }
  NewSubtitleStream(AWalk.Oc, AWalk.FileIndex);
  MapToFirstInput(AWalk.FileIndex, AIndex);
  return {};
}

std::string TCustomFFmpeg::AddAllStreams(AVFormatContext* AOc, int AFileIndex,
                                         const TOutputStreamKinds& AKinds) {
  if (Finput_files.empty()) return AddOutputStreams(AOc, AFileIndex, AKinds);
  const AVFormatContext* ic = Finput_files[0]->ctx;
  // The pending codec of each kind is consumed by every stream made; each stream of the kind gets it.
  TAllStreamsWalk walk{.Oc = AOc,
                       .FileIndex = AFileIndex,
                       .Ic = ic,
                       .Kinds = AKinds,
                       .CopyOnly = Fvideo_stream_copy && Faudio_stream_copy,
                       .VideoCodec = Fvideo_codec_name,
                       .AudioCodec = Faudio_codec_name,
                       .VideoCopy = Fvideo_stream_copy,
                       .AudioCopy = Faudio_stream_copy,
                       .VideoTag = Fvideo_codec_tag,
                       .AudioTag = Faudio_codec_tag,
                       .MainVideo = -1,
                       .Cover = nullptr,
                       .Files = {}};
  try {
    walk.MainVideo =
        av::av_find_best_stream(const_cast<AVFormatContext*>(ic), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
      const AVStream* in = ic->streams[i];
      const int index = static_cast<int>(i);
      if (in->discard == AVDISCARD_ALL) continue;
      std::string refusal;
      switch (in->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
          refusal = AddAllVideo(walk, index);
          break;
        case AVMEDIA_TYPE_AUDIO:
          refusal = AddAllAudio(walk, index);
          break;
        case AVMEDIA_TYPE_SUBTITLE:
          refusal = AddAllSubtitle(walk, index);
          break;
        default:
          // Time codes and chapters' data tracks are not streams a player plays; attached files go into
          // Matroska only. What is left out is said, not fatal.
          if (IsAttachedFile(in) && MuxerIs(AOc->oformat, {"matroska"}))
            walk.Files.push_back(in);
          else
            LogMsg(media::TLogLevel::llWarning, StreamName(index, in->codecpar) + " is not carried");
          break;
      }
      if (!refusal.empty()) return refusal;
    }
    // Matroska's cover and attached files, after every stream
    if (walk.Cover) AddCoverAttachment(AOc, walk.Cover);
    for (const AVStream* file : walk.Files) AddAttachedFile(AOc, file);
  } catch (const std::exception& e) {
    return std::string("new_stream fail: ") + e.what();
  }
  Fvideo_codec_name.clear();
  Faudio_codec_name.clear();
  Fvideo_stream_copy = Faudio_stream_copy = Fsubtitle_stream_copy = 0;
  return {};
}

}  // namespace engine
