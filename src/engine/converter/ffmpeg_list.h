#pragma once
// The ordered task list of the conversion component; it owns its tasks, except one given up as stuck,
// which its thread may still use: such a task is kept for the rest of the process instead of freed.
#include <memory>
#include <vector>

#include "engine/ffmpeg/post_hooks.h"

namespace engine {

class TFFmpeg;

class TFFmpegList {
 public:
  TFFmpegList();
  ~TFFmpegList();
  TFFmpegList(const TFFmpegList&) = delete;
  TFFmpegList& operator=(const TFFmpegList&) = delete;

  int Add(std::unique_ptr<TFFmpeg> ATask);  // the new index
  TFFmpeg* Items(int AIndex) const;         // nullptr for a bad index
  int IndexOf(const TFFmpeg* ATask) const;  // -1 when absent
  int Count() const { return static_cast<int>(FItems.size()); }
  void Delete(int AIndex);  // frees the task (unless given up)
  void Clear();             // frees every task (but those given up)
  void Exchange(int AIndex1, int AIndex2);

  // Broadcasts over every task in list order.
  void Pause();
  void Resume();
  void StopOrTerminate(bool AWaitFor);
  void WaitEnded();
  void SetPostHook(TPostHook AHook, bool AOn);  // phPreview or phBitmap

 private:
  static void Free(std::unique_ptr<TFFmpeg> ATask);

  std::vector<std::unique_ptr<TFFmpeg>> FItems;
};

}  // namespace engine
