#pragma once
// The transcoding engine of one task: opens its inputs and outputs from the option state, then converts
// them on the calling thread (the component runs that on a worker thread). Decoding, filtering, scaling,
// resampling, encoding and muxing are the libraries' work; the engine maps streams, keeps audio and
// video in step with the output clock, enforces the limits, reports progress and cleans up.
//
// Threads: inputs and outputs are opened on the caller's thread before the conversion starts; the
// conversion tables and codecs then belong to the thread running Transcode(). Fields another thread may
// touch while a conversion runs are atomics (FBroken, FFinished, FPostHooks, FTotalOutputDuration).
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/wakeup.h"
#include "engine/converter/previewer.h"
#include "engine/ffmpeg/hardware/hw_select.h"
#include "engine/ffmpeg/options/ffmpeg_options.h"
#include "engine/ffmpeg/post_hooks.h"
#include "engine/records/options_records.h"
#include "media/av.h"
#include "media/av_handles.h"

namespace engine {

// Every error of the engine's preparation and conversion.
class FFmpegException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a conversion ended: by itself, by a stop request, or by an error.
enum class TConversionOutcome { coFinished, coStopped, coFailed };

class TCustomFFmpeg;

// The engine's own callbacks. They run on the thread that runs the conversion.
using TFFProgressEvent = std::function<void(TCustomFFmpeg* Sender, int AFileIndex, int AFrameNumber, int AFPS,
                                            float AQuality, float ABitRate, int64_t ACurrentSize,
                                            int64_t ACurrentDuration, int64_t ATotalDuration)>;
using TFFTerminateEvent = std::function<void(TCustomFFmpeg* Sender)>;
using TFFCustomHookEvent = std::function<void(TCustomFFmpeg* Sender, TBitmap24& ABitmap, int AFrameNumber,
                                              int64_t APTS, bool& AUpdate, bool& AStopHook)>;
using TFFPreviewBitmapEvent =
    std::function<void(TCustomFFmpeg* Sender, const TBitmap24& ABitmap, int AFrameNumber, int64_t APTS)>;

struct TAVInputFile;
struct TTaskHooks;
struct TAVInputStream;
struct TAVOutputStream;
struct THeldPicture;
struct TOutputFileEntry;
struct TInputFileEntry;
struct TOutputStreamSetup;

class TCustomFFmpeg : public TFFmpegOptions {
 public:
  // AMaxFiles: capacity of input and of output files, 1 to 512 (std::invalid_argument otherwise).
  explicit TCustomFFmpeg(int AMaxFiles = 20);
  ~TCustomFFmpeg() override;

  // Releases everything the engine holds, then every option to its default, the join, stop and finish
  // flags cleared, the post hooks cleared and the expected duration unknown. A new task starts here.
  void ResetEngine();

  // --- Opening (caller's thread, before the conversion) ---
  // Translates the record (when given) and opens the input. False with LastErrMsg() on failure; the
  // input counter is then unchanged. Never throws.
  bool AddInputFile(const std::string& AFileName, const TInputOptions* AOptions);
  // Translates the record (when given; its Join flag), opens the output (which creates the file empty)
  // and adds the record's extra streams. False with LastErrMsg() on failure. Never throws.
  bool SetOutputFile(const std::string& AFileName, const TOutputOptions* AOptions);
  // The opens alone, from the option state as it stands.
  bool OpenInputFile(const std::string& AFileName);
  // Number of output entries after the open (join mode repeats the entry per input), or -1.
  int OpenOutputFile(const std::string& AFileName, bool AJoin);
  // On: outputs are set up but their files are not opened, only proved creatable. A task that checks
  // whether a job could be converted must not create, truncate or delete anything the user has.
  void SetProveOutputsOnly(bool AOn) { FProveOutputsOnly = AOn; }
  // On: plain output files are proved creatable when set up and opened (their part files made) only when
  // the conversion starts, so a task waiting its turn leaves nothing on disk.
  void SetOpenOutputsAtStart(bool AOn) { FOpenOutputsAtStart = AOn; }

