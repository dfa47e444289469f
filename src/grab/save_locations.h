// Where a run writes: the main page path, the folder it lies in and the data
// folder beside it, and the numbered default path in the program's folder.
#pragma once

#include "grab/job_state.h"
#include "grab/run_controls.h"

namespace lumivex {

// pageFolder: the path up to and including its last "/"; dataFolderName: the
// base name (the file name up to its first ".") followed by "data/".
SaveLocations DeriveSaveLocations(const Text& mainPagePath);
// pageFolder + dataFolderName.
Text DataPath(const SaveLocations& locations);

// Derives from the main page path box: sets the job's locations and the data path box.
void DeriveSaveLocations(RunControls& controls, JobState& job);

// The counter file "默认文件名编号.txt" in the program's folder.
Text CounterFilePath();

// Puts RunDirectory() + "/index<number>.html" into the main page path box,
// derives the save locations and writes the next number to the counter file.
void AssignDefaultSavePath(RunControls& controls, JobState& job);

}  // namespace lumivex
