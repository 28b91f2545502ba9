#include "engine/converter/ffmpeg_list.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "engine/converter/ffmpeg_task.h"

namespace engine {
namespace {

// A task given up as stuck, for the rest of the process: its thread may come back from the library
// call whenever it does and goes on using it. Still reachable, so a leak check sees memory held on
// purpose rather than lost.
void KeepAbandonedTask(std::unique_ptr<TFFmpeg> ATask) {
  static std::mutex lock;
  static auto* abandoned = new std::vector<std::unique_ptr<TFFmpeg>>;
  const std::lock_guard hold(lock);
  abandoned->push_back(std::move(ATask));
}

}  // namespace

TFFmpegList::TFFmpegList() = default;

TFFmpegList::~TFFmpegList() { Clear(); }

int TFFmpegList::Add(std::unique_ptr<TFFmpeg> ATask) {
  FItems.push_back(std::move(ATask));
  return Count() - 1;
}

TFFmpeg* TFFmpegList::Items(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return nullptr;
  return FItems[static_cast<size_t>(AIndex)].get();
}

int TFFmpegList::IndexOf(const TFFmpeg* ATask) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)].get() == ATask) return i;
  return -1;
}

void TFFmpegList::Delete(int AIndex) {
  if (AIndex < 0 || AIndex >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(AIndex) + ")");
  // Out of the list first, so the list never shows a task that is being destroyed.
  std::unique_ptr<TFFmpeg> task = std::move(FItems[static_cast<size_t>(AIndex)]);
  FItems.erase(FItems.begin() + AIndex);
  Free(std::move(task));
}

void TFFmpegList::Clear() {
  std::vector<std::unique_ptr<TFFmpeg>> items;
  items.swap(FItems);
  for (auto& task : items) Free(std::move(task));  // in list order
}

void TFFmpegList::Free(std::unique_ptr<TFFmpeg> ATask) {
  if (ATask && ATask->Abandoned()) KeepAbandonedTask(std::move(ATask));
}

void TFFmpegList::Exchange(int AIndex1, int AIndex2) {
  if (AIndex1 < 0 || AIndex1 >= Count() || AIndex2 < 0 || AIndex2 >= Count())
    throw std::out_of_range("List index out of bounds");
  std::swap(FItems[static_cast<size_t>(AIndex1)], FItems[static_cast<size_t>(AIndex2)]);
}

void TFFmpegList::Pause() {
  for (auto& task : FItems) task->Pause();
}

void TFFmpegList::Resume() {
  for (auto& task : FItems) task->Resume();
}

void TFFmpegList::StopOrTerminate(bool AWaitFor) {
  for (auto& task : FItems) task->StopOrTerminate(AWaitFor);
}

void TFFmpegList::WaitEnded() {
  for (auto& task : FItems) task->WaitEnded();
}

void TFFmpegList::SetPostHook(TPostHook AHook, bool AOn) {
  for (auto& task : FItems) task->SetPostHook(AHook, AOn);
}

}  // namespace engine
