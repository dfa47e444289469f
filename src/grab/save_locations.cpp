/*
 * Works out where a run saves: the main page's folder, a data folder beside it, and numbered
 * default paths. AssignDefaultSavePath reads a counter file and builds index<number>.html from it.
 * It then derives the locations through the RunControls overload and writes number+1 back before
 * closing the file.
 */
#include "grab/save_locations.h"

#include "primitives/files.h"

namespace lumivex {

SaveLocations DeriveSaveLocations(const Text& mainPagePath) {
  const int lastSlash = FindLastText(mainPagePath, "/", true);
  SaveLocations locations;
  locations.pageFolder = LeftPart(mainPagePath, lastSlash);
  // Worked case: "C:/web/page.html" gives pageFolder "C:/web/", fileName "page.html", base "page"
  // and dataFolderName "pagedata/".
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

void AssignDefaultSavePath(RunControls& controls, JobState& job) {
  // Held exclusively from the read to the write, so that two copies of the
  // program never hand out the same number.
  const FileNumber counter = OpenFile(CounterFilePath(), OpenMode::ReadWrite, ShareMode::Exclusive);
  const std::int32_t number = TextToInt(ReadText(counter));
  controls.SetMainPagePath(ConcatText(RunDirectory(), "/index", NumberToText(number), ".html"));
  // Done while the counter file is still held, before the next number is written.
  DeriveSaveLocations(controls, job);
  SeekToStart(counter);
  WriteText(counter, NumberToText(static_cast<double>(number) + 1));
  // Cut at the end of the write, so no bytes of the old text remain after the new number.
  CutAtPosition(counter);
  CloseFile(counter);
}

}  // namespace lumivex
