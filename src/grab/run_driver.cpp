#include "grab/run_driver.h"

#include "grab/names/address.h"
#include "grab/download/download_resources.h"
#include "grab/download/main_page.h"
#include "grab/rewrite/rewrite.h"
#include "grab/save_locations.h"

namespace lumivex {
namespace {

void ResetForNextRun(RunControls& controls, JobState& job) {
  job.SetLocations({});
  job.siteRoot = "";
  job.seenText = "";
  AssignDefaultSavePath(controls, job);
}

}  // namespace

RunOutcome RunGrab(RunControls& controls, JobState& job, const RunOptions& options) {
  if (job.hasRunBefore) ResetForNextRun(controls, job);

  // The main page path is read once: an edit made while the run goes on takes
  // effect for the next run, so the page and its data folder always stay together.
  const Text mainPagePath = controls.MainPagePath();
  const SaveLocations locations = DeriveSaveLocations(mainPagePath);
  const Text pageAddress = WithDefaultScheme(controls.PageAddress());
  job.siteRoot = DeriveSiteRoot(pageAddress);

  const MainPage page = DownloadMainPage(controls, pageAddress, mainPagePath, options);
  // A page that was not saved names nothing to copy, and a file that stands at
  // its path from before must not be rewritten.
  if (page.saved) {
    const PageBase base = PageBaseFor(job.siteRoot, page.finalUrl);
    DownloadResources(controls, job, pageAddress, page.text, base, locations, options);
    RewriteLinks(job.siteRoot, mainPagePath, locations, base);
  }

  job.hasRunBefore = true;
  controls.AppendStatusText("运行完成！");
  controls.SetPageAddressReadOnly(false);
  return RunOutcome{page.saved};
}

}  // namespace lumivex
