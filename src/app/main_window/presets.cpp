// The main window's catalogue handlers: category and preset choosers, preset application, the six
// parameter choosers and how they keep the selected job's row in step.
#include <charconv>
#include <string>

#include "app/chooser_values.h"
#include "app/job_records.h"
#include "app/job_row.h"
#include "app/main_window/main_window.h"
#include "app/output_naming.h"
#include "base/paths.h"

namespace app {

using catalogue::TChooser;

TComboBox& TPresetsPanel::Chooser(TChooser AChooser) {
  return const_cast<TComboBox&>(static_cast<const TPresetsPanel*>(this)->Chooser(AChooser));
}

const TComboBox& TPresetsPanel::Chooser(TChooser AChooser) const {
  switch (AChooser) {
    case TChooser::Size:
      return resolutionChooser;
    case TChooser::VideoBitrate:
      return videoBitrateChooser;
    case TChooser::FrameRate:
      return frameRateChooser;
    case TChooser::AudioBitrate:
      return audioBitrateChooser;
    case TChooser::SampleRate:
      return sampleRateChooser;
    case TChooser::Aspect:
      return aspectChooser;
  }
  return resolutionChooser;
}

int TPresetsPanel::CurrentPresetKey() const {
  const int categoryIndex = categoryChooser.ItemIndex();
  const int presetIndex = presetChooser.ItemIndex();
  if (presetIndex < 0 || presetIndex >= static_cast<int>(catalogue::PresetsOfCategory(categoryIndex).size()))
    return -1;
  return catalogue::PresetKey(categoryIndex, presetIndex);
}

catalogue::TOptionPositions TPresetsPanel::ChooserPositions() const {
  catalogue::TOptionPositions positions{};
  for (const TChooser chooser : catalogue::kChooserFillOrder)
    positions[static_cast<size_t>(chooser)] = Chooser(chooser).ItemIndex();
  return positions;
}

void TMainWindowModel::FillCategories() {
  categoryChooser.Clear();
  for (const catalogue::TCategory& category : catalogue::Categories())
    categoryChooser.Add({category.Caption, "", category.Icon});
  categoryChooser.SetItemIndex(0);  // raises the category change, which fills the presets
}

void TMainWindowModel::FillPresetChooser() {
  presetChooser.Clear();
  presetChooser.Repaint();
  for (const catalogue::TPreset& preset : catalogue::PresetsOfCategory(categoryChooser.ItemIndex()))
    presetChooser.Add({preset.Title, preset.Description, preset.Icon});
  // Selecting always raises the preset change, also when the same category is filled again. An
  // unknown category leaves the chooser empty.
  presetChooser.SetItemIndex(0);
}

void TMainWindowModel::CategoryChanged() { FillPresetChooser(); }

void TMainWindowModel::InitialiseWorkingFields() { app::ResetJobDraft(Draft); }

void TMainWindowModel::ApplyPreset() {
  if (!SetUpPresetFields()) return;
  const TJobSettings settings = SettingsOfFields(Draft);
  for (const int row : ChoiceRows()) {
    Jobs[static_cast<size_t>(row)].Settings = settings;
    JobChanged(row);
  }
}

bool TMainWindowModel::SetUpPresetFields() {
  InitialiseWorkingFields();
  const bool known = ApplyPresetDefaults(CurrentPresetKey(), Draft);
  // The six parameters as the choosers show them, as `vornel-cli convert` takes them: a preset's own bit
  // rate may differ from its chooser's default entry (101: 816000 against "768 kbps").
  ReadParameterChoosers();
  if (!known) return false;
  Draft.OutputFile = NewJobOutputPath(Draft.InputFile);
  return true;
}

std::vector<int> TMainWindowModel::ChoiceRows() const {
  if (importingChoices_) return {};
  // Putting a row's own choices back into the choosers concerns that row alone.
  if (restoringChoices_)
    return jobList.Selected() < 0 ? std::vector<int>{} : std::vector<int>{jobList.Selected()};
  return jobList.SelectedRows();
}

void TMainWindowModel::FillParameterChoosers() {
  for (const TChooser chooser : catalogue::kChooserFillOrder) {
    Chooser(chooser).Clear();
    Chooser(chooser).SetEnabled(true);
  }
  Draft.DisableVideo = false;
  const catalogue::TPresetChoices* choices = catalogue::FindChoices(CurrentPresetKey());
  if (choices == nullptr) return;
  // Each chooser is filled and selected before the next: a selection may run its change handler.
  for (const TChooser chooser : catalogue::kChooserFillOrder) {
    TComboBox& box = Chooser(chooser);
    const catalogue::TChoice& choice = (*choices)[chooser];
    for (const std::string& entry : choice.List->Entries) box.Add(entry);
    box.SetItemIndex(choice.Default);
  }
  if (choices->AudioOnly)
    for (const TChooser chooser :
         {TChooser::Size, TChooser::VideoBitrate, TChooser::Aspect, TChooser::FrameRate})
      Chooser(chooser).SetEnabled(false);
}

void TMainWindowModel::ReadParameterChoosers() {
  for (const TChooser chooser : {TChooser::Size, TChooser::FrameRate, TChooser::VideoBitrate,
                                 TChooser::SampleRate, TChooser::AudioBitrate, TChooser::Aspect})
    StoreChooserValue(chooser, Chooser(chooser).Text(), Draft);
}

void TMainWindowModel::ChooserChanged(TChooser AChooser) {
  const std::vector<int> rows = ChoiceRows();
  if (rows.empty()) return;
  TComboBox& box = Chooser(AChooser);
  StoreChooserValue(AChooser, box.Text(), Draft);
  for (const int row : rows) {
    TJob& job = Jobs[static_cast<size_t>(row)];
    job.OptionIndexes = catalogue::ReplaceOptionPair(job.OptionIndexes, AChooser, box.ItemIndex());
    job.Settings.*ChooserSetting(AChooser) = ChooserFieldText(AChooser, Draft);
    JobChanged(row);
  }
  jobList.SetFocus();
  JournalJobs();
}

void TMainWindowModel::ResolutionChanged() { ChooserChanged(TChooser::Size); }
void TMainWindowModel::VideoBitrateChanged() { ChooserChanged(TChooser::VideoBitrate); }
void TMainWindowModel::AudioBitrateChanged() { ChooserChanged(TChooser::AudioBitrate); }
void TMainWindowModel::AspectChanged() { ChooserChanged(TChooser::Aspect); }
void TMainWindowModel::FrameRateChanged() { ChooserChanged(TChooser::FrameRate); }
void TMainWindowModel::SampleRateChanged() { ChooserChanged(TChooser::SampleRate); }

void TMainWindowModel::PresetChanged() {
  const TJournalHold hold(*this);  // the choosers' own changes and the row's, written once
  FillParameterChoosers();
  const std::string ext = catalogue::TitleExtension(presetChooser.Text());
  const std::vector<int> rows = ChoiceRows();
  if (rows.empty()) return;
  ApplyPreset();
  const int presetNumber =
      catalogue::StoredPresetNumber(categoryChooser.ItemIndex(), presetChooser.ItemIndex());
  for (const int row : rows) {
    TJob& job = Jobs[static_cast<size_t>(row)];
    job.OutputName = base::ChangeFileExt(base::ExtractFileName(job.OutputName), ext);
    job.PresetNumber = presetNumber;
    RefreshJobRow(row);
  }
  jobList.SetFocus();
}

bool TMainWindowModel::RestoreRowChoices(int ARow) {
  if (ARow < 0 || ARow >= jobList.Count()) return false;
  // The choices are decoded before anything is set: setting the choosers rewrites them.
  const std::optional<TJobChoices> choices = JobChoices(Jobs[static_cast<size_t>(ARow)]);
  if (!choices) return false;
  // The choosers pass through the preset's defaults on their way (a category's first preset, the raw
  // default values a preset change writes); the job they come from is what it was before.
  const TJob before = Jobs[static_cast<size_t>(ARow)];
  {
    restoringChoices_ = true;
    struct TRestored {
      bool& Flag;
      ~TRestored() { Flag = false; }
    } restored{restoringChoices_};
    SetChoosers(choices->Preset, choices->Positions);
  }
  Jobs[static_cast<size_t>(ARow)] = before;
  RefreshJobRow(ARow);
  return true;
}

void TMainWindowModel::SetChoosers(const catalogue::TStoredPreset& APreset,
                                   const catalogue::TOptionPositions& APositions) {
  categoryChooser.SetItemIndex(APreset.CategoryIndex);
  presetChooser.SetItemIndex(APreset.PresetIndex);
  for (const TChooser chooser : {TChooser::Size, TChooser::VideoBitrate, TChooser::AudioBitrate,
                                 TChooser::Aspect, TChooser::FrameRate, TChooser::SampleRate})
    Chooser(chooser).SetItemIndex(APositions[static_cast<size_t>(chooser)]);  // out of range: left as is
}

}  // namespace app
