// The quality levels of the constant-quality encoders: for each encoder's three levels, the output size
// and the luma PSNR against the source (every picture decoded and compared here), so the levels of
// different encoders can be set to give similar quality.
//
//   bench_quality_levels_bench [--seconds N] [--size WxH] [--levels ENCODER=A,B,C]...
//   defaults: 2 s at 640x360, the levels of the presets 2900, 2901, 2904 and 2906 (the catalogue's);
//   --levels tries others for one encoder
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "fixtures/media_fixtures.h"
#include "media/av.h"
#include "media/av_handles.h"
#include "media/codec.h"
#include "media/ff_logger.h"
#include "media/ffmpeg_loader.h"

namespace {

namespace fs = std::filesystem;

// One encoder as the benchmark runs it: the codec name given to the engine, the output file's
// extension, the extra options passed as newline-separated text, and its three quality values.
struct Encoder {
  std::string name;
  std::string ext;
  std::string settings;  // the preset's speed settings
  // Levels stay 0 when the catalogue lists fewer than three entries, and are -1 when an entry
  // carries no quality.
  int levels[3];         // high quality, standard, smaller file
};

// One preset per constant-quality encoder; its levels and speed settings come from the catalogue.
std::vector<Encoder> PresetEncoders() {
  std::vector<Encoder> encoders;
  for (const int key : {2900, 2901, 2904, 2906}) {
    const catalogue::TPresetDefaults* defaults = catalogue::FindDefaults(key);
    const catalogue::TPresetChoices* choices = catalogue::FindChoices(key);
    const catalogue::TEncoderSettings* settings = catalogue::FindEncoderSettings(key);
    // A preset lacking any of its three catalogue records is skipped, so fewer than four encoders
    // may be measured.
    if (defaults == nullptr || choices == nullptr || settings == nullptr) continue;
    Encoder encoder{defaults->VideoCodec, defaults->FileExt, "", {}};
    // Only the speed settings: the muxer's flags and a forced picture format are not the encoder's.
    for (const std::string& option : settings->Options)
      if (option.rfind("movflags=", 0) != 0 && option.rfind("pix_fmt=", 0) != 0 &&
          option.rfind("vtag=", 0) != 0)
        encoder.settings += option + "\n";
    // The first three entries of the preset's video bitrate list are taken as its levels, in list
    // order.
    const auto& entries = (*choices)[catalogue::TChooser::VideoBitrate].List->Entries;
    for (size_t i = 0; i < 3 && i < entries.size(); ++i)
      encoder.levels[i] = catalogue::EntryQuality(entries[i]).value_or(-1);
    encoders.push_back(encoder);
  }
  return encoders;
}

// Calls AOnPicture with every decoded picture of the first video stream, converted to 8-bit 4:2:0.
void EachPicture(const std::string& APath, const std::function<void(const AVFrame&)>& AOnPicture) {
  AVFormatContext* raw = nullptr;
  // On failure nothing is reported, so Lumas returns no pictures and Psnr then yields 0.
  if (av::avformat_open_input(&raw, APath.c_str(), nullptr, nullptr) < 0) return;
  // Ownership passes to the handle only after the open succeeds, so a failed open has nothing to
  // close.
  media::InputContextPtr ic(raw);
  media::FindStreamInfo(raw);
  const int index = av::av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return;
  const AVCodecParameters* par = raw->streams[index]->codecpar;
  media::CodecContextPtr dec(av::avcodec_alloc_context3(nullptr));
  av::avcodec_parameters_to_context(dec.get(), par);
  if (media::OpenCodec(dec.get(), av::avcodec_find_decoder(par->codec_id), nullptr, nullptr) < 0) return;
  const media::PacketPtr pkt(av::av_packet_alloc());
  const media::FramePtr frame(av::av_frame_alloc());
  const media::FramePtr converted(av::av_frame_alloc());
  media::SwsPtr sws;
  // Takes every picture the decoder has ready; called after each packet and again after the flush.
  const auto drain = [&] {
    while (av::avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
      if (frame->format == AV_PIX_FMT_YUV420P) {
        AOnPicture(*frame);
      } else {
        // The cached context is reused while size and format stay the same; release hands the old
        // one in, and reset takes back whichever one is returned.
        sws.reset(av::sws_getCachedContext(
            sws.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
            frame->width, frame->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
        // av_frame_get_buffer wants a frame with no buffers, so each picture gets fresh planes.
        av::av_frame_unref(converted.get());
        converted->width = frame->width;
        converted->height = frame->height;
        converted->format = AV_PIX_FMT_YUV420P;
        av::av_frame_get_buffer(converted.get(), 0);
        av::sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, converted->data,
                      converted->linesize);
        AOnPicture(*converted);
      }
      // The picture's buffers are released right after the callback, so a callback must copy
      // whatever it keeps.
      av::av_frame_unref(frame.get());
    }
  };
  while (av::av_read_frame(raw, pkt.get()) >= 0) {
    if (pkt->stream_index == index) {
      av::avcodec_send_packet(dec.get(), pkt.get());
      drain();
    }
    av::av_packet_unref(pkt.get());
  }
  // A null packet flushes the decoder, so pictures it still holds (for example reordered ones) are
  // also delivered.
  av::avcodec_send_packet(dec.get(), nullptr);
  drain();
}

// Luma of every picture, in order.
std::vector<std::vector<uint8_t>> Lumas(const std::string& APath) {
  std::vector<std::vector<uint8_t>> pictures;
  EachPicture(APath, [&](const AVFrame& AFrame) {
    // Rows are copied one at a time because linesize can exceed the width through padding; the
    // result is packed at width bytes per row.
    std::vector<uint8_t> luma(static_cast<size_t>(AFrame.width) * static_cast<size_t>(AFrame.height));
    for (int y = 0; y < AFrame.height; ++y)
      std::memcpy(&luma[static_cast<size_t>(y) * static_cast<size_t>(AFrame.width)],
                  AFrame.data[0] + y * AFrame.linesize[0], static_cast<size_t>(AFrame.width));
    pictures.push_back(std::move(luma));
  });
  return pictures;
}

// The PSNR of the whole sequence's luma (mean squared error over every picture).
double Psnr(const std::vector<std::vector<uint8_t>>& ASource,
            const std::vector<std::vector<uint8_t>>& AOutput) {
  double sum = 0;
  size_t samples = 0;
  // Only pictures present in both sequences are compared; extra pictures at either end are
  // ignored.
  for (size_t i = 0; i < ASource.size() && i < AOutput.size(); ++i) {
    // A size mismatch makes the whole result 0 rather than a misleading figure.
    if (ASource[i].size() != AOutput[i].size()) return 0;
    for (size_t k = 0; k < ASource[i].size(); ++k) {
      const double d = static_cast<double>(ASource[i][k]) - AOutput[i][k];
      sum += d * d;
    }
    samples += ASource[i].size();
  }
  if (!samples) return 0;
  const double mse = sum / static_cast<double>(samples);
  // For example an mse of 1 gives 10 * log10(65025), about 48.13 dB; identical luma gives 99
  // instead of an infinite value.
  return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

bool Convert(const std::string& AInput, const std::string& AOutput, const Encoder& AEncoder, int ALevel) {
  engine::TCustomFFmpeg task(20);
  task.ResetEngine();
  task.ParseOption("v", "0");
  task.SetCodecThreads(2);
  if (!task.AddInputFile(AInput, nullptr)) return false;
  engine::TOutputOptions options;
  options.VideoCodec = AEncoder.name;
  options.DisableAudio = true;
  // The level goes to the engine as the video quality, and the speed settings go as extra options.
  options.VideoQuality = ALevel;
  options.ExtOptions = AEncoder.settings;
  if (!task.SetOutputFile(AOutput, &options)) {
    std::fprintf(stderr, "%s\n", task.LastErrMsg().c_str());
    return false;
  }
  // Only a finished conversion counts; any other outcome is reported as FAILED by the caller.
  return task.RunConversion() == engine::TConversionOutcome::coFinished;
}

}  // namespace

int main(int argc, char** argv) {
  media::SetupFloatingPoint();
  // Presets are read before the arguments so that --levels can overwrite their levels.
  std::vector<Encoder> encoders = PresetEncoders();
  double seconds = 2;
  int width = 640, height = 360;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
    // If the text doesn't match WxH, any value sscanf did not read keeps its previous setting.
    if (!std::strcmp(argv[i], "--size") && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &width, &height);
    if (!std::strcmp(argv[i], "--levels") && i + 1 < argc) {
      const std::string text = argv[++i];
      const size_t eq = text.find('=');
      for (Encoder& encoder : encoders)
        if (eq != std::string::npos && text.compare(0, eq, encoder.name) == 0)
          std::sscanf(text.c_str() + eq + 1, "%d,%d,%d", &encoder.levels[0], &encoder.levels[1],
                      &encoder.levels[2]);
    }
  }
  if (!media::Loader().Load(media::kConverterLibraries)) {
    std::fprintf(stderr, "%s\n", media::Loader().LastErrMsg().c_str());
    return 1;
  }
  media::FFLogger().SetLogLevel(media::TLogLevel::llError);
  // A lossless source (FFV1), so the PSNR measures the encoder alone.
  const std::string source = fixtures::MakeClip({.name = "quality_levels_source.mkv",
                                                 .width = width,
                                                 .height = height,
                                                 .seconds = seconds,
                                                 .video_codec = "ffv1",
                                                 .audio_codec = ""});
  // The source is decoded once and its luma reused for every output's comparison.
  const auto sourceLumas = Lumas(source);
  const std::string outDir = fixtures::FixtureDir() + "/bench_quality_out";
  // Outputs left over from an earlier run are cleared so file sizes belong to this run.
  fs::remove_all(outDir);
  fs::create_directories(outDir);
  std::printf("source: %dx%d, %.1f s, %zu pictures (moving test pattern, FFV1)\n", width, height, seconds,
              sourceLumas.size());
  std::printf("%-11s %-6s %10s %10s %9s\n", "encoder", "level", "size KB", "kbit/s", "PSNR-Y dB");
  for (const Encoder& encoder : encoders)
    for (int level : encoder.levels) {
      const std::string output = outDir + "/" + encoder.name + "_" + std::to_string(level) + encoder.ext;
      if (!Convert(source, output, encoder, level)) {
        std::printf("%-11s %-6d FAILED\n", encoder.name.c_str(), level);
        continue;
      }
      const double bytes = static_cast<double>(fs::file_size(output));
      // The bit rate counts the whole file, container included: 250000 bytes over 2 s gives 1000
      // kbit/s.
      std::printf("%-11s %-6d %10.1f %10.1f %9.2f\n", encoder.name.c_str(), level, bytes / 1024,
                  bytes * 8 / 1000 / seconds, Psnr(sourceLumas, Lumas(output)));
      // Each row is flushed so results show while later conversions are still running.
      std::fflush(stdout);
    }
  // Only the outputs are removed; the generated source clip stays in the fixture directory.
  fs::remove_all(outDir);
  return 0;
}
