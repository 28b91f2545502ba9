#pragma once
// Output names of new jobs: the input's file name with the preset's extension, in the output folder,
// numbered "_1", "_2", ... before the extension while the name is taken (unless overwriting). A name is
// taken by a file on disk, by its ".part" file while an output being written holds it (one left by a
// crash or a kill is taken over by the output of its name) or by the output of another job of the same
// list or run.
#include <string>
#include <vector>

namespace app {

// The candidate path: folder + "/" + the input's file-name part with its extension replaced by AExt.
std::string OutputCandidate(const std::string& AFolder, const std::string& AInputFile,
                            const std::string& AExt);

// The unique-name step. With AOverwrite the candidate is taken as it is. Only files count (a folder of
// the candidate's name does not), and the paths in AHeld (and their part names).
std::string UniqueOutputName(const std::string& ACandidate, bool AOverwrite,
                             const std::vector<std::string>& AHeld = {});

// The name a stopped output is kept under beside its finished name: "long1.mp4" gives
// "long1（未完成）.mp4" (a name without an extension gets the mark at its end). A path keeps its folder.
std::string UnfinishedName(const std::string& AName);

// The extension a preset's outputs are named with (".mp4", ".ra", ".mpg"); "" for an unknown key.
std::string PresetOutputExtension(int APresetKey);

// The output path of a new job of a preset: the one naming path of the window and vornel-cli.
std::string JobOutputPath(const std::string& AFolder, const std::string& AInputFile, int APresetKey,
                          bool AOverwrite, const std::vector<std::string>& AHeld = {});

}  // namespace app
