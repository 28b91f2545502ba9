// Progress reports, the final report and the video statistics file.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/file_entries.h"
#include "engine/ffmpeg/signs_of_life.h"
#include "engine/ffmpeg/transcode_tables.h"
#include "media/ff_logger.h"

namespace engine {

namespace {

double Psnr(double AError) { return -10.0 * std::log10(std::max(AError, 1e-10)); }

}  // namespace

// "PSNR=Y:.. U:.. V:.. *:.. " of the last frame, or of the whole stream in the last report.
std::string TCustomFFmpeg::PsnrText(const TAVOutputStream& AOst, bool AWholeStream) const {
  const double pixels = static_cast<double>(AOst.enc->width) * AOst.enc->height;
  const double frames = AWholeStream ? std::max(AOst.frame_number, 1) : 1;
  std::string text = "PSNR=";
  double sumError = 0, sumScale = 0;
  for (int i = 0; i < 3; ++i) {
    const double scale = pixels * 255.0 * 255.0 * frames / (i ? 4.0 : 1.0);
    const double error = static_cast<double>(AWholeStream ? AOst.total_error[i] : AOst.last_error[i]);
    sumError += error;
    sumScale += scale;
    text += base::Format("%c:%2.2f ", "YUV"[i], Psnr(error / scale));
  }
  return text + base::Format("*:%2.2f ", Psnr(sumError / sumScale));
}

int64_t TCustomFFmpeg::OutputSize() const {
  if (Foutput_files.empty()) return 0;
  AVIOContext* pb = Foutput_files[0]->ctx->pb;
  if (!pb) return 0;
  // The file's size, or the write position when that is further (data still in the buffer).
  return std::max<int64_t>(av::avio_size(pb), av::avio_seek(pb, 0, SEEK_CUR));
}

// The picture figures of the first video output (and the quality of the others) onto ALine, and the
// earliest output time; false while that output has not encoded a picture yet.
bool TCustomFFmpeg::DescribeStreams(bool AIsLastReport, double AElapsed, std::string& ALine,
                                    TReportFigures& AFigures) const {
  for (const auto& ostPtr : Fost_table) {
    const TAVOutputStream& ost = *ostPtr;
    if (ost.st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      const float q = ost.stream_copy || ost.last_quality < 0
                          ? -1.0f
                          : static_cast<float>(ost.last_quality / FF_QP2LAMBDA);
      if (!AFigures.Video && ost.show_fps) {
        AFigures.FrameNumber = ost.frame_number;
        // A video output that has not encoded a picture yet says nothing at all.
        if (AFigures.FrameNumber < 1) return false;
        AFigures.Fps = AElapsed > 1 ? static_cast<int>(AFigures.FrameNumber / AElapsed + 0.5) : 0;
        AFigures.Quality = q;
        ALine += base::Format("frame=%5d fps=%3d q=%3.1f ", AFigures.FrameNumber, AFigures.Fps, q);
        if (AIsLastReport) ALine += "L";
        if (Fqp_hist)
          for (int count : Fqp_histogram) ALine += base::Format("%X", static_cast<int>(std::log2(count + 1)));
        if (Fdo_psnr && ost.enc) ALine += PsnrText(ost, AIsLastReport);
        AFigures.Video = true;
      } else if (AFigures.Video) {
        ALine += base::Format("q=%2.1f ", q);
      }
    }
    if (ost.out_time > 0 && ost.out_time < AFigures.OutputTime) AFigures.OutputTime = ost.out_time;
  }
  // Nothing written yet reads as the start, not as 10^10 seconds.
  if (AFigures.OutputTime >= 1e10 || AFigures.OutputTime < 0.01) AFigures.OutputTime = 0.01;
  return true;
}

// Size, time and bitrate onto ALine, then to the progress event, or else to the log.
void TCustomFFmpeg::ReportProgress(int AFileIndex, int64_t ATotalSize, const TReportFigures& AFigures,
                                   std::string& ALine) {
  const double outputTime = AFigures.OutputTime;
  const double bitrate = static_cast<double>(ATotalSize) * 8 / outputTime / 1000.0;
  ALine +=
      base::Format("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s", ATotalSize / 1024.0, outputTime, bitrate);
  if (Fnb_frames_dup || Fnb_frames_drop) {
    ALine += base::Format(" dup=%d drop=%d", Fnb_frames_dup, Fnb_frames_drop);
    if (FShowDupOrDrop && Fverbose >= 0 && FOnProgress) {
      LogMsg(media::TLogLevel::llVerbose, ALine);
      FShowDupOrDrop = false;
    }
  }
  if (FOnProgress) {
    // Past the expected duration counts as its end: progress never reads above 100 %.
    const int64_t total = FTotalOutputDuration.load();
    int64_t reached = static_cast<int64_t>(outputTime * 1e6);
    if (total > 0) reached = std::min(reached, total);
    const bool video = AFigures.Video;
    const THandlerCall call;
    if (call.Allowed())
      FOnProgress(this, AFileIndex, video ? AFigures.FrameNumber : -1, video ? AFigures.Fps : -1,
                  video ? AFigures.Quality : -1.0f, static_cast<float>(bitrate), ATotalSize, reached, total);
  } else if (Fverbose >= 0)
    LogMsg(media::TLogLevel::llVerbose, ALine);
}

void TCustomFFmpeg::LogMuxingOverhead(int64_t ATotalSize) {
  const double payload = static_cast<double>(Fvideo_size + Faudio_size + Fextra_size);
  const double overhead = payload > 0 ? 100.0 * (static_cast<double>(ATotalSize) - payload) / payload : 0.0;
  LogMsg(media::TLogLevel::llVerbose,
         base::Format("video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%",
                      Fvideo_size / 1024.0, Faudio_size / 1024.0, Fextra_size / 1024.0, overhead));
}

void TCustomFFmpeg::ReportStart() {
  if (!FOnProgress) return;
  const THandlerCall call;
  if (call.Allowed()) FOnProgress(this, kStartReport, -1, -1, -1.0f, 0.0f, 0, 0, FTotalOutputDuration.load());
}

void TCustomFFmpeg::PrintReport(bool AIsLastReport, int AFileIndex) {
  const int64_t totalSize = OutputSize();
  const double elapsed = static_cast<double>(av::av_gettime_relative() - Ftimer_start) / 1e6;
  std::string line;
  TReportFigures figures;
  if (!DescribeStreams(AIsLastReport, elapsed, line, figures)) return;
  if (FOnProgress || Fverbose > 0 || AIsLastReport) ReportProgress(AFileIndex, totalSize, figures, line);
  if (AIsLastReport && Fverbose >= 0) LogMuxingOverhead(totalSize);
}

void TCustomFFmpeg::WriteVideoStats(TAVOutputStream& AOst, int AFrameSize) {
  if (!Fvstats_file) {
    Fvstats_file.reset(crt::fopen(Fvstats_filename.c_str(), "w"));
    if (!Fvstats_file) throw FFmpegException("fopen fail: " + Fvstats_filename);
  }
  const AVCodecContext* enc = AOst.enc.get();
  std::string line = base::Format("frame= %5d q= %2.1f ", AOst.frame_number + 1,
                                  AOst.last_quality < 0 ? 0.0 : AOst.last_quality / FF_QP2LAMBDA);
  const double outputTime = std::max(AOst.sync_opts * av_q2d(enc->time_base), 0.01);
  const double frameBitrate = AFrameSize * 8 / av_q2d(enc->time_base) / 1000.0;
  const double averageBitrate = static_cast<double>(Fvideo_size) * 8 / outputTime / 1000.0;
  line += base::Format("f_size= %6d ", AFrameSize);
  line += base::Format("s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
                       Fvideo_size / 1024.0, outputTime, frameBitrate, averageBitrate);
  line += base::Format("type= %c\n",
                       av::av_get_picture_type_char(static_cast<AVPictureType>(AOst.last_pict_type)));
  crt::fwrite(line.data(), 1, line.size(), Fvstats_file.get());
}

}  // namespace engine
