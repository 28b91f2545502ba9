#pragma once
// Inputs and outputs opened for a task, with what their streams were set up with when opened.
#include <array>
#include <string>
#include <vector>

#include "engine/ffmpeg/options/ffmpeg_options.h"
#include "engine/ffmpeg/part_file.h"
#include "media/av_handles.h"

namespace engine {

struct TInputFileEntry {
  AVFormatContext* ctx = nullptr;  // closed with media::CloseInput
  std::string FileName;
  int64_t ts_offset = 0;                       // microseconds added to every timestamp
  std::array<double, kMaxStreams> ts_scale{};  // 0 = none
  // Per stream: the decoder context filled from the stream's parameters and the decoding options, the
  // decoder forced by name (or none) and the options for opening it.
  std::vector<media::CodecContextPtr> dec;
  std::vector<const AVCodec*> forced_decoder;
  std::vector<AVDictionary*> dec_opts;

  TInputFileEntry() = default;
  TInputFileEntry(const TInputFileEntry&) = delete;
  TInputFileEntry& operator=(const TInputFileEntry&) = delete;
  ~TInputFileEntry();
};

// One output stream as made when the output was opened.
struct TOutputStreamSetup {
  AVStream* st = nullptr;
  bool stream_copy = false;
  media::CodecContextPtr enc;  // carries the settings; opened at the start of the conversion
  const AVCodec* encoder = nullptr;
  AVDictionary* enc_opts = nullptr;  // private options for avcodec_open2
  std::vector<TBitstreamFilterSpec> bsfs;
  // Video: the filter text and crop bands in force when the stream was made.
  std::string vfilters;
  int topBand = 0, bottomBand = 0, leftBand = 0, rightBand = 0;
  // The output's modern settings when the stream was made (option_state.h).
  bool keep_high_bit_depth = false;
  bool hardware_encoding = false;
  int video_quality = -1;
  // The input stream this one carries ("all streams"); -1: the usual choice of the best unused stream.
  int source_file = -1;
  int source_stream = -1;

  TOutputStreamSetup() = default;
  TOutputStreamSetup(const TOutputStreamSetup&) = delete;
  TOutputStreamSetup& operator=(const TOutputStreamSetup&) = delete;
  ~TOutputStreamSetup() { av::av_dict_free(&enc_opts); }
};

struct TOutputFileEntry {
  AVFormatContext* ctx = nullptr;
  std::string FileName;              // as the caller gave it (a path)
  std::string AVFileName;            // as handed to the libraries
  AVDictionary* mux_opts = nullptr;  // for avformat_write_header
  std::vector<std::unique_ptr<TOutputStreamSetup>> streams;
  bool created_file = false;  // we opened (and so created or truncated) the file
  // The path written while converting (part_file.h); empty once the file has its own name, or when the
  // output is written under its own name (a device, a protocol address, a picture sequence).
  TPartName PartName;
  bool header_written = false;
  bool trailer_written = false;
  bool discard = false;        // the conversion failed with nothing worth keeping: delete the file on close
  bool may_replace = true;     // TOutputOptions::Overwrite
  bool open_deferred = false;  // proved only; opened when the conversion starts
  bool all_streams = false;  // TOutputOptions::AllStreams: every stream, the tags and the cover carried over

  TOutputFileEntry() = default;
  TOutputFileEntry(const TOutputFileEntry&) = delete;
  TOutputFileEntry& operator=(const TOutputFileEntry&) = delete;
  // The path the file is written under now.
  const std::string& WrittenName() const { return PartName.empty() ? FileName : PartName.Path(); }
  // Closes the file, deletes it when it was left at 0 bytes, discarded or never finished, frees the context.
  ~TOutputFileEntry();
};

// 0 when the output file could be written: an existing file is writable (it is left as it is), or a new
// one can be created (it is created and removed again at once), or its folder is not there yet (a run
// makes the folder first, or says why it cannot). Otherwise a negative error code.
int ProveOutputCreatable(const std::string& APath);

}  // namespace engine
