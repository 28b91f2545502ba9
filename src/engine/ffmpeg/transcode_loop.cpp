// The conversion loop: which input to read next, timestamps, limits, the join switch, and the end of
// the conversion (flush, trailers, last report).
#include <algorithm>
#include <cmath>

#include "base/final_step.h"
#include "base/text.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/file_entries.h"
#include "engine/ffmpeg/signs_of_life.h"
#include "engine/ffmpeg/transcode_tables.h"
#include "media/av_error.h"
#include "media/ff_logger.h"
#include "media/probe_text.h"

namespace engine {

namespace {

// Frame limits are kept per media type: video, audio, data, subtitle.
int LimitIndex(AVMediaType AType) {
  switch (AType) {
    case AVMEDIA_TYPE_VIDEO:
      return 0;
    case AVMEDIA_TYPE_AUDIO:
      return 1;
    case AVMEDIA_TYPE_SUBTITLE:
      return 3;
    default:
      return 2;
  }
}

}  // namespace

void TCustomFFmpeg::Transcode() {
  if (Foutput_files.empty()) throw FFmpegException("At least one output file must be specified");
  if (Finput_files.empty()) throw FFmpegException("At least one input file must be specified");
  Fpkt.reset(av::av_packet_alloc());
  Fenc_pkt.reset(av::av_packet_alloc());
  // "av_mallocz fail" is the old wording of every failed allocation, kept on purpose.
  if (!Fpkt || !Fenc_pkt) throw FFmpegException("av_mallocz fail");
  FHookFrameNumber = 0;
  FTimestampJumpLogged = false;
  Fqp_histogram.fill(0);
  Prepare();
  ReportStart();
  Loop();
  const base::TFinalStep finalStep;
  FlushDecoders();
  // A stop finishes the file with what was written: the frames the encoders still hold (seconds of work
  // with a long look-ahead) are left out, unless the stream has nothing written yet.
  for (auto& ost : Fost_table)
    if (ost->encoding_needed && (!FBroken || ost->last_mux_dts == AV_NOPTS_VALUE)) FlushEncoder(*ost);
  // Given up as stuck meanwhile: the files are no longer this thread's to finish.
  if (!ClaimFinalStep()) throw FFmpegException("the conversion was given up");
  if (!FBroken) RequireWrittenFrames();
  WriteTrailers();
  PrintReport(true, -1);
  CloseEncoders();
  CloseDecoders();
  FFinished = !FBroken;
  Fost_table.clear();
  Fist_table.clear();
  Ffile_table.clear();
}

int TCustomFFmpeg::ChooseInput() {
  if (FJoinMode) {
    for (const auto& ost : Fost_table)
      if (ost->frame_number >= Fmax_frames[LimitIndex(ost->st->codecpar->codec_type)]) return -1;
    return Fcurrent_input < nb_input_files() && !Ffile_table[Fcurrent_input].eof_reached ? Fcurrent_input
                                                                                         : -1;
  }
  double best = 1e100;
  int chosen = -1;
  for (const auto& ost : Fost_table) {
    const TAVInputStream& ist = *Fist_table[ost->source_index];
    if (ist.is_past_recording_time || Fno_packet[ist.file_index]) continue;
    const double opts = ost->encoding_needed && ost->enc
                            ? static_cast<double>(ost->sync_opts) * av_q2d(ost->enc->time_base)
                            : ost->out_time;
    const double ipts = static_cast<double>(ist.pts);
    if (!Ffile_table[ist.file_index].eof_reached && (Finput_sync ? ipts : opts) < best) {
      best = Finput_sync ? ipts : opts;
      chosen = ist.file_index;
    }
    if (ost->frame_number >= Fmax_frames[LimitIndex(ost->st->codecpar->codec_type)]) return -1;
  }
  return chosen;
}

void TCustomFFmpeg::Loop() {
  Ftimer_start = av::av_gettime_relative();
  Flast_report_time = Ftimer_start;
  Fcurrent_input = 0;
  std::fill(Fno_packet.begin(), Fno_packet.end(), false);
  AVPacket* pkt = Fpkt.get();
  while (!FBroken) {
    Beat();
    CheckPause();
    if (FBroken) break;
    const int fileIndex = ChooseInput();
    if (fileIndex < 0) {
      if (!WaitForInputs()) break;
      continue;
    }
    if (FileSizeLimitReached()) break;
    const TReadResult read = ReadPacket(fileIndex);
    if (read == TReadResult::rrEnd) break;
    if (read == TReadResult::rrRetry) continue;
    TAVInputStream* ist = PacketStream(fileIndex, pkt);
    if (!ist) {
      av::av_packet_unref(pkt);
      continue;
    }
    AdjustPacketTimes(*Finput_files[fileIndex], *ist, pkt);
    if (PastRecordingTime(*ist, pkt)) {
      ist->is_past_recording_time = true;
      av::av_packet_unref(pkt);
      continue;
    }
    DecodePacket(*ist, pkt);
    av::av_packet_unref(pkt);
    ReportWhenDue(fileIndex);
  }
}

// No input had a packet this turn. False when the loop ends: every input is done, or join mode has
// nothing more to switch to; otherwise the inputs that had nothing are asked again at once. Inputs are
// opened blocking (ForceInputDecoders), so EAGAIN comes only from a demuxer that had nothing to give
// though asked to wait; asking again is the blocking wait it skipped, and the loop checks pause and stop
// before each read.
bool TCustomFFmpeg::WaitForInputs() {
  const bool anyNoPacket = std::find(Fno_packet.begin(), Fno_packet.end(), true) != Fno_packet.end();
  if (FJoinMode || !anyNoPacket) return false;
  std::fill(Fno_packet.begin(), Fno_packet.end(), false);
  return true;
}

bool TCustomFFmpeg::FileSizeLimitReached() const {
  if (!Flimit_filesize) return false;
  AVIOContext* pb = Foutput_files[0]->ctx->pb;
  return pb && av::avio_seek(pb, 0, SEEK_CUR) >= Flimit_filesize;
}

// Reads the next packet of the input into Fpkt. At the input's end, join mode moves on to the next input
// and "shortest" ends the conversion.
TCustomFFmpeg::TReadResult TCustomFFmpeg::ReadPacket(int AFileIndex) {
  const int read = av::av_read_frame(Finput_files[AFileIndex]->ctx, Fpkt.get());
  if (read == AVERROR(EAGAIN)) {
    Fno_packet[AFileIndex] = true;
    return TReadResult::rrRetry;
  }
  if (read >= 0) {
    std::fill(Fno_packet.begin(), Fno_packet.end(), false);
    return TReadResult::rrPacket;
  }
  if (FBroken) return TReadResult::rrEnd;  // the read was interrupted by the stop request
  Ffile_table[AFileIndex].eof_reached = true;
  if (FJoinMode) {
    bool stop = false;
    JoinSwitch(AFileIndex, stop);
    return stop ? TReadResult::rrEnd : TReadResult::rrRetry;
  }
  return Fopt_shortest ? TReadResult::rrEnd : TReadResult::rrRetry;
}

// The input stream a packet belongs to; nullptr for a stream added after the start or one not used.
TAVInputStream* TCustomFFmpeg::PacketStream(int AFileIndex, const AVPacket* APkt) {
  const TInputFileEntry& input = *Finput_files[AFileIndex];
  if (Fdo_pkt_dump)
    av::av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, APkt, Fdo_hex_dump, input.ctx->streams[APkt->stream_index]);
  if (APkt->stream_index >= Ffile_table[AFileIndex].nb_streams) return nullptr;
  TAVInputStream& ist = *Fist_table[Ffile_table[AFileIndex].ist_index + APkt->stream_index];
  return ist.discard ? nullptr : &ist;
}

