/*
 * Claims a batch job by locking a per-job file in the folder and writing the holder's name into
 * it. A null result from ClaimJob means another runner has the lock. ClaimHolder reports a held
 * claim's holder, or "" when nobody holds the file.
 */
#include "cli/batch_claim.h"

#include <fstream>
#include <sstream>

#include "base/text.h"

namespace cli {

std::string JobClaimFile(const std::string& AFolder, size_t AJob) {
  return AFolder + base::Format("/job-%06zu.lock", AJob);
}

std::unique_ptr<base::TFileLock> ClaimJob(const std::string& AFolder, size_t AJob,
                                          const std::string& AHolder) {
  auto claim = std::make_unique<base::TFileLock>(JobClaimFile(AFolder, AJob));
  if (!claim->Held()) return nullptr;
  claim->WriteText(AHolder + "\n");
  return claim;
}

std::string ClaimHolder(const std::string& AFolder, size_t AJob) {
  const std::string file = JobClaimFile(AFolder, AJob);
  if (!base::TFileLock::IsHeld(file)) return "";
  std::ifstream in(file, std::ios::binary);
  std::string holder;
  std::getline(in, holder);
  // Held, but its holder not written yet: still held.
  return holder.empty() ? "another runner" : holder;
}

}  // namespace cli