  // --- Conversion (one thread) ---
  // Preparation, loop, flush, trailers, last report, codecs closed, FFinished. Throws FFmpegException
  // (or std::exception) on errors. A stop request ends the loop; the outputs still get their trailers.
  void Transcode();
  // The whole worker body on the calling thread: Transcode, close the codecs, release everything. Each
  // step runs even when an earlier one failed; errors are logged at llQuiet and land in FFatalException
  // and FFatalMessage. The terminate callback is not called (the component does that).
  TConversionOutcome RunConversion();
  void CloseEncoders();
  void CloseDecoders();
  // Releases inputs, outputs (deleting an output file left at 0 bytes), codecs and tables.
  void CleanUp();
  // Closes the outputs of a task that will never convert, so their unfinished files go at once rather
  // than with the task (part_file.cpp).
  void DiscardOutputs();
  // The part files the outputs are written as (part_file.cpp); set when the outputs are added.
  std::vector<std::string> PartPaths() const;

  // Threads each decoder and encoder of the conversion may use, 1 or more (1: none of their own). With
  // AShareOfCores the count is the task's share of the machine, which a codec that threads whole frames
  // by itself (libx264) turns into its own automatic count for that many cores; otherwise every codec
  // gets the count as it stands. Set before the conversion starts; the codecs take it when they open.
  void SetCodecThreads(int ACount, bool AShareOfCores = false) {
    FCodecThreads = ACount < 1 ? 1 : ACount;
    FCodecThreadsShare = AShareOfCores;
  }
  int CodecThreads() const { return FCodecThreads; }

  // The name the first output was saved under when it could not take the one asked for; "" otherwise.
  const std::string& SavedOutputName() const { return FSavedOutputName; }

  // Stop request: the loop ends at its next turn, and a blocked read returns at once.
  void RequestStop() {
    FBroken = true;
    FStopWake.Notify();  // ends a rate-emulation wait at once
  }

  // Post hooks, changed under the process-wide post-hook lock. Without phPreview the task's preview
  // window closes (once the lock is released: closing waits for the main thread).
  void SetPostHooks(TPostHooks AHooks);
  // One hook on or off, as one change under the lock.
  void ChangePostHook(TPostHook AHook, bool AOn);
  TPostHooks PostHooks() const { return FPostHooks.load(); }

  // The opened input, for a probe that describes it without opening the file again.
  AVFormatContext* InputContext(int AIndex) const;

  const std::string& LastErrMsg() const { return FLastErrMsg; }
  bool Finished() const { return FFinished.load(); }
  bool FatalException() const { return FFatalException; }
  const std::string& FatalMessage() const { return FFatalMessage; }
  int nb_input_files() const { return static_cast<int>(Finput_files.size()); }
  int nb_output_files() const { return static_cast<int>(Foutput_files.size()); }
  int64_t TotalOutputDuration() const { return FTotalOutputDuration.load(); }
  bool JoinMode() const { return FJoinMode; }

  // --- Life cycle, read and written across threads where atomic ---
  std::atomic<bool> FBroken{false};    // stop requested
  base::TWakeup FStopWake;             // notified by RequestStop
  std::atomic<bool> FFinished{false};  // the loop ended by itself
  // Written by the thread running the worker body, read after it ended.
  bool FFatalException = false;
  std::string FFatalMessage;
  std::atomic<int64_t> FTotalOutputDuration{-1};  // microseconds, -1 unknown
  std::string FLastErrMsg;                        // caller's thread: the last failed open
  int64_t ReportInterval = 500000;                // microseconds between progress reports
  int64_t PreviewInterval = 100000;               // microseconds between preview frames
  bool FJoinMode = false;
  bool FProveOutputsOnly = false;
  bool FOpenOutputsAtStart = false;
  std::string FSavedOutputName;  // written by the thread running the worker body, read after it ended

  // Callbacks; set before the conversion starts. FOnCustomHook is unbound by the worker when the
  // handler asks to stop hooking.
  TFFProgressEvent FOnProgress;
  TFFTerminateEvent FOnTerminate;
  TFFCustomHookEvent FOnCustomHook;
  TFFPreviewBitmapEvent FOnPreviewBitmap;
  // Makes the task's preview window with the first preview picture; empty: no window (phPreview drops).
  TPreviewerFactory FPreviewerFactory;
  // How the graphics card's encoder is found (the system's by default; tests give their own).
  THardwareProbe FHardwareProbe = SystemHardwareProbe();

