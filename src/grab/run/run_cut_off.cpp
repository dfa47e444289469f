/*
 * Maps cut-off reasons to log text and keeps one run's sticky cut-off state. RunCutOff fixes its
 * deadline when constructed, Check turns a stop request or a passed deadline into a reason, and
 * CutOff records reasons that other stages find; whichever reason comes first stands.
 */
#include "grab/run/run_cut_off.h"

#include "grab/run/status_texts.h"

namespace lumivex {

Text CutOffWord(CutOffReason reason) {
  switch (reason) {
    case CutOffReason::stopped: return status::kStopped;
    case CutOffReason::timedOut: return status::kTimedOut;
    case CutOffReason::overBudget: return status::kTooMuchData;
    case CutOffReason::tooManyReferences: return status::kTooManyReferences;
    case CutOffReason::cannotWrite: return status::kCannotWrite;
    case CutOffReason::none: break;
  }
  return "";
}

bool KeepsWhatCameWhole(CutOffReason reason) {
  return reason == CutOffReason::stopped || reason == CutOffReason::timedOut;
}

// A timed-out run names its limit: with a 3600 s timeout and 12 files left, the line is kTimedOut,
// kRunTimeOver, "3600", kSecondsThen, then kNotFetched, "12", kFiles. Any other reason gets its
// word and the separator before the count.
Text CutOffLine(CutOffReason reason, std::chrono::seconds timeout, int notFetched) {
  const Text count =
      ConcatText(status::kNotFetched, NumberToText(static_cast<double>(notFetched)), status::kFiles);
  if (reason == CutOffReason::timedOut) {
    return ConcatText(ConcatText(status::kTimedOut, status::kRunTimeOver,
                                 NumberToText(static_cast<double>(timeout.count()))),
                      status::kSecondsThen, count);
  }
  return ConcatText(CutOffWord(reason), status::kReasonSeparator, count);
}

RunCutOff::RunCutOff(const RunOptions& options)
    : stopRequested_(options.stopRequested),
      timeout_(options.runTimeout),
      deadline_(std::chrono::steady_clock::now() + options.runTimeout) {}

CutOffReason RunCutOff::Check() {
  if (reason_ != CutOffReason::none) return reason_;
  // The stop flag is looked at before the clock, so when both hold, the reason is stopped.
  if (stopRequested_ != nullptr && stopRequested_->load()) {
    reason_ = CutOffReason::stopped;
  } else if (std::chrono::steady_clock::now() >= deadline_) {
    reason_ = CutOffReason::timedOut;
  }
  return reason_;
}

void RunCutOff::CutOff(CutOffReason reason) {
  if (reason_ == CutOffReason::none) reason_ = reason;
}

}  // namespace lumivex
