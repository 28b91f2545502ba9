#pragma once
// Before a run starts: no job may write another job's output, nor one of the run's inputs, nor the
// part file of either (an output is written as NAME.part first).
#include <cstddef>
#include <string>
#include <vector>

namespace app::run {

// Goes through the outputs in job order; an output clashes with the run's inputs and the outputs before
// it. With AOverwrite nothing is renamed: the clashing jobs come back (the run must not start). Without
// it a clashing output takes the next free name around the files on disk, the run's inputs and every
// other job's output as it stands then, in its own folder as spelled; the renamed jobs come back.
// Paths are compared as the same file however they are written ("a//b", links).
struct TClashes {
  std::vector<size_t> Clashing;  // with AOverwrite
  std::vector<size_t> Renamed;   // without it: AOutputs[i] holds the new name
};
TClashes ResolveOutputClashes(const std::vector<std::string>& AInputs, std::vector<std::string>& AOutputs,
                              bool AOverwrite);

}  // namespace app::run
