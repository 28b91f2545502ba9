#pragma once
// Other programs run by vornel-cli (Slurm's sbatch, squeue, sacct), found on PATH as a shell finds them.
#include <string>
#include <vector>

namespace cli {

// The program's full path on PATH; "" when it is not there.
std::string FindOnPath(const std::string& AName);

struct TProgramResult {
  int Status = -1;  // the exit status; -1 when it could not be started or ended by a signal
  std::string Out;
  std::string Err;
};

// Runs AArgs[0] (looked for on PATH) with the rest as its arguments, standard input from /dev/null,
// and waits for it.
TProgramResult RunProgram(const std::vector<std::string>& AArgs);

}  // namespace cli