 protected:
  // Called at the top of every loop turn, holding no lock: a paused worker halts here.
  virtual void CheckPause() {}
  // A part file was made when the conversion started (its outputs' opening waited for the start).
  virtual void PartFileMade(const std::string& /*APath*/) {}
  // Pre-processing of every decoded video picture (frame hooks, custom hook; deinterlacing is the
  // "yadif" filter at the head of the output's filter graph). AFrame may be changed in place;
  // AHookFrameNumber counts the task's decoded pictures from 1. The output keeps a reference to the
  // picture until its time comes, so new data must come in buffers the frame owns (frame_hooks.cpp).
  virtual void PreProcessPicture(TAVInputStream& AIst, AVFrame* AFrame, int AHookFrameNumber);
  // Post hooks of every encoded video picture (or written raw picture): the picture given to the
  // encoder and its output time in microseconds (kNoTime when unknown) (post_hooks.cpp).
  virtual void RunPostHooks(const AVFrame* APicture, const AVCodecContext* AEncoder, int64_t APTS);
  // Whether a custom hook or frame hooks are active (video stream copy refuses them).
  virtual bool HasCustomHook() const { return static_cast<bool>(FOnCustomHook); }
  virtual bool HasFrameHooks() const;
  // Releases the hooks' own resources during CleanUp: the chain (each hook's "Release"), the
  // conversion contexts and the preview window.
  virtual void ReleaseHooks();

  // Hooks of the option state.
  int InputFileCount() const override { return nb_input_files(); }
  int OutputFileCount() const override { return nb_output_files(); }
  std::vector<AVRational> InputVideoTimeBases() const override;
  void DoNewStream(AVMediaType AType) override;
  bool DoAddFrameHook(const std::string& AArgs) override;
  void DoSetTotalOutputDuration(int64_t AMicroseconds) override { FTotalOutputDuration = AMicroseconds; }

  std::atomic<TPostHooks> FPostHooks{0};  // guarded for changes by the process-wide post-hook lock
  int FHookFrameNumber = 0;               // decoded video pictures of the conversion
  std::unique_ptr<TTaskHooks> FHooks;     // frame_hooks.h says which thread owns what

