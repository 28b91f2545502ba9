// A batch file as vornel-cli and the window read it (a batch may come from anywhere, hand-edited or cut
// off). Reading never fails but by refusing; the usable jobs it yields write and read back as the same.
#include <cstdint>
#include <string>
#include <vector>

#include "app/job_batch.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<app::TBatchJob> jobs;
  std::string error;
  if (!app::ParseBatch(text, "/base", jobs, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  std::vector<app::TBatchJob> usable;
  for (const app::TBatchJob& job : jobs) {
    if (!job.Problem.empty()) continue;
    std::string reason;
    FUZZ_CHECK(app::BatchJobOutputRecord(job, "/o/x.avi", false, reason).has_value());
    usable.push_back(job);
  }
  std::vector<app::TBatchJob> again;
  FUZZ_CHECK(app::ParseBatch(app::FormatBatch(usable), "/elsewhere", again, error));
  FUZZ_CHECK(again == usable);
  return 0;
}
