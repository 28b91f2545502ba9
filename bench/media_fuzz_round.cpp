// A fuzz round over damaged media, longer than the seeded test: N damaged copies of the generated clips
// (the fuzz test's mutations, timestamp jumps included), each probed, converted (to each preset family in
// turn) and snapshotted in a child process of its own with a time bound. Prints the counts, in all and
// per mutation and preset family: crashes (the child died of a signal), hangs (killed at the bound),
// false successes (finished with an output that cannot be read back, or a snapshot that saved nothing)
// and runaway outputs (longer than the input + 10 %). Failing inputs are kept in
// <fixture folder>/fuzz_round_failures/seed<SEED>, beyond the run's own folder, which goes at its end.
//   bench_media_fuzz_round [CASES=4000] [SEED=1] [BOUND_SECONDS=60]
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "player_setup.h"
#include "robust/damaged_media.h"

namespace {

enum class TVerdict { vHonest, vCrash, vHang, vFalseSuccess, vRunaway };

// Runs one case in a child process; AProblems gets what the child reported.
TVerdict RunChildCase(const std::string& AInput, const std::string& AOutDir, double AKnownSeconds,
                      int APresetKey, int ABoundSeconds, std::string& AProblems) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return TVerdict::vCrash;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    const std::string problems = robust::RunCase(AInput, AOutDir, AKnownSeconds, APresetKey);
    if (!problems.empty()) (void)!::write(pipeFds[1], problems.data(), problems.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ABoundSeconds);
  bool hung = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      hung = true;
      ::kill(child, SIGKILL);
      break;
    }
    pollfd fd{pipeFds[0], POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    AProblems.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (hung) return TVerdict::vHang;
  if (WIFSIGNALED(status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return TVerdict::vCrash;
  if (AProblems.find(robust::kRanAway) != std::string::npos) return TVerdict::vRunaway;
  return AProblems.empty() ? TVerdict::vHonest : TVerdict::vFalseSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  const int cases = argc > 1 ? std::atoi(argv[1]) : 4000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  const int bound = argc > 3 ? std::atoi(argv[3]) : 60;
  if (!bench::StartPlayerBench()) return 1;
  if (!media::Loader().Load(media::kConverterLibraries)) {
    std::fprintf(stderr, "%s\n", media::Loader().LastErrMsg().c_str());
    return 1;
  }
  const std::vector<std::string> sources = robust::FuzzSources();
  const int sourceCount = static_cast<int>(sources.size());
  std::vector<double> cleanSeconds;
  std::vector<std::string> clean;
  for (const std::string& source : sources) {
    clean.push_back(robust::ReadAll(source));
    cleanSeconds.push_back(fixtures::ProbeMedia(source).duration);
  }
  const std::string dir = robust::OutputFolder("fuzz_round");
  const std::string kept = fixtures::FixtureDir() + "/fuzz_round_failures/seed" + std::to_string(seed);
  robust::fs::remove_all(kept);
  robust::fs::create_directories(kept);
  std::mt19937 random(seed);
  std::map<TVerdict, int> counts;
  std::map<int, std::map<TVerdict, int>> byKind;
  std::map<int, std::map<TVerdict, int>> byFamily;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < cases; ++i) {
    const int s = i % sourceCount;
    const auto kind = static_cast<robust::TMutation>((i / sourceCount) % robust::kMutations);
    // Every family meets every source and mutation: the family turns over once per whole round of those.
    const int family = (i / (sourceCount * robust::kMutations)) % robust::kFuzzTargetCount;
    const std::string extension = robust::fs::path(sources[s]).extension().string();
    const std::string input = dir + "/case" + std::to_string(i) + extension;
    robust::WriteAll(input, robust::Mutate(clean[s], kind, extension, random));
    const std::string outDir = robust::OutputFolder("fuzz_round_out");
    std::string problems;
    const TVerdict verdict =
        RunChildCase(input, outDir, robust::BoundSeconds(kind, extension, cleanSeconds[s]),
                     robust::kFuzzTargets[family].PresetKey, bound, problems);
    ++counts[verdict];
    ++byKind[static_cast<int>(kind)][verdict];
    ++byFamily[family][verdict];
    if (verdict != TVerdict::vHonest) {
      robust::fs::copy_file(input, kept + "/case" + std::to_string(i) + extension,
                            robust::fs::copy_options::overwrite_existing);
      std::printf("case %d (%s, mutation %d, %s): %s\n", i, extension.c_str(), static_cast<int>(kind),
                  robust::kFuzzTargets[family].Family,
                  verdict == TVerdict::vCrash  ? "crash"
                  : verdict == TVerdict::vHang ? "hang"
                                               : problems.c_str());
      std::fflush(stdout);
    }
    robust::fs::remove(input);
    if ((i + 1) % 500 == 0) {
      std::printf("... %d cases, %.0f s\n", i + 1,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      std::fflush(stdout);
    }
  }
  if (robust::fs::is_empty(kept)) robust::fs::remove(kept);
  std::printf("seed %u: %d runs: %d crashes, %d hangs, %d false successes, %d runaway outputs, %d honest\n",
              seed, cases, counts[TVerdict::vCrash], counts[TVerdict::vHang], counts[TVerdict::vFalseSuccess],
              counts[TVerdict::vRunaway], counts[TVerdict::vHonest]);
  static const char* const kKinds[] = {"flip",         "truncate",    "zero block",
                                       "repeat block", "header only", "timestamps"};
  auto count = [](const std::map<TVerdict, int>& AVerdicts, TVerdict AVerdict) {
    const auto found = AVerdicts.find(AVerdict);
    return found == AVerdicts.end() ? 0 : found->second;
  };
  for (const auto& [kind, verdicts] : byKind)
    std::printf("  %-12s crashes %d, hangs %d, false successes %d, runaway %d, honest %d\n", kKinds[kind],
                count(verdicts, TVerdict::vCrash), count(verdicts, TVerdict::vHang),
                count(verdicts, TVerdict::vFalseSuccess), count(verdicts, TVerdict::vRunaway),
                count(verdicts, TVerdict::vHonest));
  for (const auto& [family, verdicts] : byFamily) {
    int runs = 0;
    for (const auto& [verdict, n] : verdicts) runs += n;
    std::printf("  %-14s runs %d: crashes %d, hangs %d, false successes %d, runaway %d, honest %d\n",
                robust::kFuzzTargets[family].Family, runs, count(verdicts, TVerdict::vCrash),
                count(verdicts, TVerdict::vHang), count(verdicts, TVerdict::vFalseSuccess),
                count(verdicts, TVerdict::vRunaway), count(verdicts, TVerdict::vHonest));
  }
  return 0;
}