// The input's offset and scale, and a new offset where the input's clock jumps (formats with timestamp
// discontinuities, such as MPEG-TS), unless timestamps are copied as they are.
void TCustomFFmpeg::AdjustPacketTimes(TInputFileEntry& AInput, TAVInputStream& AIst, AVPacket* APkt) {
  const AVRational tb = AIst.st->time_base;
  const int64_t offset = av::av_rescale_q(AInput.ts_offset, AV_TIME_BASE_Q, tb);
  if (APkt->dts != AV_NOPTS_VALUE) APkt->dts += offset;
  if (APkt->pts != AV_NOPTS_VALUE) APkt->pts += offset;
  if (APkt->stream_index < kMaxStreams && AInput.ts_scale[APkt->stream_index] != 0) {
    const double scale = AInput.ts_scale[APkt->stream_index];
    if (APkt->dts != AV_NOPTS_VALUE) APkt->dts = static_cast<int64_t>(APkt->dts * scale);
    if (APkt->pts != AV_NOPTS_VALUE) APkt->pts = static_cast<int64_t>(APkt->pts * scale);
  }
  if (!(AInput.ctx->iformat->flags & AVFMT_TS_DISCONT) || APkt->dts == AV_NOPTS_VALUE ||
      AIst.next_pts == AV_NOPTS_VALUE || Fcopy_ts)
    return;
  const int64_t pktDts = av::av_rescale_q(APkt->dts, tb, AV_TIME_BASE_Q);
  const int64_t delta = pktDts - AIst.next_pts;
  if (std::llabs(delta) <= static_cast<int64_t>(Fdts_delta_threshold * AV_TIME_BASE) &&
      pktDts + 1 >= AIst.pts)
    return;
  AInput.ts_offset -= delta;
  const int64_t shift = av::av_rescale_q(delta, AV_TIME_BASE_Q, tb);
  APkt->dts -= shift;
  if (APkt->pts != AV_NOPTS_VALUE) APkt->pts -= shift;
  if (Fverbose > 2)
    LogMsg(media::TLogLevel::llVerbose,
           base::Format("timestamp discontinuity %lld, new offset= %lld", static_cast<long long>(delta),
                        static_cast<long long>(AInput.ts_offset)));
}

bool TCustomFFmpeg::PastRecordingTime(const TAVInputStream& AIst, const AVPacket* APkt) const {
  return Frecording_time != INT64_MAX && APkt->pts != AV_NOPTS_VALUE &&
         av::av_rescale_q(APkt->pts, AIst.st->time_base, AV_TIME_BASE_Q) >= Frecording_time + Fstart_time;
}

