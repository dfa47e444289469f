// Where a run writes: the main page path, the folder it lies in and the data
// folder beside it, and the numbered default path in the program's folder.
#pragma once

#include <chrono>

#include "grab/run/job_state.h"
#include "grab/run/run_controls.h"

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

// How long AssignDefaultSavePath waits for another run to let go of the
// counter file, trying again at each interval.
inline constexpr std::chrono::milliseconds kCounterLockWait{3000};
inline constexpr std::chrono::milliseconds kCounterRetryInterval{50};

// Puts RunDirectory() + "/index<number>.html" into the main page path box
// (job.defaultPageFolder instead when set: created when missing, numbers
// already taken there passed over, as AssignDefaultSavePathIn does),
// derives the save locations and writes the next number to the counter file,
// holding the counter file locked throughout so that no two runs get the same
// number. When the lock cannot be had within `lockWait`, appends
// "默认文件名编号文件被占用，未指定默认保存地址" to the status box, leaves the
// boxes and the job as they are and returns false.
bool AssignDefaultSavePath(RunControls& controls, JobState& job,
                           std::chrono::milliseconds lockWait = kCounterLockWait);

// The same with the page in `folder` (no trailing "/") rather than the
// program's folder; the counter file stays in the program's folder. A number
// whose page or data folder is there already is passed over, so a copy never
// lands on files the counter knows nothing of.
bool AssignDefaultSavePathIn(RunControls& controls, JobState& job, const Text& folder,
                             std::chrono::milliseconds lockWait = kCounterLockWait);

}  // namespace lumivex
