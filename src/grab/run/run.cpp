#include "grab/run/run.h"

namespace lumivex {

Run::Run(RunControls& controls, const RunOptions& options, Text pageAddress)
    : controls(&controls),
      options(options),
      pageAddress(std::move(pageAddress)),
      cutOff(options),
      session(FetchLimits{options.jobs, options.jobsPerHost}) {
  session.SetInterruption([this] { return cutOff.Due(); });
  // Every byte the run writes to its temporary files, the page's included,
  // counts against its budget, whether the file is kept or not.
  session.LimitWrittenBytes(options.runByteBudget);
  session.SetExchangeObserver(options.exchanges);
}

bool PastBudget(const Run& run, std::uint64_t size) {
  return run.record.bytesSaved() + size > run.options.runByteBudget;
}

}  // namespace lumivex
