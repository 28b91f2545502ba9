/*
 * Turns a BGR24 bitmap into a BMP, JPEG, PNG or GIF file with the media libraries' image encoders,
 * and chooses free snapshot file names. SavePicture converts the bitmap to the encoder's pixel
 * format, or for GIF reduces it to a palette picture through a filter graph. Encode then produces
 * one packet; for GIF only, the gif muxer wraps that packet into a complete file. The resulting
 * bytes are written atomically. NextSnapshotName and SnapshotBaseName build the saved name from
 * the media file's base, a number and the extension.
 */
#include "player/snapshot/picture_writer.h"

#include <filesystem>
#include <memory>

#include "base/atomic_file.h"
#include "base/text.h"
#include "media/av.h"
#include "media/av_error.h"
#include "media/av_handles.h"
#include "media/codec.h"

namespace player {

// Counted in bytes, not characters: NextSnapshotName trims the UTF-8 base so that base plus suffix
// stays within it.
constexpr size_t kMaxFileNameBytes = 255;  // what Linux file systems take for one name
namespace {

namespace fs = std::filesystem;
using media::CodecContextPtr;
using media::FilterGraphPtr;
using media::FramePtr;
using media::PacketPtr;
using media::SwsPtr;

// libjpeg's quality 90 is about qscale 2 for the mjpeg encoder.
constexpr int kJpegQScale = 2;

// The bitmap (BGR24) converted to the encoder's pixel format.
FramePtr Convert(const TBitmap& bitmap, AVPixelFormat format) {
  FramePtr frame(av::av_frame_alloc());
  frame->width = bitmap.Width;
  frame->height = bitmap.Height;
  frame->format = format;
  // Align 0 lets the library choose the buffer alignment; a nullptr result makes SavePicture
  // report "cannot convert the picture" unless a message is already set.
  if (av::av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  // Input and output sizes are equal, so only the pixel format changes; accurate rounding and full
  // horizontal chroma interpolation matter when the target is subsampled, as YUVJ420P is.
  const SwsPtr sws(
      av::sws_getContext(bitmap.Width, bitmap.Height, AV_PIX_FMT_BGR24, bitmap.Width, bitmap.Height, format,
                         SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
  if (!sws) return nullptr;
  // The bitmap is one packed plane, so only the first pointer and stride are used; the stride is
  // Width*3 because rows carry no padding.
  const uint8_t* src[4] = {bitmap.Pixels.data(), nullptr, nullptr, nullptr};
  const int srcStride[4] = {bitmap.Stride(), 0, 0, 0};
  // The slice from 0 to Height covers the whole picture in one call.
  av::sws_scale(sws.get(), src, srcStride, 0, bitmap.Height, frame->data, frame->linesize);
  return frame;
}

// Reduces the picture to 256 colours chosen from its own content (palettegen + paletteuse).
FramePtr Palettize(const TBitmap& bitmap, std::string& errMsg) {
  // The palette filters are fed RGB24 here, so the bitmap is converted to that first.
  FramePtr rgb = Convert(bitmap, AV_PIX_FMT_RGB24);
  if (!rgb) return nullptr;
  const FilterGraphPtr graph(av::avfilter_graph_alloc());
  AVFilterContext* src = nullptr;
  AVFilterContext* sink = nullptr;
  // The buffer source must know the frame's size and numeric pixel format before any frame
  // arrives; time base and aspect are fixed at 1/1.
  const std::string args = base::Format("video_size=%dx%d:pix_fmt=%d:time_base=1/1:pixel_aspect=1/1",
                                        bitmap.Width, bitmap.Height, static_cast<int>(AV_PIX_FMT_RGB24));
  int err = av::avfilter_graph_create_filter(&src, av::avfilter_get_by_name("buffer"), "in", args.c_str(),
                                             nullptr, graph.get());
  // Each step runs only while err is non-negative, so the first failure's code is the one reported
  // at the end.
  if (err >= 0)
    err = av::avfilter_graph_create_filter(&sink, av::avfilter_get_by_name("buffersink"), "out", nullptr,
                                           nullptr, graph.get());
  if (err >= 0) {
    // The source's output, named "in", is joined to the description's first unlabelled input
    // (split); the sink's input, named "out", is joined to its last unlabelled output
    // (paletteuse).
    AVFilterInOut* outputs = av::avfilter_inout_alloc();
    AVFilterInOut* inputs = av::avfilter_inout_alloc();
    outputs->name = av::av_strdup("in");
    outputs->filter_ctx = src;
    inputs->name = av::av_strdup("out");
    inputs->filter_ctx = sink;
    // split feeds the same picture to palettegen and paletteuse; stats_mode=single builds the
    // palette from this frame alone, and reserve_transparent=0 leaves all 256 entries for colours.
    err = av::avfilter_graph_parse_ptr(graph.get(),
                                       "split[a][b];[a]palettegen=stats_mode=single:reserve_transparent=0[p];"
                                       "[b][p]paletteuse=dither=sierra2_4a",
                                       &inputs, &outputs, nullptr);
    // Freed whether parsing succeeded or not, since parse_ptr leaves in these lists whatever stays
    // open.
    av::avfilter_inout_free(&inputs);
    av::avfilter_inout_free(&outputs);
  }
  if (err >= 0) err = av::avfilter_graph_config(graph.get(), nullptr);
  // The null frame marks the end of input so the filters flush what they hold and the sink can
  // hand over the result.
  if (err >= 0) err = av::av_buffersrc_add_frame_flags(src, rgb.get(), 0);
  if (err >= 0) err = av::av_buffersrc_add_frame_flags(src, nullptr, 0);
  FramePtr out(av::av_frame_alloc());
  // The one frame taken from the sink is the palette picture that Encode("gif") receives.
  if (err >= 0) err = av::av_buffersink_get_frame(sink, out.get());
  if (err < 0) {
    errMsg = "palette reduction failed: " + media::AVErrorString(err);
    return nullptr;
  }
  return out;
}

// Encodes one picture; the packet holds the whole image file for bmp, mjpeg and png.
bool Encode(const char* encoder, AVFrame* frame, PacketPtr& pkt, std::string& errMsg, bool jpeg) {
  // Looked up by name; a library build without that encoder fails here with "no <name> encoder".
  const AVCodec* codec = av::avcodec_find_encoder_by_name(encoder);
  if (!codec) {
    errMsg = std::string("no ") + encoder + " encoder";
    return false;
  }
  const CodecContextPtr enc(av::avcodec_alloc_context3(codec));
  enc->width = frame->width;
  enc->height = frame->height;
  enc->pix_fmt = static_cast<AVPixelFormat>(frame->format);
  enc->time_base = {1, 25};
  // The fixed quantiser becomes lambda FF_QP2LAMBDA*2; it is set on both the context and the
  // frame, and full colour range matches the YUVJ420P frame.
  if (jpeg) {
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    enc->global_quality = FF_QP2LAMBDA * kJpegQScale;
    frame->quality = enc->global_quality;
    enc->color_range = AVCOL_RANGE_JPEG;
  }
  int err = media::OpenCodec(enc.get(), codec, nullptr, nullptr);
  if (err >= 0) err = av::avcodec_send_frame(enc.get(), frame);
  // Draining with a null frame makes the encoder release its packet at once, so a single receive
  // call suffices.
  if (err >= 0) err = av::avcodec_send_frame(enc.get(), nullptr);
  pkt.reset(av::av_packet_alloc());
  if (err >= 0) err = av::avcodec_receive_packet(enc.get(), pkt.get());
  if (err < 0) {
    errMsg = std::string(encoder) + " encoding failed: " + media::AVErrorString(err);
    return false;
  }
  return true;
}

// A GIF file needs the container's header and trailer around the encoded image.
bool WrapGif(AVPacket* pkt, const AVFrame* frame, std::string& bytes, std::string& errMsg) {
  AVFormatContext* raw = nullptr;
  // The context is looked up by the short name "gif" with no file name; output goes to the memory
  // buffer opened below.
  if (av::avformat_alloc_output_context2(&raw, nullptr, "gif", nullptr) < 0 || !raw) {
    errMsg = "no gif muxer";
    return false;
  }
  // The deleter also closes and frees a memory buffer that is still open, so every early return
  // releases it; the success path closes the buffer itself and clears pb first.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> out(raw, [](AVFormatContext* f) {
    if (f->pb) {
      uint8_t* buf = nullptr;
      av::avio_close_dyn_buf(f->pb, &buf);
      av::av_free(buf);
      f->pb = nullptr;
    }
    av::avformat_free_context(f);
  });
  // The single stream describes the already encoded packet (GIF codec, picture size, PAL8), which
  // the muxer needs for its header.
  AVStream* st = av::avformat_new_stream(raw, nullptr);
  st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  st->codecpar->codec_id = AV_CODEC_ID_GIF;
  st->codecpar->width = frame->width;
  st->codecpar->height = frame->height;
  st->codecpar->format = AV_PIX_FMT_PAL8;
  // GIF frame delays are counted in hundredths of a second.
  st->time_base = {1, 100};
  int err = av::avio_open_dyn_buf(&raw->pb);
  AVDictionary* opts = nullptr;
  av::av_dict_set(&opts, "loop", "-1", 0);  // a still picture: no animation loop block
  if (err >= 0) err = av::avformat_write_header(raw, &opts);
  av::av_dict_free(&opts);
  // The muxer needs a stream index and timestamps: the only stream is 0 and the only picture is at
  // time 0.
  pkt->stream_index = 0;
  pkt->pts = pkt->dts = 0;
  if (err >= 0) err = av::av_write_frame(raw, pkt);
  if (err >= 0) err = av::av_write_trailer(raw);
  if (err < 0) {
    errMsg = "gif writing failed: " + media::AVErrorString(err);
    return false;
  }
  uint8_t* buf = nullptr;
  // Closing returns all that was written (header, image, trailer) with its size; pb is cleared so
  // the deleter does not close the buffer twice.
  const int size = av::avio_close_dyn_buf(raw->pb, &buf);
  raw->pb = nullptr;
  bytes.assign(reinterpret_cast<const char*>(buf), size);
  av::av_free(buf);
  return true;
}

}  // namespace

const char* PictureExtension(TPictureType type) {
  static const char* const ext[] = {".bmp", ".jpg", ".gif", ".png"};
  // Indexed by enum value, so this array must follow TPictureType's declaration order: BMP, JPG,
  // GIF, PNG.
  return ext[static_cast<int>(type)];
}

bool ParsePictureType(const std::string& text, TPictureType& type) {
  // The text is lower-cased first, so "JPEG" and "Jpg" both give ptJPG; type is left untouched
  // when the result is false.
  const std::string t = base::AsciiLower(text);
  if (t == "bmp")
    type = TPictureType::ptBMP;
  else if (t == "jpg" || t == "jpeg")
    type = TPictureType::ptJPG;
  else if (t == "gif")
    type = TPictureType::ptGIF;
  else if (t == "png")
    type = TPictureType::ptPNG;
  else
    return false;
  return true;
}

bool SavePicture(const TBitmap& bitmap, TPictureType type, const std::string& fileName, std::string& errMsg) {
  // An empty bitmap is refused before any library call.
  if (bitmap.Width <= 0 || bitmap.Height <= 0) {
    errMsg = "no picture";
    return false;
  }
  PacketPtr pkt;
  std::string bytes;
  FramePtr frame;
  bool ok = false;
  // Each branch prepares the format its encoder takes: BGR24 for BMP (the bitmap's own layout),
  // full-range YUV 4:2:0 for JPEG, RGB24 for PNG, a palette picture for GIF.
  switch (type) {
    case TPictureType::ptBMP:
      frame = Convert(bitmap, AV_PIX_FMT_BGR24);
      ok = frame && Encode("bmp", frame.get(), pkt, errMsg, false);
      break;
    case TPictureType::ptJPG:
      frame = Convert(bitmap, AV_PIX_FMT_YUVJ420P);
      ok = frame && Encode("mjpeg", frame.get(), pkt, errMsg, true);
      break;
    case TPictureType::ptPNG:
      frame = Convert(bitmap, AV_PIX_FMT_RGB24);
      ok = frame && Encode("png", frame.get(), pkt, errMsg, false);
      break;
    case TPictureType::ptGIF:
      frame = Palettize(bitmap, errMsg);
      // Short-circuit evaluation: a failed step stops the chain and keeps its own message; only
      // GIF fills bytes.
      ok = frame && Encode("gif", frame.get(), pkt, errMsg, false) &&
           WrapGif(pkt.get(), frame.get(), bytes, errMsg);
      break;
  }
  if (!ok) {
    // Convert fails without a message, so the generic one is used only when no step wrote one.
    if (errMsg.empty()) errMsg = "cannot convert the picture";
    return false;
  }
  // For BMP, JPEG and PNG the encoded packet is the whole file; GIF has already put its wrapped
  // file in bytes.
  if (bytes.empty()) bytes.assign(reinterpret_cast<const char*>(pkt->data), pkt->size);
  // Written whole under a temporary name first: a full disk never leaves a cut picture under its name.
  std::string reason;
  if (!base::WriteFileAtomically(fileName, bytes, reason)) {
    // For example "cannot write /out/a_1.png: " followed by the writer's reason.
    errMsg = "cannot write " + fileName + ": " + reason;
    return false;
  }
  return true;
}

std::string NextSnapshotName(const std::string& folder, const std::string& base, TPictureType type) {
  // No upper bound: counting from 1 continues until a name is free.
  for (int n = 1;; ++n) {
    const std::string suffix = "_" + std::to_string(n) + PictureExtension(type);
    // A long media name would make a picture name the file system refuses: the base gives way, cut at a
    // character boundary.
    std::string fitted = base;
    if (fitted.size() + suffix.size() > kMaxFileNameBytes) {
      // Worked example: a 260-byte base with "_1.jpg" (6 bytes) is cut to 249 bytes; a suffix of
      // 255 bytes or more would leave the base empty.
      fitted.resize(kMaxFileNameBytes > suffix.size() ? kMaxFileNameBytes - suffix.size() : 0);
      while (!fitted.empty() && (static_cast<unsigned char>(fitted.back()) & 0xC0) == 0x80) fitted.pop_back();
      if (!fitted.empty() && (static_cast<unsigned char>(fitted.back()) & 0x80)) fitted.pop_back();
    }
    const std::string name = folder + "/" + fitted + suffix;
    std::error_code ec;
    // An error while checking leaves ec set and counts as "does not exist", so that name is
    // returned; the name is checked but not reserved.
    if (!fs::exists(fs::path(name), ec)) return name;
  }
}

std::string SnapshotBaseName(const std::string& mediaFileName) {
  // stem() drops the folder and only the last extension, so "clip.part.avi" gives "clip.part".
  return fs::path(mediaFileName).stem().string();
}

}  // namespace player
