// Numbered open files, whole-file reading and writing, folders, the program's
// own folder and a short pause.
//
// A failed open gives the FileNumber 0, and every operation on a number that is
// not open does nothing and returns its empty or false result, so a procedure
// whose open failed runs on harmlessly. The table of open files is safe to use
// from several threads.
#pragma once

#include <functional>
#include <string>

#include "primitives/text/text.h"

namespace lumivex {

using FileNumber = int;

enum class OpenMode {
  ReadOnly = 1,   // missing file: the open fails
  WriteOnly = 4,  // existing file cut to length 0; missing file created
  ReadWrite = 6,  // existing file unchanged; missing file created
};

enum class ShareMode {
  Shared = 1,     // others may read and write meanwhile
  Exclusive = 4,  // an advisory lock: a second opener gets 0 while this is open
};

FileNumber OpenFile(const Text& path, OpenMode mode, ShareMode share);
void CloseFile(FileNumber file);
bool SeekToStart(FileNumber file);
// From the current position to the end, stopping before a byte 0 or 0x1A.
Text ReadText(FileNumber file);
// Up to LF, 0 or 0x1A or the end; an LF is consumed, a 0 or 0x1A is not; one CR
// before the LF is dropped. The end of the file reads as the empty Text.
Text ReadLine(FileNumber file);
bool WriteText(FileNumber file, const Text& text);
// Inserts the text and CR LF at the current position, moving what follows.
bool InsertLine(FileNumber file, const Text& line);
// Cuts the file at its current position: what follows is dropped.
bool CutAtPosition(FileNumber file);

Bytes ReadWholeFile(const Text& path);
// Writes to a fresh temporary file beside `path` and renames it over `path`
// only when complete: a failed write leaves the older file as it was, and a
// symbolic link standing at `path` is replaced, never followed. Refused
// (false) while another opener holds the file at `path` (OpenFile's share
// modes) for longer than a moment: a lock held across another writer's
// rename is waited out (200 ms at most). The temporary file never outlives a
// failure.
bool WriteWholeFile(const Text& path, const Bytes& bytes);

// A fresh, empty file in `folder` with a name of its own (created exclusively,
// never through a symbolic link); the empty Text when it cannot be made.
Text CreateTemporaryFile(const Text& folder);
// Renames a finished temporary file over `target` (same folder): the target,
// a symbolic link included, is replaced whole. False when the rename failed
// or another opener holds the target (as WriteWholeFile); the temporary file
// is gone afterwards either way.
bool CommitTemporaryFile(const Text& temporaryPath, const Text& target);
void DiscardTemporaryFile(const Text& temporaryPath);
// A fresh temporary file in `folder` holding a copy of `source` (the system's
// in-kernel copy); empty when it could not be made. A copy rather than a hard
// link: a file replaced with WriteWholeFile is locked while it is, and links
// would share that lock among everyone holding the same body.
Text CopyAsTemporaryFile(const Text& source, const Text& folder);
// For tests that count writes: `watcher` is told the target of every file a
// write renames into place (WriteWholeFile, CommitTemporaryFile), on the
// writing thread, after the rename. An empty function ends the watch.
void WatchFilesPutInPlace(std::function<void(const std::string& target)> watcher);
// Whether `path` still names the file open as `file` (same device and inode):
// false once a new file has been renamed over the path.
bool PathNamesOpenFile(const Text& path, FileNumber file);
// For the holder of `file`, opened from `path` (usually exclusively): writes
// `bytes` to a fresh temporary file beside it and renames that over `path`
// while `file` stays open, so the lock is held until the new file is in
// place. False, and nothing changed, when `path` no longer names `file`.
bool ReplaceOpenFile(FileNumber file, const Text& path, const Bytes& bytes);
// A folder that is a real folder: not a symbolic link, not a file.
bool IsRealFolder(const Text& path);
// One level only: false when it exists already or its parent is missing.
bool CreateFolder(const Text& path);

// The program's folder, without a trailing "/": LUMIVEX_HOME when set; else
// the executable's folder when writable and not an installation's bin/; else
// $XDG_DATA_HOME/lumivex (default ~/.local/share/lumivex), created when missing.
Text RunDirectory();

// True when RunDirectory() is the user's data folder: LUMIVEX_HOME is not
// set and the program runs from an installation (its bin/, or a folder it
// cannot write).
bool RunsInstalled();

void PauseMs(int milliseconds);

}  // namespace lumivex
