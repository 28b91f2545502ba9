#pragma once
// The process's final steps: an output being finished off (flush, trailer, sync, rename) once its
// conversion has ended or been stopped. A second stop signal that arrives meanwhile must not cut such a
// step short, or a whole file is left as a part file; the signal handler asks FinalStepsRunning().
namespace base {

// Counts itself as a running final step while it lives.
class TFinalStep {
 public:
  TFinalStep();
  ~TFinalStep();
  TFinalStep(const TFinalStep&) = delete;
  TFinalStep& operator=(const TFinalStep&) = delete;
};

// The final steps running now. Safe in a signal handler.
int FinalStepsRunning();

}  // namespace base
