/*
 * Resets a job draft to its defaults while keeping its input path.
 */
#include "app/job_draft.h"

#include <utility>

namespace app {

void ResetJobDraft(TJobDraft& AFields) {
  std::string addFileName = std::move(AFields.InputFile);
  AFields = TJobDraft{};
  AFields.InputFile = std::move(addFileName);
}

}  // namespace app
