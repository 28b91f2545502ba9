/*
 * Reads and writes batches of conversion jobs as JSON. FormatBatch turns TBatchJob records into a
 * versioned document with a "jobs" array. ParseBatch reads one back and checks each record in
 * ParseRecord; a record that fails keeps its place, with its reason in Problem. MakeBatchJob and
 * BatchJobFromJob build jobs from a preset key or from a list's job, and both bring chooser
 * positions into range through UsablePositions. BatchJobOutputRecord turns a usable job into an
 * engine output record through its preset's working fields, and ReadBatchFile takes relative paths
 * from the batch file's own folder.
 */
#include "app/job_batch.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/preset_settings.h"
#include "base/atomic_file.h"
#include "catalogue/catalogue_json.h"

namespace app {

namespace {

using json = nlohmann::ordered_json;

// The conflict rule as spelled in a batch file; ParseRecord refuses any other text.
constexpr const char* kRename = "rename";
constexpr const char* kOverwrite = "overwrite";

// An empty path stays empty so that the "no input" checks still fire, and a path starting with '/'
// is kept unnormalized. Any other path is joined to ABase and normalized lexically without
// touching the disk: "in/../a.avi" under "/data" becomes "/data/a.avi".
std::string Absolute(const std::string& APath, const std::string& ABase) {
  if (APath.empty() || APath.front() == '/') return APath;
  return (std::filesystem::path(ABase) / APath).lexically_normal().string();
}

// The cast to unsigned char keeps UTF-8 bytes (0x80 and up) above 0x20, so only ASCII control
// bytes and DEL count.
bool HasControlCharacter(const std::string& APath) {
  for (const char c : APath)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// One record of the file, checked; the problem with it in AJob.Problem.
TBatchJob ParseRecord(const json& ARecord, const std::string& ABase) {
  TBatchJob job;
  // A missing key and a non-string value both read as "", so "input": 5 is reported as no input
  // file.
  auto text = [&](const char* AKey) -> std::string {
    const auto found = ARecord.find(AKey);
    return found != ARecord.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  if (!ARecord.is_object()) {
    job.Problem = "not an object";
    return job;
  }
  job.Input = Absolute(text("input"), ABase);
  job.OutputFolder = Absolute(text("output_folder"), ABase);
  // An absent or empty "on_conflict" means rename; any other text is kept so that the check below
  // can quote it.
  const std::string conflict = text("on_conflict").empty() ? kRename : text("on_conflict");
  job.Overwrite = conflict == kOverwrite;
  // Looked up now but read only after every check has passed, so get<int>() sees a value that is
  // known to be in range.
  const auto preset = ARecord.find("preset");
  // A path ends at its first NUL for the system: "a.avi\u0000x" would convert a.avi under another
  // name. No file name a person means holds a control character.
  if (const char* key = HasControlCharacter(job.Input)          ? "input"
                        : HasControlCharacter(job.OutputFolder) ? "output_folder"
                                                                : nullptr) {
    job.Problem = std::string("a control character in \"") + key + "\"";
  } else if (job.Input.empty()) {
    job.Problem = "no \"input\" file";
  } else if (job.OutputFolder.empty()) {
    job.Problem = "no \"output_folder\"";
  } else if (conflict != kRename && conflict != kOverwrite) {
    job.Problem = "\"on_conflict\" is \"rename\" or \"overwrite\", not \"" + conflict + "\"";
  } else if (preset == ARecord.end() || !preset->is_number_integer() || preset->get<int64_t>() < 0 ||
             preset->get<int64_t>() > 1000000) {
    // Only an integer from 0 to 1000000 passes: 101.0, "101" and -1 all fail. The upper bound
    // keeps the int conversion below from overflowing.
    job.Problem = "no \"preset\" number";
  }
  // Only the first problem is reported, in this order: control characters, input, output folder,
  // conflict rule, preset.
  if (!job.Problem.empty()) return job;
  job.PresetKey = preset->get<int>();
  // A chooser missing from "choices" keeps its default position.
  TChooserPositions positions = kDefaultPositions;
  const auto choices = ARecord.find("choices");
  // "choices" may be absent, but if it is present it must be an object.
  if (choices != ARecord.end() && !choices->is_object()) {
    job.Problem = "\"choices\" is not an object";
    return job;
  }
  for (const catalogue::TChooser chooser : catalogue::kChooserFillOrder) {
    if (choices == ARecord.end()) break;
    const auto value = choices->find(catalogue::ChooserJsonName(chooser));
    // A null value counts as absent and leaves the default in place.
    if (value == choices->end() || value->is_null()) continue;
    // The bound 0..1000 only keeps the int conversion safe. Whether the position fits its
    // chooser's list is checked by MakeBatchJob below.
    if (!value->is_number_integer() || value->get<int64_t>() < 0 || value->get<int64_t>() > 1000) {
      job.Problem = std::string("choice \"") + catalogue::ChooserJsonName(chooser) + "\" is no position";
      return job;
    }
    positions[static_cast<size_t>(chooser)] = value->get<int>();
  }
  // An empty name passes and means the output is named from the input.
  const std::string name = text("output_name");
  // A name, never a way into another folder.
  if (name.find('/') != std::string::npos || name == "." || name == "..") {
    job.Problem = "\"output_name\" is no file name";
    return job;
  }
  std::string error;
  // MakeBatchJob checks the positions against the preset's lists, and its error becomes Problem.
  // It takes no output name, so the name is set on its result afterwards.
  if (auto made = MakeBatchJob(job.Input, job.PresetKey, positions, job.OutputFolder, job.Overwrite, error)) {
    made->OutputName = name;
    return *made;
  }
  job.Problem = error;
  return job;
}

}  // namespace

// Each chooser in fill order is checked against its list. For a list of 4 entries, positions -1
// and 4 both become choice.Default, while 0 to 3 are kept.
TChooserPositions UsablePositions(int APresetKey, const TChooserPositions& APositions) {
  const catalogue::TPresetChoices* lists = catalogue::FindChoices(APresetKey);
  if (lists == nullptr) return APositions;
  TChooserPositions positions = APositions;
  for (const catalogue::TChooser chooser : catalogue::kChooserFillOrder) {
    int& position = positions[static_cast<size_t>(chooser)];
    const catalogue::TChoice& choice = (*lists)[chooser];
    if (position < 0 || position >= static_cast<int>(choice.List->Entries.size())) position = choice.Default;
  }
  return positions;
}

std::optional<TBatchJob> MakeBatchJob(const std::string& AInput, int APresetKey,
                                      const TChooserPositions& APositions, const std::string& AOutputFolder,
                                      bool AOverwrite, std::string& AError) {
  // The same check a new job's records get: an unknown key or a position outside its list.
  if (!WorkingFieldsForPreset(APresetKey, APositions, &AError)) return std::nullopt;
  // WorkingFieldsForPreset has accepted the positions, so UsablePositions only swaps any -1 for
  // the chooser's default.
  return TBatchJob{.Input = AInput,
                   .PresetKey = APresetKey,
                   .Positions = UsablePositions(APresetKey, APositions),
                   .OutputFolder = AOutputFolder,
                   .Overwrite = AOverwrite};
}

// A job that decodes is never rejected for its positions here: an out-of-range position is brought
// into range rather than refused. Only an undecodable job or a key without choice lists gives
// std::nullopt.
std::optional<TBatchJob> BatchJobFromJob(const TJob& AJob, const std::string& AOutputFolder,
                                         bool AOverwrite) {
  const std::optional<TJobChoices> choices = JobChoices(AJob);
  if (!choices) return std::nullopt;
  const int key = catalogue::PresetKey(choices->Preset.CategoryIndex, choices->Preset.PresetIndex);
  if (catalogue::FindChoices(key) == nullptr) return std::nullopt;
  return TBatchJob{.Input = AJob.InputFile,
                   .PresetKey = key,
                   .Positions = UsablePositions(key, choices->Positions),
                   .OutputFolder = AOutputFolder,
                   .Overwrite = AOverwrite,
                   .OutputName = AJob.OutputName};
}

// The working fields are rebuilt from key and positions, then filled and then adjusted by the
// preset's settings. Overwrite is assigned last, so the job's conflict rule stands whatever the
// earlier steps set.
std::optional<engine::TOutputOptions> BatchJobOutputRecord(const TBatchJob& AJob,
                                                           const std::string& AOutputFile,
                                                           bool AHardwareEncoding, std::string& AError) {
  if (!AJob.Problem.empty()) {
    AError = AJob.Problem;
    return std::nullopt;
  }
  const std::optional<TJobDraft> fields = WorkingFieldsForPreset(AJob.PresetKey, AJob.Positions, &AError);
  if (!fields) return std::nullopt;
  engine::TOutputOptions record;
  FillOutputOptions(*fields, AOutputFile, record);
  ApplyPresetSettings(AJob.PresetKey, AHardwareEncoding, record);
  record.Overwrite = AJob.Overwrite;
  return record;
}

// ordered_json keeps keys in the order they are written. Every chooser's position is written, but
// "output_name" appears only when it is set, which matches how ParseRecord reads it back.
std::string FormatBatch(const std::vector<TBatchJob>& AJobs) {
  json records = json::array();
  for (const TBatchJob& job : AJobs) {
    json choices = json::object();
    for (const catalogue::TChooser chooser : catalogue::kChooserFillOrder)
      choices[catalogue::ChooserJsonName(chooser)] = job.Positions[static_cast<size_t>(chooser)];
    json record{{"input", job.Input},
                {"preset", job.PresetKey},
                {"choices", choices},
                {"output_folder", job.OutputFolder},
                {"on_conflict", job.Overwrite ? kOverwrite : kRename}};
    if (!job.OutputName.empty()) record["output_name"] = job.OutputName;
    records.push_back(std::move(record));
  }
  return json{{"version", kBatchVersion}, {"jobs", records}}.dump(2) + "\n";
}

// AJobs is cleared first, so after a false return it is empty. Parsing runs with exceptions off:
// bad JSON comes back as a discarded value.
bool ParseBatch(const std::string& AText, const std::string& ABaseFolder, std::vector<TBatchJob>& AJobs,
                std::string& AError) {
  AJobs.clear();
  const json document = json::parse(AText, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    AError = "not a JSON object";
    return false;
  }
  const auto version = document.find("version");
  if (version == document.end() || !version->is_number_integer()) {
    AError = "no \"version\": not a Vornel batch";
    return false;
  }
  // Any version other than kBatchVersion is refused, whether older or newer.
  if (version->get<int64_t>() != kBatchVersion) {
    AError = "batch version " + version->dump() + " is not one this program reads (" +
             std::to_string(kBatchVersion) + ")";
    return false;
  }
  const auto jobs = document.find("jobs");
  if (jobs == document.end() || !jobs->is_array()) {
    AError = "no \"jobs\" list";
    return false;
  }
  // Every record is kept, usable or not, so that an index into AJobs matches the record's place in
  // "jobs".
  for (const json& record : *jobs) AJobs.push_back(ParseRecord(record, ABaseFolder));
  return true;
}

// The whole file is read as bytes. Its folder, made absolute against the working directory,
// becomes the base for relative paths, and any error is prefixed with the file name.
bool ReadBatchFile(const std::string& AFileName, std::vector<TBatchJob>& AJobs, std::string& AError) {
  std::ifstream in(AFileName, std::ios::binary);
  if (!in) {
    AError = AFileName + ": cannot be read";
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string base = std::filesystem::absolute(AFileName).parent_path().string();
  if (ParseBatch(buffer.str(), base, AJobs, AError)) return true;
  AError = AFileName + ": " + AError;
  return false;
}

bool WriteBatchFile(const std::string& AFileName, const std::vector<TBatchJob>& AJobs) {
  return base::ReplaceFileAtomically(AFileName, FormatBatch(AJobs));
}

}  // namespace app
