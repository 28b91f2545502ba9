#pragma once
// A batch job's claim: the runner that converts a job holds a lock on "job-000042.lock" beside its
// status record, with who it is written inside, so a second "batch run" of the same batch (here or on
// another node) passes over the job instead of converting it twice. The system drops the lock when the
// runner ends in any way; a lock file nobody holds means nothing.
#include <memory>
#include <string>

#include "base/file_lock.h"

namespace cli {

std::string JobClaimFile(const std::string& AFolder, size_t AJob);

// The claim of the job, or nothing when another runner holds it. AHolder: who claims it.
std::unique_ptr<base::TFileLock> ClaimJob(const std::string& AFolder, size_t AJob,
                                          const std::string& AHolder);

// Who holds the job's claim now ("node1 pid 1234 since 2026-12-14T00:45:00Z"); "" when nobody does.
std::string ClaimHolder(const std::string& AFolder, size_t AJob);

}  // namespace cli