 private:
  // Opening (open_input.cpp, open_output.cpp, new_streams.cpp, codec_lookup.cpp).
  AVCodecID LookupCodec(const std::string& AName, AVMediaType AType, bool AEncoder, int AStrict);
  void NewVideoStream(AVFormatContext* AOc, int AFileIndex);
  void NewAudioStream(AVFormatContext* AOc, int AFileIndex);
  void NewSubtitleStream(AVFormatContext* AOc, int AFileIndex);
  TOutputStreamSetup& NewStreamCommon(AVFormatContext* AOc, int AFileIndex, AVMediaType AType);
  void ReadInputParameters(TInputFileEntry& AEntry, int AStreamIndex);
  void ClearPendingInputSettings();
  bool HasInputStreamOfType(AVMediaType AType, bool AFirstInputOnly) const;
  bool OutputIsInput(const std::string& AFileName) const;
  // Steps of OpenInputFile; a failing one sets FLastErrMsg and returns false.
  bool TakeAskedInputFormat(const AVInputFormat*& AFormat);
  AVDictionary* InputOpenOptions(AVFormatContext* ACtx, bool AFormatForced);
  bool ForceInputDecoders(AVFormatContext* ACtx, std::array<const AVCodec*, 3>& AForced);
  bool OpenInputContext(TInputFileEntry& AEntry, const AVInputFormat* AFormat, media::DictPtr& AOptions);
  bool SelectProgram(AVFormatContext* AIc);
  bool ReadStreamInfo(const TInputFileEntry& AEntry);
  int64_t SeekToStartTime(const TInputFileEntry& AEntry);
  bool SetupInputDecoders(TInputFileEntry& AEntry, const std::array<const AVCodec*, 3>& AForced);
  void AddOpenedInput(std::unique_ptr<TInputFileEntry> AEntry, int64_t AStartTimestamp);
  // Steps of OpenOutputFile; a failing one sets FLastErrMsg (or returns the reason as text).
  struct TOutputStreamKinds {
    bool Video = false, Audio = false, Subtitle = false;
  };
  const AVOutputFormat* TakeOutputFormat(const std::string& AFileName);
  bool ChooseOutputStreams(const AVOutputFormat* AFormat, bool AJoin, TOutputStreamKinds& AKinds);
  std::string AddOutputStreams(AVFormatContext* AOc, int AFileIndex, const TOutputStreamKinds& AKinds);
  // The same for an output that carries every stream of the first input (all_streams.cpp).
  std::string AddAllStreams(AVFormatContext* AOc, int AFileIndex, const TOutputStreamKinds& AKinds);
  // Steps of AddAllStreams: what it keeps while it walks the first input's streams, one step per kind.
  struct TAllStreamsWalk {
    AVFormatContext* Oc;
    int FileIndex;
    const AVFormatContext* Ic;
    TOutputStreamKinds Kinds;
    bool CopyOnly;
    std::string VideoCodec, AudioCodec;  // the pending codec each stream of the kind gets
    int VideoCopy, AudioCopy;
    uint32_t VideoTag, AudioTag;
    int MainVideo;
    const AVStream* Cover;               // Matroska's, attached after the walk
    std::vector<const AVStream*> Files;  // attached files for Matroska, attached after the walk
  };
  std::string AddAllVideo(TAllStreamsWalk& AWalk, int AIndex);
  std::string AddAllAudio(const TAllStreamsWalk& AWalk, int AIndex);
  std::string AddAllSubtitle(const TAllStreamsWalk& AWalk, int AIndex);
  TOutputStreamSetup& MapToFirstInput(int AFileIndex, int AStream);
  void SetOutputMetadata(AVFormatContext* AOc);
  std::string OpenOutputTarget(TOutputFileEntry& AEntry, const std::string& AFileName);
  void SetMuxerOptions(TOutputFileEntry& AEntry);
  void EnterJoinMode(const std::shared_ptr<TOutputFileEntry>& AEntry);
  // Encoder set-up of new streams (new_streams.cpp).
  media::CodecContextPtr NewEncoderContext(TOutputStreamSetup& ASetup, AVFormatContext* AOc,
                                           AVMediaType AType, const std::string& APendingName,
                                           uint32_t AAskedTag);
  void SetupVideoEncoder(TOutputStreamSetup& ASetup, AVFormatContext* AOc, AVRational ASar);
  void SetVideoRateControl(AVCodecContext* AEnc);
  void SetupAudioEncoder(TOutputStreamSetup& ASetup, AVFormatContext* AOc);
  // Opens (or only proves) the entry's file, under its part name when it has one; "" or the error text
  // (part_file.cpp).
  std::string OpenWrittenFile(TOutputFileEntry& AEntry, const std::string& AFileName);
  std::string OpenEntryFile(TOutputFileEntry& AEntry, const std::string& AFileName);
  // The files whose opening waited for the conversion's start; throws when one cannot be opened.
  void OpenDeferredOutputs();
  // After the conversion, before CleanUp: finished or stopped outputs take their names, a failed task's
  // are marked for removal. Throws when a file cannot be closed or named (part_file.cpp).
  void FinishOutputFiles();
  // Preparation (prepare.cpp, prepare_codecs.cpp).
  void Prepare();
  void BuildInputTables();
  void BuildOutputTables();
  void MapStreams();
  void SetupStreamCopy(TAVOutputStream& AOst, TAVInputStream& AIst);
  void SetupEncoder(TAVOutputStream& AOst, TAVInputStream& AIst);
  void KeepBitRateWithinLimits(AVCodecContext* AEnc);
  // Bit depth, colour description and HDR10 metadata of the source on a video encoder (keep_source.cpp).
  void KeepSourcePicture(TAVOutputStream& AOst, const TAVInputStream& AIst);
  // libx265's own log level, from the log bridge's (keep_source.cpp).
  void MatchEncoderLogLevel(TAVOutputStream& AOst);
  // With "hardware encoding", the graphics card's encoder in place of libx264/libx265 when one opens
  // with the stream's settings; otherwise the log says why the software encoder stays (hw_use.cpp).
  void UseHardwareEncoder(TAVOutputStream& AOst);
  // Hands the upload filters of a video graph the stream's device, before the graph is configured.
  void GiveFiltersHardwareDevice(TAVOutputStream& AOst);
  void SetupTwoPass(TAVOutputStream& AOst, int AOutputIndex);
  void ApplyCodecThreads();
  void OpenEncoders();
  void InitBitstreamFilters(TAVOutputStream& AOst);
  void TakeSubtitleHeader(TAVOutputStream& AOst);
  void OpenDecoders();
  void CopyMetadataAndChapters();
  void CopyGlobalTags(TOutputFileEntry& AEntry, const AVFormatContext* AInput);
  void WriteHeaders();
  void LogStreamMapping();
  void BuildVideoFilters(TAVOutputStream& AOst, TAVInputStream& AIst);
  // The loop (transcode_loop.cpp, process_packet.cpp).
  void Loop();
  // Steps of one loop turn.
  enum class TReadResult { rrPacket, rrRetry, rrEnd };
  bool WaitForInputs();
  bool FileSizeLimitReached() const;
  TReadResult ReadPacket(int AFileIndex);
  TAVInputStream* PacketStream(int AFileIndex, const AVPacket* APkt);
  void AdjustPacketTimes(TInputFileEntry& AInput, TAVInputStream& AIst, AVPacket* APkt);
  bool PastRecordingTime(const TAVInputStream& AIst, const AVPacket* APkt) const;
  void DecodePacket(TAVInputStream& AIst, AVPacket* APkt);
  void ReportWhenDue(int AFileIndex);
  int ChooseInput();
  void JoinSwitch(int AFileIndex, bool& AStopLoop);
  bool ProcessPacket(TAVInputStream& AIst, AVPacket* APkt);
  void DrainDecoder(TAVInputStream& AIst);
  void OpenDecoder(TAVInputStream& AIst);
  void RemapJoinedStreams(int AFileIndex);
  void FilterAndMux(TAVOutputStream& AOst, size_t AFilter, AVPacket* APkt);
  bool DecodeFrames(TAVInputStream& AIst, AVPacket* APkt);
  bool DecodeSubtitle(TAVInputStream& AIst, AVPacket* APkt);
  void CopyPacket(TAVInputStream& AIst, const AVPacket* APkt);
  void OutputVideoFrame(TAVInputStream& AIst, AVFrame* AFrame);
  void OutputAudioFrame(TAVInputStream& AIst, AVFrame* AFrame);
  void OutputSubtitle(TAVInputStream& AIst, AVSubtitle* ASub);
  void FlushEncoder(TAVOutputStream& AOst);
  void DrainVideoFilters(TAVOutputStream& AOst);
  void FlushDecoders();
  // Fails the conversion (and discards its outputs) when an output has no streams or a picture or sound
  // stream got no frame.
  void RequireWrittenFrames();
  void WriteTrailers();
  // The output position (encoder units) of an input time APosition, given the position AExpected the
  // output stands at: a jump beyond ASlack that no real gap explains (more than a few seconds, or past
  // the expected duration) is a discontinuity, and the time is moved to AExpected (timestamp_jumps.cpp).
  double ResyncOnJump(TAVOutputStream& AOst, const TAVInputStream& AIst, double APosition, double AExpected,
                      double AUnitsPerSecond, double ASlack);
  // Video and audio out (video_out.cpp, audio_out.cpp).
  void DoVideoOut(TAVOutputStream& AOst, AVFrame* APicture, int64_t APts);
  bool ConstantRateVideo(const TAVOutputStream& AOst) const;
  int VideoSlots(TAVOutputStream& AOst, double AStart);
  void SendVideoSlots(TAVOutputStream& AOst, bool AAll);
  void SendVideoSlot(TAVOutputStream& AOst, THeldPicture& AHeld);
  AVFrame* ScaleVideo(TAVOutputStream& AOst, TAVInputStream& AIst, AVFrame* APicture);
  void EncodeVideo(TAVOutputStream& AOst, AVFrame* APicture);
  void DoAudioOut(TAVOutputStream& AOst, TAVInputStream& AIst, AVFrame* AFrame);
  bool ConvertAudio(TAVOutputStream& AOst, AVFrame* AFrame, const uint8_t* const*& AData, int& ASamples);
  int SyncAudio(TAVOutputStream& AOst, TAVInputStream& AIst, int ASamples);
  void EnsureResampler(TAVOutputStream& AOst, const AVFrame* AFrame);
  void EncodeAudioFifo(TAVOutputStream& AOst, bool ADraining);
  void SendAndReceive(TAVOutputStream& AOst, const AVFrame* AFrame);
  void WriteSilence(TAVOutputStream& AOst, int ASamples);
  void WritePacket(TAVOutputStream& AOst, AVPacket* APkt);
  void MuxPacket(TAVOutputStream& AOst, AVPacket* APkt);
  // Hooks (frame_hooks.cpp, post_hooks.cpp).
  void RunFrameHooks(AVFrame* APicture, int64_t APTS);
  void RunCustomHook(AVFrame* APicture, int64_t APTS, int AFrameNumber);
  bool WriteBackHookBitmap(AVFrame* APicture);
  // Reports (report.cpp).
  void PrintReport(bool AIsLastReport, int AFileIndex);
  // The first progress report (kStartReport), before the first packet.
  void ReportStart();
  // Steps of PrintReport: what the line says of the first video output, and the time written so far.
  struct TReportFigures {
    bool Video = false;
    int FrameNumber = -1, Fps = -1;
    float Quality = -1.0f;
    double OutputTime = 1e10;
  };
  bool DescribeStreams(bool AIsLastReport, double AElapsed, std::string& ALine,
                       TReportFigures& AFigures) const;
  void ReportProgress(int AFileIndex, int64_t ATotalSize, const TReportFigures& AFigures, std::string& ALine);
  void LogMuxingOverhead(int64_t ATotalSize);
  void WriteVideoStats(TAVOutputStream& AOst, int AFrameSize);
  int64_t OutputSize() const;
  std::string PsnrText(const TAVOutputStream& AOst, bool AWholeStream) const;

