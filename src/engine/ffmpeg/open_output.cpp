#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "base/text.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/file_entries.h"
#include "media/av_error.h"
#include "media/ff_logger.h"
#include "media/unicode_io.h"

namespace engine {

namespace {

bool HasPrivateOption(const AVOutputFormat* AFormat, const char* AName) {
  if (!AFormat->priv_class) return false;
  const AVClass* cls = AFormat->priv_class;
  return av::av_opt_find(&cls, AName, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

std::string IsoTime(int64_t AUnixSeconds) {
  const time_t t = static_cast<time_t>(AUnixSeconds);
  struct tm utc {};
  gmtime_r(&t, &utc);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
  return text;
}

}  // namespace

bool TCustomFFmpeg::HasInputStreamOfType(AVMediaType AType, bool AFirstInputOnly) const {
  // In join mode every input feeds the same streams, so the first input decides.
  const size_t count = AFirstInputOnly ? std::min<size_t>(1, Finput_files.size()) : Finput_files.size();
  for (size_t f = 0; f < count; ++f) {
    const AVFormatContext* ic = Finput_files[f]->ctx;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
      const AVMediaType type = ic->streams[i]->codecpar->codec_type;
      // The message keeps its old wording on purpose, like the other texts users already know.
      if (type < AVMEDIA_TYPE_UNKNOWN || type > AVMEDIA_TYPE_ATTACHMENT)
        throw FFmpegException("check_audio_video_sub_inputs fail: invalid codec_type of input file");
      if (type == AType) return true;
    }
  }
  return false;
}

// Writing the output must never truncate one of the task's inputs.
bool TCustomFFmpeg::OutputIsInput(const std::string& AFileName) const {
  struct stat out {};
  if (::stat(AFileName.c_str(), &out) != 0) return false;
  for (const auto& input : Finput_files) {
    struct stat in {};
    const std::string path = media::FromAVFileName(input->FileName);
    if (::stat(path.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) return true;
  }
  return false;
}

int TCustomFFmpeg::OpenOutputFile(const std::string& AFileName, bool AJoin) {
  if (FJoinMode) {
    FLastErrMsg = "Cannot join more than one output file.";
    return -1;
  }
  const std::string avFileName = media::ToAVFileName(AFileName);
  const AVOutputFormat* fmt = TakeOutputFormat(AFileName);
  if (!fmt) return -1;

  auto entry = std::make_shared<TOutputFileEntry>();
  entry->FileName = media::FromAVFileName(avFileName);
  entry->AVFileName = avFileName;
  if (av::avformat_alloc_output_context2(&entry->ctx, fmt, nullptr, avFileName.c_str()) < 0 || !entry->ctx)
    throw FFmpegException("avformat_alloc_context failed");
  TOutputStreamKinds kinds;
  if (!ChooseOutputStreams(fmt, AJoin, kinds)) return -1;

  // The entry goes in first: stream creation reads its setup list.
  Foutput_files.push_back(entry);
  entry->all_streams = Fall_streams;
  std::string failure = Fall_streams && !AJoin ? AddAllStreams(entry->ctx, nb_output_files() - 1, kinds)
                                               : AddOutputStreams(entry->ctx, nb_output_files() - 1, kinds);
  Fall_streams = false;
  if (failure.empty()) {
    SetOutputMetadata(entry->ctx);
    failure = OpenOutputTarget(*entry, AFileName);
  }
  if (!failure.empty()) {
    FLastErrMsg = failure;
    Foutput_files.pop_back();
    return -1;
  }
  SetMuxerOptions(*entry);
  if (AJoin && nb_input_files() > 1) EnterJoinMode(entry);
  return nb_output_files();
}

// The format asked for with "f" (for this output only), else the one the file name suggests; nullptr with
// LastErrMsg when there is none.
const AVOutputFormat* TCustomFFmpeg::TakeOutputFormat(const std::string& AFileName) {
  if (Flast_asked_format.empty()) {
    const AVOutputFormat* fmt = av::av_guess_format(nullptr, AFileName.c_str(), nullptr);
    if (!fmt)
      FLastErrMsg = base::Format("Unable to find a suitable output format for '%s'", AFileName.c_str());
    return fmt;
  }
  const AVOutputFormat* fmt = av::av_guess_format(Flast_asked_format.c_str(), nullptr, nullptr);
  if (!fmt)
    FLastErrMsg = base::Format("Requested output format '%s' is not a suitable output format",
                               Flast_asked_format.c_str());
  Flast_asked_format.clear();
  return fmt;
}

// Which kinds of stream the output gets: what the container or the options ask for, and what the inputs
// can feed.
bool TCustomFFmpeg::ChooseOutputStreams(const AVOutputFormat* AFormat, bool AJoin,
                                        TOutputStreamKinds& AKinds) {
  AKinds.Video = AFormat->video_codec != AV_CODEC_ID_NONE || Fvideo_stream_copy || !Fvideo_codec_name.empty();
  AKinds.Audio = AFormat->audio_codec != AV_CODEC_ID_NONE || Faudio_stream_copy || !Faudio_codec_name.empty();
  // Subtitles only when asked for: the container's default subtitle codec can rarely be made from the
  // input's subtitles, and a task should not fail over a stream nobody asked for.
  AKinds.Subtitle = Fsubtitle_stream_copy || !Fsubtitle_codec_name.empty();
  try {
    if (!Finput_files.empty()) {
      const bool join = AJoin && nb_input_files() > 1;
      AKinds.Video = AKinds.Video && HasInputStreamOfType(AVMEDIA_TYPE_VIDEO, join);
      AKinds.Audio = AKinds.Audio && HasInputStreamOfType(AVMEDIA_TYPE_AUDIO, join);
      AKinds.Subtitle = AKinds.Subtitle && HasInputStreamOfType(AVMEDIA_TYPE_SUBTITLE, join);
    }
  } catch (const std::exception& e) {
    FLastErrMsg = e.what();
    return false;
  }
  if (Faudio_disable) AKinds.Audio = false;
  if (Fvideo_disable) AKinds.Video = false;
  if (Fsubtitle_disable) AKinds.Subtitle = false;
  return true;
}

// Empty when the streams were made, else the reason. The "new_..._stream fail: " prefixes are the
// program's own wording of old, which users' notes and scripts look for: kept on purpose.
std::string TCustomFFmpeg::AddOutputStreams(AVFormatContext* AOc, int AFileIndex,
                                            const TOutputStreamKinds& AKinds) {
  try {
    if (AKinds.Video) NewVideoStream(AOc, AFileIndex);
  } catch (const std::exception& e) {
    return std::string("new_video_stream fail: ") + e.what();
  }
  try {
    if (AKinds.Audio) NewAudioStream(AOc, AFileIndex);
  } catch (const std::exception& e) {
    return std::string("new_audio_stream fail: ") + e.what();
  }
  try {
    if (AKinds.Subtitle) NewSubtitleStream(AOc, AFileIndex);
  } catch (const std::exception& e) {
    return std::string("new_subtitle_stream fail: ") + e.what();
  }
  return {};
}

void TCustomFFmpeg::SetOutputMetadata(AVFormatContext* AOc) {
  if (Frecording_timestamp)
    av::av_dict_set(&AOc->metadata, "creation_time", IsoTime(Frecording_timestamp).c_str(), 0);
  // Last to first, so that of a key given twice the first value stays.
  for (auto it = Fmetadata.rbegin(); it != Fmetadata.rend(); ++it)
    av::av_dict_set(&AOc->metadata, it->first.c_str(), it->second.c_str(), 0);
  Fmetadata.clear();
}

// Opens the file the output writes (or only proves that it could be created). Empty when done, else the
// reason.
std::string TCustomFFmpeg::OpenOutputTarget(TOutputFileEntry& AEntry, const std::string& AFileName) {
  const AVOutputFormat* fmt = AEntry.ctx->oformat;
  if ((fmt->flags & AVFMT_NEEDNUMBER) && !av::av_filename_number_test(AEntry.AVFileName.c_str()))
    return AFileName + ": Number syntax expected in filename";
  if (fmt->flags & AVFMT_NOFILE) return {};
  return OpenWrittenFile(AEntry, AFileName);
}

void TCustomFFmpeg::SetMuxerOptions(TOutputFileEntry& AEntry) {
  AVFormatContext* oc = AEntry.ctx;
  oc->max_delay = static_cast<int>(Fmux_max_delay * 1000000);
  if (HasPrivateOption(oc->oformat, "preload"))
    av::av_dict_set_int(&AEntry.mux_opts, "preload", static_cast<int64_t>(Fmux_preload * 1000000), 0);
  if (Floop_output >= 0 && HasPrivateOption(oc->oformat, "loop"))
    av::av_dict_set_int(&AEntry.mux_opts, "loop", Floop_output, 0);
  ApplyFormatOptions(oc, AV_OPT_FLAG_ENCODING_PARAM, &AEntry.mux_opts);
  Fstreamid_map.fill(0);
}

// Join mode: every input feeds the one output, which repeats as the entry of each input; the expected
// duration is the inputs' together.
void TCustomFFmpeg::EnterJoinMode(const std::shared_ptr<TOutputFileEntry>& AEntry) {
  FJoinMode = true;
  int64_t total = 0;
  for (const auto& input : Finput_files)
    if (input->ctx->duration != AV_NOPTS_VALUE && input->ctx->duration > 0) total += input->ctx->duration;
  FTotalOutputDuration = total == 0 ? -1 : total;
  while (nb_output_files() < nb_input_files()) Foutput_files.push_back(AEntry);
}

}  // namespace engine
