/*
 * Defines how each owning handle frees its object. Most overloads call the matching library free
 * function through the bound av and crt entry points. Codec contexts and inputs go through
 * CloseCodec and CloseInput, and an output closes its file before its context is freed.
 */
#include "media/av_handles.h"

#include "media/av.h"
#include "media/codec.h"
#include "media/unicode_io.h"

namespace media {

void TAVDeleter::operator()(AVCodecContext* ACtx) const { CloseCodec(&ACtx); }
void TAVDeleter::operator()(AVFrame* AFrame) const { av::av_frame_free(&AFrame); }
void TAVDeleter::operator()(AVPacket* APacket) const { av::av_packet_free(&APacket); }
void TAVDeleter::operator()(AVFilterGraph* AGraph) const { av::avfilter_graph_free(&AGraph); }
void TAVDeleter::operator()(AVBSFContext* ABsf) const { av::av_bsf_free(&ABsf); }
void TAVDeleter::operator()(AVAudioFifo* AFifo) const { av::av_audio_fifo_free(AFifo); }
void TAVDeleter::operator()(AVDictionary* ADict) const { av::av_dict_free(&ADict); }
void TAVDeleter::operator()(AVTXContext* ATx) const { av::av_tx_uninit(&ATx); }
void TAVDeleter::operator()(SwsContext* ASws) const { av::sws_freeContext(ASws); }
void TAVDeleter::operator()(SwrContext* ASwr) const { av::swr_free(&ASwr); }
void TAVDeleter::operator()(AVFormatContext* ACtx) const { av::avformat_free_context(ACtx); }
void TAVDeleter::operator()(uint8_t* ABuffer) const { av::av_free(ABuffer); }
void TAVDeleter::operator()(FILE* AFile) const { crt::fclose(AFile); }

// The buffer is reached through the context and freed first, because once avio_context_free has
// run the context can no longer be read.
void TAVDeleter::operator()(AVIOContext* AIO) const {
  av::av_freep(&AIO->buffer);
  av::avio_context_free(&AIO);
}

void TInputCloser::operator()(AVFormatContext* ACtx) const { CloseInput(&ACtx); }

void TOutputCloser::operator()(AVFormatContext* ACtx) const {
  // A format flagged AVFMT_NOFILE has no file of its own to close, and a null pb means no file was
  // opened.
  if (ACtx->pb && !(ACtx->oformat->flags & AVFMT_NOFILE)) CloseOutputIO(&ACtx->pb);
  av::avformat_free_context(ACtx);
}

}  // namespace media
