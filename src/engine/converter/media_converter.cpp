#include "engine/converter/media_converter.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "base/main_thread.h"
#include "base/text.h"
#include "engine/converter/ext_option_lines.h"
#include "engine/converter/ffmpeg_task.h"
#include "engine/converter/thread_share.h"
#include "media/av_probe.h"
#include "media/ff_logger.h"

namespace engine {
namespace {

// The converter's library set.
constexpr media::TLibraries kConverterLibs = media::kConverterLibraries;
// The grace of a stopped task that shows no sign of life: a stop ends the run within about a second even
// with a task stuck inside a library call, while a healthy one finishes its file off well within it (a
// stopped conversion does not flush its encoders).
constexpr int64_t kStopGraceMicros = 1000000;

// Adds a file to a task's inputs or outputs (AKind): refused when the list is full; a refusal of the
// task, or an exception, becomes AErrMsg.
template <class TAdd>
bool AddFileGuarded(TFFmpeg& ATask, const char* AKind, int ACount, std::string& AErrMsg, TAdd AAdd) {
  if (ACount >= ATask.MaxFiles()) {
    AErrMsg = base::Format("max %s files %d reached", AKind, ATask.MaxFiles());
    return false;
  }
  try {
    if (!AAdd()) {
      AErrMsg = ATask.LastErrMsg();
      return false;
    }
  } catch (const std::exception& e) {
    AErrMsg = e.what();
    return false;
  }
  return true;
}

}  // namespace

TCustomMediaConverter::TCustomMediaConverter() = default;

TCustomMediaConverter::~TCustomMediaConverter() {
  FPreviewMailbox.Close();
  // Stop first, serving the main thread while waiting: a worker may be holding a payload lock while it
  // waits for the main thread, so taking the locks before the workers end could never return.
  try {
    Stop(true);
  } catch (...) {
  }
  FStallWatch.End();
  FTerminateDelivery.WaitIdle();
  FFFmpegList.Clear();
  // Nobody else can hold the locks now; entering each one makes sure of it.
  { std::lock_guard lock(FHookLock); }
  { std::lock_guard lock(FPreviewLock); }
  { std::lock_guard lock(FProgressLock); }
  { std::lock_guard lock(FTerminateLock); }
}

void TCustomMediaConverter::CheckWorking(const char* AOperation) const {
  if (FWorking) throw std::runtime_error(base::Format("Cannot %s while working.", AOperation));
}

TFFmpeg& TCustomMediaConverter::TaskAt(int ATaskIndex) {
  TFFmpeg* task = FFFmpegList.Items(ATaskIndex);
  if (!task) throw std::out_of_range(base::Format("List index out of bounds (%d)", ATaskIndex));
  return *task;
}

TFFmpeg* TCustomMediaConverter::Tasks(int ATaskIndex) { return FFFmpegList.Items(ATaskIndex); }

int TCustomMediaConverter::TaskOfThread(uint32_t AThreadID) const {
  if (AThreadID == 0) return -1;
  // The system may give an ended task's thread id to a later thread: a converting task comes first.
  int ended = -1;
  for (int i = 0; i < FFFmpegList.Count(); ++i) {
    const TFFmpeg* task = FFFmpegList.Items(i);
    if (task == nullptr || task->WorkerThreadID() != AThreadID) continue;
    if (task->Converting()) return i;
    ended = i;
  }
  return ended;
}

// ---- Task list --------------------------------------------------------------------------------------

void TCustomMediaConverter::BindTaskEvents(TFFmpeg& ATask) {
  ATask.FOnProgress = [this](TCustomFFmpeg* ASender, int AFileIndex, int AFrameNumber, int AFPS,
                             float AQuality, float ABitRate, int64_t ACurrentSize, int64_t ACurrentDuration,
                             int64_t ATotalDuration) {
    DoProgress(static_cast<TFFmpeg*>(ASender), AFileIndex, AFrameNumber, AFPS, AQuality, ABitRate,
               ACurrentSize, ACurrentDuration, ATotalDuration);
  };
  ATask.FOnTerminate = [this](TCustomFFmpeg* ASender) { DoTaskTerminate(static_cast<TFFmpeg*>(ASender)); };
}

int TCustomMediaConverter::AddTask(const std::string& AFileName, TInputOptions* AOptions) {
  CheckWorking("AddTask");
  // A capacity outside 1..512 is the caller's mistake and reaches the caller.
  auto task = std::make_unique<TFFmpeg>(FCustomMaxFiles);
  try {
    task->PrepareTask(FVerbose, FPreview, FPreviewBitmap);
    // A run makes a task's files when the task starts converting, not when the run is set up.
    task->SetOpenOutputsAtStart(true);
    task->FPreviewerFactory = FPreviewerFactory ? FPreviewerFactory : DefaultPreviewerFactory();
    task->FOnPreviewBitmap = [this](TCustomFFmpeg* ASender, const TBitmap24& ABitmap, int AFrameNumber,
                                    int64_t APTS) {
      DoPreviewBitmap(static_cast<TFFmpeg*>(ASender), &ABitmap, AFrameNumber, APTS);
    };
    if (!task->AddInput(AFileName, AOptions)) {
      FLastErrMsg = task->LastErrMsg();
      return -1;
    }
    BindTaskEvents(*task);
  } catch (const std::exception& e) {
    FLastErrMsg = e.what();
    return -1;
  }
  return FFFmpegList.Add(std::move(task));
}

int TCustomMediaConverter::AddTask(const std::string& AFileName, const std::string& AExtOptions) {
  TInputOptions options;
  InputOptionsFromLines(AExtOptions, options);
  return AddTask(AFileName, &options);
}

bool TCustomMediaConverter::AddInputFile(int ATaskIndex, const std::string& AFileName,
                                         TInputOptions* AOptions) {
  CheckWorking("AddInputFile");
  TFFmpeg& task = TaskAt(ATaskIndex);
  return AddFileGuarded(task, "input", task.InputCount(), FLastErrMsg,
                        [&] { return task.AddInput(AFileName, AOptions); });
}

bool TCustomMediaConverter::AddInputFile(int ATaskIndex, const std::string& AFileName,
                                         const std::string& AExtOptions) {
  TInputOptions options;
  InputOptionsFromLines(AExtOptions, options);
  return AddInputFile(ATaskIndex, AFileName, &options);
}

bool TCustomMediaConverter::SetOutputFile(int ATaskIndex, const std::string& AFileName,
                                          TOutputOptions* AOptions) {
  CheckWorking("SetOutputFile");
  TFFmpeg& task = TaskAt(ATaskIndex);
  return AddFileGuarded(task, "output", task.OutputCount(), FLastErrMsg, [&] {
    if (AOptions && AOptions->CustomHook) {
      task.FOnCustomHook = [this](TCustomFFmpeg* ASender, TBitmap24& ABitmap, int AFrameNumber, int64_t APTS,
                                  bool& AUpdate, bool& AStopHook) {
        DoCustomHook(static_cast<TFFmpeg*>(ASender), &ABitmap, AFrameNumber, APTS, AUpdate, AStopHook);
      };
    }
    return task.AddOutput(AFileName, AOptions);
  });
}

bool TCustomMediaConverter::ProveOutputFile(int ATaskIndex, const std::string& AFileName,
                                            TOutputOptions* AOptions) {
  CheckWorking("SetOutputFile");
  TaskAt(ATaskIndex).SetProveOutputsOnly(true);
  return SetOutputFile(ATaskIndex, AFileName, AOptions);
}

bool TCustomMediaConverter::SetOutputFile(int ATaskIndex, const std::string& AFileName,
                                          const std::string& AExtOptions) {
  TOutputOptions options;
  OutputOptionsFromLines(AExtOptions, options);
  return SetOutputFile(ATaskIndex, AFileName, &options);
}

void TCustomMediaConverter::Exchange(int ATaskIndex1, int ATaskIndex2) {
  CheckWorking("Exchange");
  FPreviewMailbox.Close();  // a picture still waiting names a task by its old place
  FFFmpegList.Exchange(ATaskIndex1, ATaskIndex2);
}

void TCustomMediaConverter::RemoveTask(int ATaskIndex) {
  CheckWorking("RemoveTask");
  FPreviewMailbox.Close();
  FFFmpegList.Delete(ATaskIndex);
}

void TCustomMediaConverter::ClearTasks() {
  if (FWorking && !FTerminated) throw std::runtime_error("Cannot ClearTasks while working.");
  FStallWatch.End();
  // The final notification may still be on its way to the handler.
  FTerminateDelivery.WaitIdle();
  FPreviewMailbox.Close();
  std::lock_guard lock(FTerminateLock);
  FFFmpegList.Clear();
  FLastErrMsg.clear();
  FCompleteTasks = 0;
  FCurrentTask = -1;
  FPendingTasks = 0;
  FStoppedWaiting.clear();
  FPaused = false;
  FTerminated = false;
  FThreadMode = false;
  FWorking = false;
}

// ---- Run control ------------------------------------------------------------------------------------

void TCustomMediaConverter::Start(int AThreadCount) {
  CheckWorking("StartTask");
  std::unique_lock lock(FTerminateLock);
  FCompleteTasks = 0;
  FCurrentTask = 0;
  FPendingTasks = TasksCount();
  FStoppedWaiting.assign(static_cast<size_t>(TasksCount()), false);
  FPaused = false;
  FTerminated = false;
  FThreadMode = AThreadCount > 0;
  FWorkers = FThreadMode ? AThreadCount : 1;
  FWorking = true;
  FPreviewMailbox.Open();
  if (FPendingTasks == 0) {
    // Nothing to run: the run is over at once, and says so, or the caller would wait forever.
    DoTaskTerminate(nullptr);
    return;
  }
  if (FThreadMode) {
    // A task converting on the caller's thread cannot be given up: only threaded runs are watched.
    FStallWatch.Begin([this](int64_t ANow) { return LookForStalls(ANow); });
    int threads = AThreadCount;
    while (FPendingTasks > 0) {
      StartNextTask();
      if (--threads <= 0) break;
    }
    return;
  }
  // Without threads every task runs here in turn. The lock is not held while a task converts, so that
  // Stop from another thread is not shut out for the length of the run.
  for (;;) {
    TFFmpeg* task = TakeNextTask();
    if (!task) break;
    lock.unlock();
    task->StartConvert(false, FThreadPriority);
    lock.lock();
  }
}

TFFmpeg* TCustomMediaConverter::TakeNextTask() {
  std::lock_guard lock(FTerminateLock);
  if (FPendingTasks <= 0) return nullptr;
  while (FCurrentTask >= 0 && FCurrentTask < TasksCount() &&
         FStoppedWaiting[static_cast<size_t>(FCurrentTask)])
    ++FCurrentTask;
  --FPendingTasks;
  // Advance first: a task that ends during its own start hands on to the following task.
  TFFmpeg* task = FFFmpegList.Items(FCurrentTask++);
  if (!task) return nullptr;
  task->SetReportInterval(static_cast<int64_t>(FProgressInterval) * 1000);
  task->SetCodecThreads(CodecThreadsAtStart(), FCodecThreads == 0);
  if (FPaused && FThreadMode) task->HoldAtStart();
  return task;
}

int TCustomMediaConverter::CodecThreadsAtStart() const {
  // The tasks converting alongside this one: those started and not yet ended (this one included), and
  // the pending ones that free workers start right away. Later tasks get their share when they start.
  const int running = std::max(1, FCurrentTask - FCompleteTasks);
  const int together = std::min(FWorkers, running + FPendingTasks);
  const int cores = FCoreCount > 0 ? FCoreCount.load() : MachineCores();
  return CodecThreadsPerTask(cores, together, FCodecThreads);
}

void TCustomMediaConverter::StartNextTask() {
  std::lock_guard lock(FTerminateLock);
  TFFmpeg* task = TakeNextTask();
  if (!task) return;
  if (TConvertThread* thread = task->StartConvert(FThreadMode, FThreadPriority)) thread->Resume();
  FStallWatch.Wake();
}

int64_t TCustomMediaConverter::LookForStalls(int64_t ANowMicros) {
  // The list does not change while the watch runs: it changes only after ClearTasks, which ends the watch.
  const int limitSeconds = FStallLimit.load();
  int64_t next = TStallWatch::kNever;
  for (int i = 0; i < FFFmpegList.Count(); ++i) {
    TFFmpeg* task = FFFmpegList.Items(i);
    // A paused task is quiet on purpose; a task in its final step is past what a watch can give up.
    if (!task || !task->Converting() || task->Paused() || task->InFinalStep()) continue;
    const bool stopped = task->FBroken;
    if (!stopped && limitSeconds <= 0) continue;
    const int64_t allowed = stopped ? kStopGraceMicros : limitSeconds * int64_t{1000000};
    if (const int64_t due = task->LastBeat() + allowed; ANowMicros < due) {
      next = std::min(next, due);
      continue;
    }
    const bool givenUp =
        task->Abandon(stopped ? std::string("stopped while stuck inside the media libraries; the conversion "
                                            "is given up and its unfinished file removed")
                              : base::Format("no progress for %d s: stuck inside the media libraries; the "
                                             "conversion is given up and its unfinished file removed",
                                             limitSeconds));
    // Inside one of our own handlers, or ending just now: looked at again a whole allowance later.
    if (!givenUp) next = std::min(next, ANowMicros + allowed);
  }
  return next;
}

void TCustomMediaConverter::Pause() {
  {
    std::lock_guard lock(FTerminateLock);
    FPaused = FWorking && !FTerminated;
  }
  FFFmpegList.Pause();
}

void TCustomMediaConverter::Resume() {
  {
    std::lock_guard lock(FTerminateLock);
    FPaused = false;
  }
  FFFmpegList.Resume();
  FStallWatch.Wake();  // a resumed task is watched again
}

void TCustomMediaConverter::Stop(bool AWaitFor) {
  FPreviewMailbox.Close();  // pictures of a stopped run are not shown any more
  {
    std::lock_guard lock(FTerminateLock);
    // Outside a run there is nothing to stop; terminating idle tasks would leave them unable to start.
    if (!FWorking || FTerminated) return;
    FPendingTasks = 0;
    FPaused = false;
  }
  // Every task is told first, so that they finish their files off together rather than in turn; a
  // stopped task gets only a short grace from the watch.
  FFFmpegList.StopOrTerminate(false);
  FStallWatch.Wake();
  if (AWaitFor) FFFmpegList.WaitEnded();
}

bool TCustomMediaConverter::StopTask(int ATaskIndex) {
  TFFmpeg* task = nullptr;
  {
    std::lock_guard lock(FTerminateLock);
    if (!FWorking || FTerminated) return false;
    task = FFFmpegList.Items(ATaskIndex);
    if (!task || task->TaskTerminated() || task->FBroken) return false;
    if (ATaskIndex >= FCurrentTask) {
      // Still waiting: taken out of the run's queue under the lock, so no worker can start it now.
      std::vector<bool>::reference stopped = FStoppedWaiting[static_cast<size_t>(ATaskIndex)];
      if (stopped) return false;
      stopped = true;
      --FPendingTasks;
    }
    // Marked under the lock: a second request for the same task answers false.
    task->RequestStop();
  }
  // Outside the lock: a converting task's end reports through this lock.
  task->StopOrTerminate(false);
  FStallWatch.Wake();
  return true;
}

// ---- Events -----------------------------------------------------------------------------------------

void TCustomMediaConverter::DoProgress(TFFmpeg* Sender, int AFileIndex, int AFrameNumber, int AFPS,
                                       float AQuality, float ABitRate, int64_t ACurrentSize,
                                       int64_t ACurrentDuration, int64_t ATotalDuration) {
  if (!OnProgress) return;
  std::lock_guard lock(FProgressLock);
  FProgressInfo.TaskIndex = FFFmpegList.IndexOf(Sender);
  FProgressInfo.FileIndex = AFileIndex;
  FProgressInfo.FrameNumber = AFrameNumber;
  FProgressInfo.FPS = AFPS;
  FProgressInfo.Quality = AQuality;
  FProgressInfo.BitRate = ABitRate;
  FProgressInfo.CurrentSize = ACurrentSize;
  FProgressInfo.CurrentDuration = ACurrentDuration;
  FProgressInfo.TotalDuration = ATotalDuration;
  if (FTriggerEventInMainThread && !base::MainThread::isMainThread())
    base::MainThread::invokeAndWait([this] { OnProgress(this, &FProgressInfo); });
  else
    OnProgress(this, &FProgressInfo);
}

void TCustomMediaConverter::DoPreviewBitmap(TFFmpeg* Sender, const TBitmap24* ABitmap, int AFrameNumber,
                                            int64_t APTS) {
  if (!OnPreviewBitmap) return;
  if (FTriggerEventInMainThread && !base::MainThread::isMainThread()) {
    // Posted, not waited for: the worker goes on converting while the main thread shows the picture.
    FPreviewMailbox.Post(
        [this, Sender](const TPreviewInfo& AInfo) {
          try {
            if (OnPreviewBitmap) OnPreviewBitmap(this, AInfo);
          } catch (const std::exception& e) {
            // Told as when the handler ran on the worker; the conversion goes on.
            media::FFLogger().Log(static_cast<const TFFmpegOptions*>(Sender), media::TLogLevel::llError,
                                  std::string("Error occurs OnPreviewBitmap: ") + e.what());
          }
        },
        FFFmpegList.IndexOf(Sender), *ABitmap, AFrameNumber, APTS);
    return;
  }
  std::lock_guard lock(FPreviewLock);
  FPreviewInfo.TaskIndex = FFFmpegList.IndexOf(Sender);
  FPreviewInfo.Bitmap = ABitmap;
  FPreviewInfo.FrameNumber = AFrameNumber;
  FPreviewInfo.PTS = APTS;
  OnPreviewBitmap(this, FPreviewInfo);
}

void TCustomMediaConverter::DoCustomHook(TFFmpeg* Sender, TBitmap24* ABitmap, int AFrameNumber, int64_t APTS,
                                         bool& AUpdate, bool& AStopHook) {
  if (!OnCustomHook) return;
  // Always on the worker's thread; hooks of parallel tasks are serialized by the lock.
  std::lock_guard lock(FHookLock);
  FHookInfo.TaskIndex = FFFmpegList.IndexOf(Sender);
  FHookInfo.Bitmap = ABitmap;
  FHookInfo.FrameNumber = AFrameNumber;
  FHookInfo.PTS = APTS;
  FHookInfo.Update = AUpdate;
  FHookInfo.StopHook = AStopHook;
  OnCustomHook(this, &FHookInfo);
  AUpdate = FHookInfo.Update;
  AStopHook = FHookInfo.StopHook;
}

void TCustomMediaConverter::DeliverTerminate() {
  if (!OnTerminate) return;
  if (FThreadMode)
    FTerminateDelivery.Deliver(OnTerminate, this, FTerminateInfo);
  else
    OnTerminate(this, FTerminateInfo);
}

void TCustomMediaConverter::DeliverFinalEvent() {
  FTerminateInfo.TaskIndex = -1;
  FTerminateInfo.Finished = true;
  FTerminateInfo.Exception = false;
  FTerminateInfo.ExceptionMsg.clear();
  FTerminateInfo.OutputFileName.clear();
  FTerminateInfo.Started = false;
  // A threaded run's handler runs on the delivery thread, maybe before this worker gets on again: the
  // run must already count as over then, or a caller who saw the event and clears the list is refused.
  if (FThreadMode) FTerminated = true;
  DeliverTerminate();
  FTerminated = true;
}

void TCustomMediaConverter::DoTaskTerminate(TFFmpeg* Sender) {
  std::lock_guard lock(FTerminateLock);
  if (!Sender) {
    DeliverFinalEvent();
    return;
  }
  FTerminateInfo.TaskIndex = FFFmpegList.IndexOf(Sender);
  // A task given up as stuck still has a thread that may write its own fields: its verdict is apart.
  const bool abandoned = Sender->Abandoned();
  FTerminateInfo.Finished = !abandoned && Sender->Finished();
  FTerminateInfo.Exception = abandoned || Sender->FatalException();
  FTerminateInfo.ExceptionMsg = abandoned ? Sender->AbandonReason() : Sender->FatalMessage();
  FTerminateInfo.OutputFileName = abandoned ? std::string() : Sender->SavedOutputName();
  const size_t index = static_cast<size_t>(FTerminateInfo.TaskIndex);
  const bool heldWorker = index >= FStoppedWaiting.size() || !FStoppedWaiting[index];
  // Tasks are taken in order: those before the next to take were started, unless stopped while waiting.
  FTerminateInfo.Started = FTerminateInfo.TaskIndex < FCurrentTask && heldWorker;
  DeliverTerminate();
  ++FCompleteTasks;
  if (FPendingTasks > 0) {
    // Without threads the start loop goes on by itself.
    if (FThreadMode && heldWorker) StartNextTask();
  } else if (FCompleteTasks >= TasksCount()) {
    DeliverFinalEvent();
  }
}

// ---- Properties -------------------------------------------------------------------------------------

void TCustomMediaConverter::SetProgressInterval(int AValue) {
  FProgressInterval = AValue <= 100 ? 100 : AValue;
}

void TCustomMediaConverter::SetPreview(bool AValue) {
  FFFmpegList.SetPostHook(phPreview, AValue);
  FPreview = AValue;
}

void TCustomMediaConverter::SetPreviewBitmap(bool AValue) {
  FFFmpegList.SetPostHook(phBitmap, AValue);
  FPreviewBitmap = AValue;
}

bool TCustomMediaConverter::LoadAVLib(const std::string& APath) {
  return media::LoadAVLib(kConverterLibs, APath, FLastErrMsg);
}

bool TCustomMediaConverter::AVLibLoaded() const { return media::Loader().Loaded(kConverterLibs); }

void TCustomMediaConverter::UnloadAVLib() { media::Loader().Unload(kConverterLibs); }

media::TAVProbe& TCustomMediaConverter::AVProbe() {
  if (!FAVProbe) FAVProbe = std::make_unique<media::TAVProbe>();
  return *FAVProbe;
}

media::TAVProbe* TCustomMediaConverter::AVProbes(int ATaskIndex, int AFileIndex) {
  TFFmpeg* task = FFFmpegList.Items(ATaskIndex);
  return task ? task->AVProbes(AFileIndex) : nullptr;
}

}  // namespace engine