  // --- Opened files (caller's thread, then the conversion's thread) ---
  std::vector<std::unique_ptr<TInputFileEntry>> Finput_files;
  // One entry per output; join mode repeats the same context once per input.
  std::vector<std::shared_ptr<TOutputFileEntry>> Foutput_files;

  // --- Conversion tables (the conversion's thread; freed when it ends) ---
  std::vector<TAVInputFile> Ffile_table;
  std::vector<std::unique_ptr<TAVInputStream>> Fist_table;
  std::vector<std::unique_ptr<TAVOutputStream>> Fost_table;
  int Fnb_ostreams_per_entry = 0;  // join mode's block size
  int Fcurrent_input = 0;          // join mode
  std::vector<bool> Fno_packet;    // per input: no packet was available this turn
  int64_t Ftimer_start = 0;
  int64_t Flast_report_time = 0;
  int64_t Fvideo_size = 0;
  int64_t Faudio_size = 0;
  int64_t Fextra_size = 0;
  int Fnb_frames_dup = 0;
  int Fnb_frames_drop = 0;
  bool FShowDupOrDrop = false;
  bool FTimestampJumpLogged = false;    // the log says it once per conversion
  std::array<int, 32> Fqp_histogram{};  // encoded video frames per quantizer
  media::FilePtr Fvstats_file;          // video statistics, opened on first use
  int FCodecThreads = 1;                // see SetCodecThreads
  bool FCodecThreadsShare = false;      // FCodecThreads is a share of the cores, not a count asked for
  media::PacketPtr Fpkt;                // reused read and encode packets
  media::PacketPtr Fenc_pkt;
};

}  // namespace engine