// A packet that cannot be decoded fails the conversion with "exit on error", else it is logged and skipped.
void TCustomFFmpeg::DecodePacket(TAVInputStream& AIst, AVPacket* APkt) {
  if (ProcessPacket(AIst, APkt)) return;
  const std::string msg = base::Format("Error while decoding stream #%d.%d (%s)", AIst.file_index, AIst.index,
                                       media::MediaTypeName(AIst.st->codecpar->codec_type));
  if (Fexit_on_error) {
    av::av_packet_unref(APkt);
    throw FFmpegException(msg);
  }
  if (Fverbose >= 0) LogMsg(media::TLogLevel::llVerbose, msg);
}

void TCustomFFmpeg::ReportWhenDue(int AFileIndex) {
  const int64_t now = av::av_gettime_relative();
  if (now - Flast_report_time <= ReportInterval) return;
  PrintReport(false, AFileIndex);
  Flast_report_time = now;
}

void TCustomFFmpeg::JoinSwitch(int AFileIndex, bool& AStopLoop) {
  // Drain this input's decoders into the outputs; the encoders stay open so the joined output is one
  // continuous stream with one header.
  for (auto& ist : Fist_table)
    if (ist->file_index == AFileIndex && ist->decoding_needed && !ist->decoder_flushed) {
      DrainDecoder(*ist);
      ist->decoder_flushed = true;
    }
  double largest = 0;
  for (const auto& ost : Fost_table) {
    const double t =
        ost->encoding_needed && ost->enc ? ost->sync_opts * av_q2d(ost->enc->time_base) : ost->out_time;
    largest = std::max(largest, t);
  }
  Fcurrent_input = AFileIndex + 1;
  if (Fcurrent_input >= nb_input_files()) {
    AStopLoop = true;
    return;
  }
  Finput_files[Fcurrent_input]->ts_offset += std::llround(largest * AV_TIME_BASE);
  RemapJoinedStreams(Fcurrent_input);
}

void TCustomFFmpeg::RemapJoinedStreams(int AFileIndex) {
  for (auto& ostPtr : Fost_table) {
    TAVOutputStream& ost = *ostPtr;
    const AVMediaType type = ost.st->codecpar->codec_type;
    int best = -1;
    int64_t bestFrames = -1;
    for (size_t i = 0; i < Fist_table.size(); ++i) {
      const TAVInputStream& ist = *Fist_table[i];
      if (ist.file_index != AFileIndex || !ist.discard || ist.st->discard == AVDISCARD_ALL ||
          ist.st->codecpar->codec_type != type)
        continue;
      if (ist.st->nb_frames > bestFrames) {
        bestFrames = ist.st->nb_frames;
        best = static_cast<int>(i);
      }
    }
    if (best < 0) continue;  // this input has nothing for the stream; it just gets no more data
    TAVInputStream& ist = *Fist_table[best];
    ist.discard = false;
    ost.source_index = best;
    ost.sync_ist = best;
    if (ost.encoding_needed) {
      ist.decoding_needed = true;
      OpenDecoder(ist);
      ist.pts = 0;
      ist.next_pts = AV_NOPTS_VALUE;
      ist.is_start = false;  // the output already runs; no silence is owed at this point
    }
  }
}

void TCustomFFmpeg::FlushDecoders() {
  for (auto& ist : Fist_table)
    if (ist->decoding_needed && !ist->decoder_flushed && ist->dec) {
      DrainDecoder(*ist);
      ist->decoder_flushed = true;
    }
}

void TCustomFFmpeg::RequireWrittenFrames() {
  std::string empty;  // the input an output got nothing from
  for (const auto& entry : Foutput_files)
    if (entry->ctx->nb_streams == 0 && !Finput_files.empty()) empty = Finput_files[0]->FileName;
  for (const auto& ost : Fost_table) {
    const AVMediaType type = ost->st->codecpar->codec_type;
    // A subtitle stream may rightly stay empty; a picture or sound stream may not.
    if (ost->frame_number > 0 || (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)) continue;
    const TAVInputStream& ist = *Fist_table[ost->source_index];
    empty = Finput_files[ist.file_index]->FileName;
  }
  if (empty.empty()) return;
  // A file with a header and nothing else would read as a finished conversion: nothing is kept.
  for (auto& entry : Foutput_files) {
    entry->discard = true;
    entry->trailer_written = true;
  }
  throw FFmpegException("no frames were decoded from " + empty);
}

void TCustomFFmpeg::WriteTrailers() {
  const int outputs = FJoinMode ? std::min(1, nb_output_files()) : nb_output_files();
  for (int j = 0; j < outputs; ++j) {
    TOutputFileEntry& entry = *Foutput_files[j];
    if (!entry.header_written || entry.trailer_written) continue;
    entry.trailer_written = true;
    const int ret = av::av_write_trailer(entry.ctx);
    if (ret < 0) throw FFmpegException(entry.FileName + ": " + media::AVErrorString(ret));
  }
}

}  // namespace engine
