#include "grab/run/save_locations.h"

#include <cstdint>
#include <filesystem>

#include "grab/run/status_texts.h"
#include "primitives/files/files.h"

namespace lumivex {

SaveLocations DeriveSaveLocations(const Text& mainPagePath) {
  const int lastSlash = FindLastText(mainPagePath, "/", true);
  SaveLocations locations;
  locations.pageFolder = LeftPart(mainPagePath, lastSlash);
  const Text fileName = RightPart(mainPagePath, TextLength(mainPagePath) - TextLength(locations.pageFolder));
  const int firstDot = FindText(fileName, ".", false);
  const Text baseName = LeftPart(fileName, firstDot - 1);
  locations.dataFolderName = ConcatText(baseName, "data/");
  return locations;
}

Text DataPath(const SaveLocations& locations) {
  return ConcatText(locations.pageFolder, locations.dataFolderName);
}

void DeriveSaveLocations(RunControls& controls, JobState& job) {
  SaveLocations locations = DeriveSaveLocations(controls.MainPagePath());
  controls.SetDataPath(DataPath(locations));
  job.SetLocations(std::move(locations));
}

Text CounterFilePath() { return ConcatText(RunDirectory(), "/默认文件名编号.txt"); }

namespace {

// Opens the counter file locked, trying again while another run holds it. A
// holder replaces the file by renaming a new one over it, so the lock a
// waiter finally gets may be on the old file that no name leads to any more:
// it then opens the path again.
FileNumber LockCounterFile(const Text& path, std::chrono::milliseconds lockWait) {
  const auto giveUp = std::chrono::steady_clock::now() + lockWait;
  for (;;) {
    const FileNumber counter = OpenFile(path, OpenMode::ReadWrite, ShareMode::Exclusive);
    if (counter != 0 && PathNamesOpenFile(path, counter)) return counter;
    CloseFile(counter);
    if (std::chrono::steady_clock::now() >= giveUp) return 0;
    if (counter == 0) PauseMs(static_cast<int>(kCounterRetryInterval.count()));
  }
}

// Whether index<number>.html or index<number>data is already in `folder`.
bool NumberTaken(const Text& folder, std::int32_t number) {
  const Text base = ConcatText(folder, "/index", NumberToText(number));
  std::error_code ignored;
  return std::filesystem::exists(ConcatText(base, ".html").str(), ignored) ||
         std::filesystem::exists(ConcatText(base, "data").str(), ignored);
}

bool AssignDefaultPath(RunControls& controls, JobState& job, const Text& folder, bool passOverTaken,
                       std::chrono::milliseconds lockWait) {
  const Text path = CounterFilePath();
  const FileNumber counter = LockCounterFile(path, lockWait);
  if (counter == 0) {
    AppendStatus(controls, status::kCounterFileBusy);
    return false;
  }
  std::int32_t number = TextToInt(ReadText(counter));
  while (passOverTaken && number < INT32_MAX && NumberTaken(folder, number)) ++number;
  controls.SetMainPagePath(ConcatText(folder, "/index", NumberToText(number), ".html"));
  DeriveSaveLocations(controls, job);
  // The new number goes into a fresh file renamed over the old one while
  // the old one is still locked: a crash mid-write never leaves a cut number.
  ReplaceOpenFile(counter, path, TextToBytes(NumberToText(static_cast<double>(number) + 1)));
  CloseFile(counter);
  return true;
}

}  // namespace

bool AssignDefaultSavePath(RunControls& controls, JobState& job, std::chrono::milliseconds lockWait) {
  if (job.defaultPageFolder.empty()) {
    return AssignDefaultPath(controls, job, RunDirectory(), /*passOverTaken=*/false, lockWait);
  }
  // A folder of the person's own may hold copies the counter never made.
  std::error_code ignored;
  std::filesystem::create_directories(job.defaultPageFolder.str(), ignored);
  return AssignDefaultPath(controls, job, job.defaultPageFolder, /*passOverTaken=*/true, lockWait);
}

bool AssignDefaultSavePathIn(RunControls& controls, JobState& job, const Text& folder,
                             std::chrono::milliseconds lockWait) {
  return AssignDefaultPath(controls, job, folder, /*passOverTaken=*/true, lockWait);
}

}  // namespace lumivex
