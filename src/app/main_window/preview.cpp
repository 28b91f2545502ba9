// The main window's preview: the player controls, the player's notifications, the position slider and
// the snapshots.
#include <cinttypes>
#include <cstdio>

#include "app/main_window/main_window.h"
#include "base/paths.h"
#include "base/text.h"
#include "media/av_probe.h"
#include "player/component/media_player.h"
#include "player/output/video_sink.h"
#include "player/snapshot/picture_writer.h"

namespace app {

namespace {

// Section of option.ini that keeps the snapshot folder under "Dir" and the picture type under
// "Picture".
constexpr const char* kSnapshotSection = "SnapShot";
// Default handed to ReadString for an absent key; SnapshotFolder treats it, like an empty value,
// as no stored folder.
constexpr const char* kMissing = "Error";

// Maps the stored preview driver index: 1 and 2 pick the named drivers, and any other value,
// including out-of-range ones, falls back to the default driver.
player::TVideoDriver VideoDriverOf(int AIndex) {
  return AIndex == 1   ? player::TVideoDriver::vdDirectDraw
         : AIndex == 2 ? player::TVideoDriver::vdGDI
                       : player::TVideoDriver::vdDefault;
}

player::TAudioDriver AudioDriverOf(int AIndex) {
  return AIndex == 1   ? player::TAudioDriver::adDirectSound
         : AIndex == 2 ? player::TAudioDriver::adWaveOut
                       : player::TAudioDriver::adDefault;
}

// Gives the name written to the "Picture" key, one of the four names SnapshotType accepts; any
// type other than JPG, GIF or PNG is written as "BMP".
const char* TypeName(player::TPictureType AType) {
  switch (AType) {
    case player::TPictureType::ptJPG:
      return "JPG";
    case player::TPictureType::ptGIF:
      return "GIF";
    case player::TPictureType::ptPNG:
      return "PNG";
    default:
      return "BMP";
  }
}

}  // namespace

// The drivers are assigned on every open, so a changed preview setting takes effect at the next
// open. On failure the player's last error is logged; OpenPreview and RestartPreview do not look
// at the result.
bool TMainWindowModel::OpenPlayer() {
  player_->VideoDriver = VideoDriverOf(PreviewSettings.VideoDriver);
  player_->AudioDriver = AudioDriverOf(PreviewSettings.AudioDriver);
  if (player_->Open(PreviewFile, videoPanel_, PreviewSettings.OpenPaused)) return true;
  Log(player_->LastErrMsg());
  return false;
}

void TMainWindowModel::OpenPreview() {
  // The AV library is loaded once, from the library folder; if loading fails, the error is logged
  // and no open is tried.
  if (!player_->AVLibLoaded() && !player_->LoadAVLib(paths_.LibraryFolder)) {
    Log(player_->LastErrMsg());
    return;
  }
  OpenPlayer();
}

void TMainWindowModel::PlayPreview() {
  player_->Resume();
  jobList.SetFocus();
}

void TMainWindowModel::PausePreview() {
  player_->Pause();
  jobList.SetFocus();
}

// Only acts with a selected row: it stops and reopens the file from the start. Reopening is
// skipped when the library was never loaded, and an exception from either step is swallowed after
// stopping again.
void TMainWindowModel::RestartPreview() {
  if (jobList.Selected() >= 0) {
    try {
      player_->Stop(true);
      if (player_->AVLibLoaded()) OpenPlayer();
    } catch (const std::exception&) {
      player_->Stop(true);
    }
  }
  jobList.SetFocus();
}

// Mute and unmute swap the two buttons, so only the one that undoes the current state is visible.
void TMainWindowModel::MutePreview() {
  player_->SetMute(true);
  unmuteButton.SetVisible(true);
  muteButton.SetVisible(false);
}

void TMainWindowModel::UnmutePreview() {
  player_->SetMute(false);
  unmuteButton.SetVisible(false);
  muteButton.SetVisible(true);
}

void TMainWindowModel::VolumeChanged() { player_->SetAudioVolume(PreviewSettings.Volume); }

// While the slider is held, PlayerPosition ignores the player's reports, so they cannot move the
// slider under the user's drag.
void TMainWindowModel::PositionSliderPressed() {
  positionSliderHeld = true;
  player_->Pause();
}

void TMainWindowModel::PositionSliderReleased() {
  player_->Pause();
  const int max = positionSlider.Max();
  // Multiplying before dividing keeps precision in int64: a duration of 120000000 with the slider
  // at 250 of 1000 seeks to 30000000. With Max 0 it seeks to 0.
  const int64_t target = max > 0 ? PreviewDuration * positionSlider.Position() / max : 0;
  player_->Seek(target, player::sfNone, false);
  player_->Resume();  // releasing the slider always plays on
  positionSliderHeld = false;
}

void TMainWindowModel::PlayerFileOpen(int64_t ADuration, int AFrameWidth, int AFrameHeight, int& AScreenWidth,
                                      int& AScreenHeight) {
  media::TAVProbe probe;
  if (player_->FormatContext() != nullptr) {
    probe.SetFileHandle(const_cast<AVFormatContext*>(player_->FormatContext()));
    for (const std::string& line : base::Split(probe.FileInfoText(), '\n'))
      if (!line.empty()) Log(line);
  }
  // The duration arrives in microseconds, so dividing by 1e6 logs it in seconds.
  Log(base::Format("duration: %f, frame size: %dx%d", static_cast<double>(ADuration) / 1e6, AFrameWidth,
                   AFrameHeight));
  // The picture fills the video panel; without one the player keeps the size it chose.
  if (PreviewSettings.DrawOnPanel && videoPanel_ != nullptr) {
    AScreenWidth = videoPanel_->ClientWidth();
    AScreenHeight = videoPanel_->ClientHeight();
  }
  PreviewDuration = ADuration;
  positionSlider.SetIncrement(5);
  positionSlider.SetMax(kPositionSliderWidth);
  // Marks this slider move as one made by code rather than by the user.
  SliderSetByCode = true;
  positionSlider.SetPosition(0);
  SliderSetByCode = false;

  probe.SetFileHandle(nullptr);
}

void TMainWindowModel::PlayerPosition(int64_t APTS) {
  if (positionSliderHeld) return;
  if (APTS >= 0 && PreviewDuration > 0) {
    SliderSetByCode = true;
    // Same scale as seeking, the other way round: a PTS of 30000000 in a duration of 120000000 on
    // a slider of 1000 gives 250. A negative PTS or an unknown duration leaves the slider where it
    // is.
    positionSlider.SetPosition(static_cast<int>(positionSlider.Max() * APTS / PreviewDuration));
    SliderSetByCode = false;
  }
}

void TMainWindowModel::PlayerState(player::TPlayState AState) {
  Log(player::PlayStateName(AState));
  // StayOnTopChanged is raised only when the value really changes, so repeated play or pause
  // states cause no repeated notifications.
  auto setStayOnTop = [this](bool AOn) {
    if (StayOnTop == AOn) return;
    StayOnTop = AOn;
    StayOnTopChanged(AOn);
  };
  switch (AState) {
    case player::TPlayState::psPlay:
    case player::TPlayState::psResume:
      if (PreviewSettings.StayOnTop) setStayOnTop(true);
      break;
    case player::TPlayState::psPause:
    case player::TPlayState::psStep:
      setStayOnTop(false);
      break;
    case player::TPlayState::psStop:
      setStayOnTop(false);
      // The panel is repainted after a stop only when the player has a screen to draw on.
      if (player_->ScreenHandle() != nullptr) VideoPanelRepaint();
      break;
    case player::TPlayState::psEnd:
      // At the end the preview jumps back to the start and waits there. Paused first: a seek while paused
      // shows the start's picture and stays there, whereas a pause asked for after the seek waits for the
      // seek's picture while the preview plays on, and on a busy machine landed a second or more later.
      player_->Pause();
      player_->Seek(int64_t{0}, player::sfAny, false);
      break;
  }
}

// ---- Snapshots ----

std::string TMainWindowModel::SnapshotFolder() {
  // A stored folder is used as it is and created on each call. Without one, the default folder is
  // created and written back, so later reads find it stored.
  const std::string stored = ini_.ReadString(kSnapshotSection, "Dir", kMissing);
  if (!stored.empty() && stored != kMissing) {
    base::ForceDirectories(stored);
    return stored;
  }
  base::ForceDirectories(paths_.DefaultSnapshotFolder);
  ini_.WriteString(kSnapshotSection, "Dir", paths_.DefaultSnapshotFolder);
  return paths_.DefaultSnapshotFolder;
}

player::TPictureType TMainWindowModel::SnapshotType() {
  const std::string stored = ini_.ReadString(kSnapshotSection, "Picture", kMissing);
  player::TPictureType type = player::TPictureType::ptBMP;
  // Only these four names are accepted. Anything else resets the key to "BMP", and the type stays
  // BMP.
  const bool known = stored == "BMP" || stored == "JPG" || stored == "GIF" || stored == "PNG";
  if (known)
    player::ParsePictureType(stored, type);
  else
    ini_.WriteString(kSnapshotSection, "Picture", "BMP");
  // The flag marks this check as one set by code. Indexing the array by the enum relies on its
  // values running 0 to 3 in this order.
  syncingTypeMark_ = true;
  TRadioButton* items[] = {&bmpTypeItem, &jpgTypeItem, &gifTypeItem, &pngTypeItem};
  items[static_cast<int>(type)]->SetChecked(true);
  syncingTypeMark_ = false;
  return type;
}

void TMainWindowModel::SyncSnapshotTypeMark() { SnapshotType(); }

// Writing first and then reading back also moves the radio mark to the new type.
void TMainWindowModel::SetSnapshotType(player::TPictureType AType) {
  ini_.WriteString(kSnapshotSection, "Picture", TypeName(AType));
  SnapshotType();
}

void TMainWindowModel::SaveSnapshot() {
  const player::TBitmap picture = player_->CurrentFrame();
  const std::string folder = SnapshotFolder();
  const player::TPictureType type = SnapshotType();
  // The folder and the type are read before this test, so the folder is created and the mark
  // synced even when there is no picture to save.
  if (picture.Width <= 0) return;  // no picture (an audio file): nothing to save
  const std::string name = player::NextSnapshotName(folder, player::SnapshotBaseName(PreviewFile), type);
  std::string error;
  if (!player::SavePicture(picture, type, name, error)) {
    platform_.Dialogs.Warning(kProductName, "快照保存失败：" + name + "\n" + error);
    return;
  }
  Log("Snapshot saved: " + name);
  SnapshotSaved(name);
}

void TMainWindowModel::OpenSnapshotFolder() { platform_.Desktop.OpenFolder(SnapshotFolder()); }

// Only an existing folder is stored; cancelling the dialog keeps the current setting.
void TMainWindowModel::ChooseSnapshotFolder() {
  const std::optional<std::string> folder = platform_.Dialogs.ChooseFolder("选择输出目录");
  if (folder && base::DirectoryExists(*folder)) ini_.WriteString(kSnapshotSection, "Dir", *folder);
}

void TMainWindowModel::CapturePicture() {
  const player::TBitmap picture = player_->CurrentFrame();
  if (picture.Width <= 0) return;
  const std::optional<std::string> name = platform_.Dialogs.SavePicture(CaptureFilter, CaptureDefaultExt);
  if (!name) return;
  // Only a ".bmp" extension, in any letter case, is saved as BMP; every other extension, such as
  // "a.png", is saved as JPG.
  const player::TPictureType type = base::AsciiLower(base::ExtractFileExt(*name)) == ".bmp"
                                        ? player::TPictureType::ptBMP
                                        : player::TPictureType::ptJPG;
  std::string error;
  if (!player::SavePicture(picture, type, *name, error))
    platform_.Dialogs.Warning(kProductName, "图片保存失败：" + *name + "\n" + error);
}

}  // namespace app
