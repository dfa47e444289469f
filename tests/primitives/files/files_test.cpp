/*
 * Tests the file layer. OpenFile gives a number, 0 when refused, that ReadLine, ReadText,
 * WriteText, InsertLine, SeekToStart and CloseFile take; Shared or Exclusive decides whether other
 * openers get in. Whole-file reads and writes, temporary files committed into place, folder
 * creation and RunDirectory are covered, as is the shared open-file table under two threads.
 * OpenedFile closes its number on scope exit, since CloseFile(0) does nothing when an open was
 * refused. ReadCase tables list successive read results under a CodePageGuard for the case's code
 * page.
 */
#include "primitives/files/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "primitives/text/text_test_support.h"
#include "support/printers.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace lumivex {
namespace {

using test::ScopedEnv;
using test::FolderEntries;
using test::TempDir;

Text T(const std::string& bytes) { return Text::FromBytesUpToZero(bytes); }
// Joins a name onto the temporary folder as a Text path.
Text PathIn(const TempDir& dir, const std::string& name) { return T(dir.File(name)); }

// For "/d/f.txt" this gives "/d".
std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

bool IsSymlink(const std::string& path) {
  struct stat info {};
  // lstat rather than stat, so the link itself is examined, not what it points to.
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Closes the file at the end of a test even when an assertion returns early.
class OpenedFile {
 public:
  OpenedFile(const Text& path, OpenMode mode, ShareMode share) : number_(OpenFile(path, mode, share)) {}
  ~OpenedFile() { CloseFile(number_); }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  FileNumber number() const { return number_; }

 private:
  FileNumber number_;
};

TEST(OpenFile, RefusedOpensGiveZero) {
  TempDir dir;
  dir.Write("folder/inside.txt", "x");
  struct Case {
    const char* name;
    std::string path;
    OpenMode mode;
  };
  // Every case must give 0: an empty path, a missing file or folder, or a folder opened as if it
  // were a file.
  const std::vector<Case> cases = {
      {"empty path", "", OpenMode::ReadWrite},
      {"missing file read-only", dir.File("missing.txt"), OpenMode::ReadOnly},
      {"missing folder write-only", dir.File("nowhere/new.txt"), OpenMode::WriteOnly},
      {"missing folder read-write", dir.File("nowhere/new.txt"), OpenMode::ReadWrite},
      {"a folder read-only", dir.File("folder"), OpenMode::ReadOnly},
      {"a folder read-write", dir.File("folder"), OpenMode::ReadWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenFile(T(c.path), c.mode, ShareMode::Shared), 0);
  }
  // The write-only and read-write opens under "nowhere" must not have created the missing folder.
  EXPECT_FALSE(dir.Exists("nowhere"));
}

TEST(OpenFile, NumbersThatAreNotOpenDoNothing) {
  TempDir dir;
  const Text path = T(dir.Write("kept.txt", "line\r\n"));
  const FileNumber closed = OpenFile(path, OpenMode::ReadWrite, ShareMode::Shared);
  ASSERT_NE(closed, 0);
  CloseFile(closed);

  // The cases are 0, a number that was open and is now closed, and a negative number. Each must be
  // ignored by every operation, including a second CloseFile.
  for (const FileNumber number : {0, closed, -7}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(ReadLine(number), Text());
    EXPECT_EQ(ReadText(number), Text());
    EXPECT_FALSE(SeekToStart(number));
    EXPECT_FALSE(WriteText(number, "x"));
    EXPECT_FALSE(InsertLine(number, "x"));
    CloseFile(number);
  }
  // None of the refused writes or inserts touched the file that the closed number once named.
  EXPECT_EQ(dir.Read("kept.txt"), "line\r\n");
}

TEST(OpenFile, ModesDecideWhatHappensToTheFile) {
  const std::string hundredBytes(100, 'q');
  struct Case {
    const char* name;
    bool exists;
    OpenMode mode;
    std::string contentsAfterOpen;
  };
  // WriteOnly cuts an existing file to 0 bytes while ReadWrite keeps it; both create a missing
  // file.
  const std::vector<Case> cases = {
      {"read-only keeps an existing file", true, OpenMode::ReadOnly, hundredBytes},
      {"write-only cuts an existing file to 0", true, OpenMode::WriteOnly, ""},
      {"write-only creates a missing file", false, OpenMode::WriteOnly, ""},
      {"read-write keeps an existing file", true, OpenMode::ReadWrite, hundredBytes},
      {"read-write creates a missing file", false, OpenMode::ReadWrite, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.exists) dir.Write("f.txt", hundredBytes);
    OpenedFile file(PathIn(dir, "f.txt"), c.mode, ShareMode::Shared);
    ASSERT_NE(file.number(), 0);
    EXPECT_TRUE(dir.Exists("f.txt"));
    EXPECT_EQ(dir.Read("f.txt"), c.contentsAfterOpen);
    // A write-only number cannot be read, so only the other modes are read back.
    if (c.mode != OpenMode::WriteOnly) {
      EXPECT_EQ(ReadText(file.number()), T(c.contentsAfterOpen));
    }
  }
}

TEST(OpenFile, ExclusiveShareKeepsEveryOtherOpenerOut) {
  struct Case {
    const char* name;
    ShareMode first;
    OpenMode secondMode;
    ShareMode second;
    bool secondOpens;
  };
  // Only shared after shared opens; an exclusive open on either side refuses the other one.
  const std::vector<Case> cases = {
      {"shared then shared", ShareMode::Shared, OpenMode::ReadOnly, ShareMode::Shared, true},
      {"exclusive then shared reader", ShareMode::Exclusive, OpenMode::ReadOnly, ShareMode::Shared, false},
      {"exclusive then shared writer", ShareMode::Exclusive, OpenMode::WriteOnly, ShareMode::Shared, false},
      {"exclusive then exclusive", ShareMode::Exclusive, OpenMode::ReadWrite, ShareMode::Exclusive, false},
      {"shared then exclusive", ShareMode::Shared, OpenMode::ReadWrite, ShareMode::Exclusive, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Text path = T(dir.Write("counter.txt", "41"));
    const FileNumber first = OpenFile(path, OpenMode::ReadWrite, c.first);
    ASSERT_NE(first, 0);
    const FileNumber second = OpenFile(path, c.secondMode, c.second);
    EXPECT_EQ(second != 0, c.secondOpens);
    CloseFile(second);
    // A refused write-only open must not have emptied the held file.
    EXPECT_EQ(dir.Read("counter.txt"), "41");
    CloseFile(first);

    // After the first number closes, the same second open succeeds, so the refusal came from the
    // holder alone.
    const FileNumber afterClose = OpenFile(path, c.secondMode, c.second);
    EXPECT_NE(afterClose, 0);
    CloseFile(afterClose);
  }
}

TEST(OpenFile, WholeFileOperationsRespectAnExclusiveHolder) {
  TempDir dir;
  const Text path = T(dir.Write("held.txt", "mine"));
  OpenedFile holder(path, OpenMode::ReadWrite, ShareMode::Exclusive);
  ASSERT_NE(holder.number(), 0);
  EXPECT_FALSE(WriteWholeFile(path, Bytes("theirs")));
  EXPECT_EQ(ReadWholeFile(path), Bytes());
  EXPECT_EQ(dir.Read("held.txt"), "mine");
  // The refused write left no temporary file beside the held one.
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"held.txt"});
}

// Another writer locks the file only across its own rename: a write that
// meets such a lock waits for it rather than being refused (two runs sharing
// the program folder write its list files at once).
TEST(OpenFile, AWriteWaitsOutALockHeldForAMoment) {
  TempDir dir;
  const Text path = T(dir.Write("list.txt", "first"));
  auto holder = std::make_unique<OpenedFile>(path, OpenMode::ReadWrite, ShareMode::Exclusive);
  ASSERT_NE(holder->number(), 0);
  // The holder is released 20 ms later, while the main thread is already inside WriteWholeFile.
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Destroying the OpenedFile closes its number, which releases the lock.
    holder.reset();
  });
  EXPECT_TRUE(WriteWholeFile(path, Bytes("second")));
  release.join();
  EXPECT_EQ(dir.Read("list.txt"), "second");
}

// The holder of a file replaces it by renaming, and a second opener that then
// gets the lock sees that the path names a new file.
TEST(OpenFile, HolderReplacesItsFileAndLateOpenersNotice) {
  TempDir dir;
  const Text path = T(dir.Write("counter.txt", "41"));
  OpenedFile holder(path, OpenMode::ReadWrite, ShareMode::Exclusive);
  OpenedFile bystander(path, OpenMode::ReadOnly, ShareMode::Shared);  // refused: held
  ASSERT_NE(holder.number(), 0);
  EXPECT_EQ(bystander.number(), 0);
  EXPECT_TRUE(PathNamesOpenFile(path, holder.number()));

  // ReplaceOpenFile puts the new bytes under the path. Afterwards the path names a different file
  // from the holder's number, so a second replace through that number is refused.
  EXPECT_TRUE(ReplaceOpenFile(holder.number(), path, Bytes("42")));

  EXPECT_EQ(dir.Read("counter.txt"), "42");
  EXPECT_FALSE(PathNamesOpenFile(path, holder.number()));
  EXPECT_FALSE(ReplaceOpenFile(holder.number(), path, Bytes("43")));  // no longer its file
  EXPECT_EQ(dir.Read("counter.txt"), "42");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"counter.txt"});
  // 0 never names an open file.
  EXPECT_FALSE(PathNamesOpenFile(path, 0));
}

struct ReadCase {
  const char* name;
  std::string contents;
  std::vector<std::string> lines;  // successive ReadLine results
  // UTF-8 unless a case sets DoubleByte.
  CodePage page = CodePage::Utf8;
};

TEST(ReadLine, SplitsAtLineFeedAndStopsAtZeroAndEndOfText) {
  const std::string long600(600, 'x');
  const std::string fill511(511, 'a');
  // Traced first case: "a\r\nb\n\r\nc" reads "a", "b", "" for the bare CR LF line, then "c", and
  // "" for every read past the end. In "a\r\r\nb\r" only one CR before the LF is dropped, giving
  // "a\r", and a CR at the very end goes too. With 511 fill bytes the high byte is the 512th byte,
  // the last of the chunk in the case names. In DoubleByte a high byte pairs with the byte after
  // it, so an LF or 0x1A in that place is part of the line.
  const std::vector<ReadCase> cases = {
      {"CR LF, LF and an empty line", "a\r\nb\n\r\nc", {"a", "b", "", "c", "", ""}},
      {"a CR inside a line stays", "a\rb\n", {"a\rb", ""}},
      {"one trailing CR is dropped", "a\r\r\nb\r", {"a\r", "b", ""}},
      {"0x1A is never consumed", std::string("a\x1A" "b", 3), {"a", "", ""}},
      {"0 is never consumed", std::string("a\0b\n", 4), {"a", "", ""}},
      {"no final LF", "abc", {"abc", ""}},
      {"empty file", "", {"", ""}},
      {"line longer than a chunk", long600 + "\ny", {long600, "y", ""}},
      {"UTF-8: no byte pairs with LF", "\xE5\x9B\xBE\n\x81\nz", {"\xE5\x9B\xBE", "\x81", "z"}},
      {"UTF-8: lead byte at chunk end", fill511 + "\x81\nz", {fill511 + "\x81", "z"}},
      {"double-byte: LF after a high byte is inside the line", "\x81\nb\nc",
       {"\x81\nb", "c", ""}, CodePage::DoubleByte},
      {"double-byte: 0x1A after a high byte is inside the line", "\x81\x1A" "b\n", {"\x81\x1A" "b", ""},
       CodePage::DoubleByte},
      {"double-byte: pair split across chunks", fill511 + "\x81\nz\ny", {fill511 + "\x81\nz", "y"},
       CodePage::DoubleByte},
      {"double-byte: lone high byte at the end", "ab\x81", {"ab\x81", ""}, CodePage::DoubleByte},
      // A 0 never belongs to a unit: it ends the line right after the high
      // byte, and later reads stay on it and give the empty Text.
      {"double-byte: 0 after a high byte", std::string("x\x81\0y\n", 5), {"x\x81", "", ""},
       CodePage::DoubleByte},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CodePageGuard page(c.page);
    TempDir dir;
    OpenedFile file(T(dir.Write("list.txt", c.contents)), OpenMode::ReadOnly, ShareMode::Shared);
    ASSERT_NE(file.number(), 0);
    // Reads run in order on one number, so each result starts where the previous one stopped.
    for (const std::string& expected : c.lines) EXPECT_EQ(ReadLine(file.number()), T(expected));
  }
}

TEST(ReadText, ReadsToTheEndOrBeforeZeroAndSubstitute) {
  const std::string big(10000, 'b');
  // ReadText stops before a 0 or 0x1A and keeps CR and LF. A second read then gives "", since the
  // stopping byte is not consumed.
  const std::vector<ReadCase> cases = {
      {"stops before 0", std::string("12\0" "3", 4), {"12", ""}},
      {"stops before 0x1A", "ab\x1A" "cd", {"ab", ""}},
      {"keeps CR and LF", "a\r\nb\n", {"a\r\nb\n", ""}},
      {"empty file", "", {"", ""}},
      {"larger than a block", big, {big, ""}},
      {"double-byte: 0x1A after a high byte is kept", "\x81\x1A" "c\x1A" "d", {"\x81\x1A" "c", ""},
       CodePage::DoubleByte},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CodePageGuard page(c.page);
    TempDir dir;
    OpenedFile file(T(dir.Write("t.txt", c.contents)), OpenMode::ReadOnly, ShareMode::Shared);
    ASSERT_NE(file.number(), 0);
    for (const std::string& expected : c.lines) EXPECT_EQ(ReadText(file.number()), T(expected));
    // Rewinding and reading again gives the first result once more.
    EXPECT_TRUE(SeekToStart(file.number()));
    EXPECT_EQ(ReadText(file.number()), T(c.lines.front()));
  }
}

TEST(WriteText, WritesAtThePositionWithNothingAdded) {
  TempDir dir;
  const Text path = T(dir.Write("w.txt", "first\r\nsecond\r\n"));
  OpenedFile file(path, OpenMode::ReadWrite, ShareMode::Shared);
  ASSERT_NE(file.number(), 0);
  EXPECT_EQ(ReadLine(file.number()), Text("first"));
  EXPECT_TRUE(WriteText(file.number(), "SEC"));
  EXPECT_TRUE(WriteText(file.number(), ""));
  EXPECT_TRUE(WriteText(file.number(), "ond!"));
  // Traced: after "first\r\n" the position is 7. "SEC" overwrites "sec", "" writes nothing, and
  // "ond!" overwrites "ond\r", leaving the final "\n".
  EXPECT_EQ(dir.Read("w.txt"), "first\r\nSECond!\n");
}

TEST(InsertLine, InsertsTextAndCrLfMovingWhatFollows) {
  const std::string tail(10000, 't');  // moved in several blocks
  struct Case {
    const char* name;
    std::string contents;
    int linesReadFirst;
    std::vector<std::string> inserted;
    std::string expected;
  };
  // Each line and a CR LF go in at the current position, and the bytes after it move up. Example:
  // into an empty file "x" then "" give "x\r\n\r\n". The 10000-byte tail has to be moved in
  // several blocks.
  const std::vector<Case> cases = {
      {"appends to a fresh file", "", 0, {"x", ""}, "x\r\n\r\n"},
      {"at the start of a file", "ab", 0, {"z"}, "z\r\nab"},
      {"between lines", "a\r\nb\r\n", 1, {"m", "n"}, "a\r\nm\r\nn\r\nb\r\n"},
      {"before a long tail", "head\r\n" + tail, 1, {"one", "two"}, "head\r\none\r\ntwo\r\n" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    OpenedFile file(T(dir.Write("list.txt", c.contents)), OpenMode::ReadWrite, ShareMode::Shared);
    ASSERT_NE(file.number(), 0);
    for (int i = 0; i < c.linesReadFirst; ++i) ReadLine(file.number());
    for (const std::string& line : c.inserted) EXPECT_TRUE(InsertLine(file.number(), T(line)));
    EXPECT_EQ(dir.Read("list.txt"), c.expected);
  }
}

TEST(InsertLine, WritesAfterTheInsertedBytes) {
  TempDir dir;
  OpenedFile file(T(dir.Write("list.txt", "ab")), OpenMode::ReadWrite, ShareMode::Shared);
  ASSERT_TRUE(InsertLine(file.number(), "z"));
  ASSERT_TRUE(WriteText(file.number(), "A"));
  // After "z\r\n" goes in, the position sits just past it, so "A" overwrites the "a" of "ab".
  EXPECT_EQ(dir.Read("list.txt"), "z\r\nAb");
}

TEST(WriteAndInsert, FailuresLeaveFileAndPositionAlone) {
  TempDir dir;
  const Text path = T(dir.Write("ro.txt", "one\r\ntwo\r\n"));
  OpenedFile file(path, OpenMode::ReadOnly, ShareMode::Shared);
  ASSERT_NE(file.number(), 0);
  EXPECT_EQ(ReadLine(file.number()), Text("one"));
  EXPECT_FALSE(WriteText(file.number(), "xx"));
  EXPECT_FALSE(InsertLine(file.number(), "yy"));
  // The refused write and insert on a read-only number left the position after "one", so the next
  // line is "two".
  EXPECT_EQ(ReadLine(file.number()), Text("two"));
  EXPECT_EQ(dir.Read("ro.txt"), "one\r\ntwo\r\n");
}

TEST(WholeFile, WriteCreatesOrReplacesAndReadGivesEveryByte) {
  // Eight bytes given explicitly, so the leading 0 does not end the string. 0, 0x1A and CR LF,
  // which the line and text reads stop at or strip, must pass through whole-file write and read
  // unchanged.
  const std::string binary("\0\x1A\r\n\xFF" "end", 8);
  struct Case {
    const char* name;
    std::string existing;  // "" for none
    std::string written;
  };
  const std::vector<Case> cases = {
      {"empty bytes create an empty file", "", ""},
      {"empty bytes empty an existing file", "old contents", ""},
      {"shorter contents replace longer", "a much longer old file", "new"},
      {"binary bytes round-trip", "", binary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (!c.existing.empty()) dir.Write("f.bin", c.existing);
    EXPECT_TRUE(WriteWholeFile(PathIn(dir, "f.bin"), Bytes(c.written)));
    ASSERT_TRUE(dir.Exists("f.bin"));
    EXPECT_EQ(dir.Read("f.bin"), c.written);
    EXPECT_EQ(ReadWholeFile(PathIn(dir, "f.bin")), Bytes(c.written));
  }
}

TEST(WholeFile, FailuresCreateNothing) {
  TempDir dir;
  CreateFolder(PathIn(dir, "folder"));
  // An empty path, a missing parent folder and a folder as target: each write fails and each read
  // gives empty Bytes.
  for (const std::string& path : {std::string(), dir.File("missing/f.bin"), dir.File("folder")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(WriteWholeFile(T(path), Bytes("data")));
    EXPECT_EQ(ReadWholeFile(T(path)), Bytes());
  }
  EXPECT_FALSE(dir.Exists("missing"));
  EXPECT_EQ(ReadWholeFile(PathIn(dir, "never-written.bin")), Bytes());
  // Nothing was created: only the folder made above remains.
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"folder"});
}

// Both ways a finished file reaches its name must replace a link planted at
// the name, not write through it: not into the file it names, nor create the
// file a dangling link names.
TEST(WholeFile, SymlinkAtTheTargetIsReplacedNeverFollowed) {
  using Write = std::function<bool(const Text& target, const std::string& contents)>;
  const Write writeWhole = [](const Text& target, const std::string& contents) {
    return WriteWholeFile(target, Bytes(contents));
  };
  const Write commitTemporary = [](const Text& target, const std::string& contents) {
    // The temporary file is made in the target's own folder and then committed to the target name.
    const Text temporary = CreateTemporaryFile(T(FolderOf(target.str())));
    if (temporary.empty()) return false;
    test::WriteFileContents(temporary.str(), contents);
    return CommitTemporaryFile(temporary, target);
  };
  struct Case {
    const char* name;
    Write write;
    bool victimExists;
  };
  const std::vector<Case> cases = {
      {"whole file over a link to a file", writeWhole, true},
      {"whole file over a dangling link", writeWhole, false},
      {"committed file over a link to a file", commitTemporary, true},
      {"committed file over a dangling link", commitTemporary, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir outside;
    TempDir dir;
    if (c.victimExists) outside.Write("victim.txt", "must stay");
    // page.html is a link to victim.txt in another folder; where the victim is not written, the
    // link dangles.
    ASSERT_EQ(::symlink(outside.File("victim.txt").c_str(), dir.File("page.html").c_str()), 0);

    EXPECT_TRUE(c.write(PathIn(dir, "page.html"), "new page"));

    EXPECT_FALSE(IsSymlink(dir.File("page.html")));
    EXPECT_EQ(dir.Read("page.html"), "new page");
    EXPECT_EQ(outside.Exists("victim.txt"), c.victimExists);
    if (c.victimExists) {
      EXPECT_EQ(outside.Read("victim.txt"), "must stay");
    }
    // Only page.html remains, now a regular file, with no temporary left beside it.
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"page.html"});
  }
}

// A write cut short must leave the older file whole. As root a read-only
// folder stops nothing, so a child process writes under a file size limit
// (RLIMIT_FSIZE, with SIGXFSZ ignored so the write fails with EFBIG).
TEST(WholeFile, WriteCutShortKeepsTheOlderFile) {
  TempDir dir;
  dir.Write("page.html", "the older page");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Limit of 1000 bytes against a 5000-byte write, so the write cannot finish.
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The child exits 0 only when the write reports failure, which is the required result.
    const bool written = WriteWholeFile(PathIn(dir, "page.html"), Bytes(std::string(5000, 'n')));
    ::_exit(written ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write under the size limit reported success";
  EXPECT_EQ(dir.Read("page.html"), "the older page");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"page.html"});
}

TEST(TemporaryFile, FreshEmptyFileWithItsOwnName) {
  TempDir dir;
  // A fixed umask of 027 during creation makes the mode checked below predictable.
  const mode_t umaskNow = ::umask(027);
  const Text first = CreateTemporaryFile(T(dir.path()));
  // The form with a trailing slash must create its file in the same folder.
  const Text second = CreateTemporaryFile(T(dir.path() + "/"));
  ::umask(umaskNow);

  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  // The name must be ".lumivex-", then six letters or digits, then ".part".
  const std::regex shape(R"(\.lumivex-[A-Za-z0-9]{6}\.part)");
  for (const Text& path : {first, second}) {
    SCOPED_TRACE(path.str());
    const std::string name = path.str().substr(path.str().rfind('/') + 1);
    EXPECT_TRUE(std::regex_match(name, shape));
    EXPECT_EQ(FolderOf(path.str()), dir.path());
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0640u);  // 0644 under the umask 027
    EXPECT_EQ(info.st_size, 0);
  }
  DiscardTemporaryFile(first);
  DiscardTemporaryFile(second);
  // DiscardTemporaryFile removed both files, leaving the folder empty.
  EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

TEST(TemporaryFile, NoFileWhereTheFolderIsNotARealFolder) {
  TempDir dir;
  dir.Write("real/keep.txt", "k");
  dir.Write("file.txt", "f");
  // "linked" is a symlink to the real folder.
  ASSERT_EQ(::symlink(dir.File("real").c_str(), dir.File("linked").c_str()), 0);
  struct Case {
    const char* name;
    std::string folder;
    bool created;
    bool realFolder;
  };
  // A link to a folder is not a real folder, with or without a trailing slash, and no temporary
  // file is made through it.
  const std::vector<Case> cases = {
      {"a folder", dir.File("real"), true, true},
      {"a folder with a trailing slash", dir.File("real/"), true, true},
      {"a link to a folder", dir.File("linked"), false, false},
      {"a link to a folder, trailing slash", dir.File("linked/"), false, false},
      {"a file", dir.File("file.txt"), false, false},
      {"missing", dir.File("missing"), false, false},
      {"empty", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsRealFolder(T(c.folder)), c.realFolder);
    const Text temporary = CreateTemporaryFile(T(c.folder));
    EXPECT_EQ(!temporary.empty(), c.created);
    DiscardTemporaryFile(temporary);
  }
  // The temporaries made in "real" were discarded, so only keep.txt remains there.
  EXPECT_EQ(FolderEntries(dir.File("real")), std::vector<std::string>{"keep.txt"});
}

TEST(TemporaryFile, CommitMovesItIntoPlaceAndFailureRemovesIt) {
  TempDir dir;
  dir.Write("old.css", "old");
  dir.Write("folder/inside.txt", "i");
  struct Case {
    const char* name;
    std::string target;
    bool committed;
  };
  const std::vector<Case> cases = {
      {"over an existing file", dir.File("old.css"), true},
      {"to a new name", dir.File("new.css"), true},
      {"over a folder", dir.File("folder"), false},
      {"no target", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Text temporary = CreateTemporaryFile(T(dir.path()));
    ASSERT_FALSE(temporary.empty());
    test::WriteFileContents(temporary.str(), "body{}");
    EXPECT_EQ(CommitTemporaryFile(temporary, T(c.target)), c.committed);
    // Whether or not the commit succeeded, the temporary file is gone afterwards.
    EXPECT_FALSE(std::filesystem::exists(temporary.str()));
    if (c.committed) {
      EXPECT_EQ(test::ReadFileContents(c.target), "body{}");
    }
  }
  // new.css was created, old.css replaced and the folder left alone, and no temporaries remain.
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"folder", "new.css", "old.css"}));
}

TEST(CreateFolder, CreatesExactlyOneLevel) {
  TempDir dir;
  dir.Write("existing/keep.txt", "k");
  struct Case {
    const char* name;
    std::string path;
    bool created;
  };
  // An existing folder gives false, and a missing parent is not created along the way.
  const std::vector<Case> cases = {
      {"new folder", dir.File("fresh"), true},
      {"with a trailing slash", dir.File("slashed/"), true},
      {"existing folder", dir.File("existing"), false},
      {"parent missing", dir.File("no/parent"), false},
      {"empty path", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CreateFolder(T(c.path)), c.created);
  }
  EXPECT_TRUE(dir.Exists("fresh"));
  EXPECT_FALSE(dir.Exists("no"));
  EXPECT_EQ(dir.Read("existing/keep.txt"), "k");
}

TEST(RunDirectory, ComesFromLumivexHomeWithoutTrailingSlash) {
  TempDir dir;
  {
    // The trailing "//" is dropped from the result.
    ScopedEnv home("LUMIVEX_HOME", dir.path() + "//");
    EXPECT_EQ(RunDirectory(), T(dir.path()));
  }
  {
    // A missing nested path is created in full, several levels deep, unlike CreateFolder.
    ScopedEnv home("LUMIVEX_HOME", dir.File("made/on/demand"));
    EXPECT_EQ(RunDirectory(), T(dir.File("made/on/demand")));
    EXPECT_TRUE(dir.Exists("made/on/demand"));
  }
}

TEST(RunDirectory, OtherwiseTheWritableExecutableFolder) {
  // nullopt leaves LUMIVEX_HOME unset, so RunDirectory must fall back to the executable's folder.
  ScopedEnv home("LUMIVEX_HOME", std::nullopt);
  char executable[4096] = {};
  // readlink writes no terminator; reading at most size minus 1 into the zeroed array leaves one
  // in place.
  ASSERT_GT(::readlink("/proc/self/exe", executable, sizeof executable - 1), 0);
  std::string folder(executable);
  // Erasing from the last '/' leaves the folder of the test binary.
  folder.erase(folder.rfind('/'));
  ASSERT_EQ(::access(folder.c_str(), W_OK), 0) << "the test binary's folder is expected to be writable";
  EXPECT_EQ(RunDirectory(), T(folder));
}

// Two threads each keep their own list file, as two runs would; the shared
// table of open files must keep numbers and positions apart.
TEST(OpenFile, TableIsSafeFromTwoThreads) {
  TempDir dir;
  constexpr int kLines = 200;
  // Each pass opens the file exclusively, reads to its end, appends one line and closes, so each
  // list gets one line per pass.
  auto writeList = [&](const std::string& name) {
    for (int i = 0; i < kLines; ++i) {
      const FileNumber file = OpenFile(PathIn(dir, name), OpenMode::ReadWrite, ShareMode::Exclusive);
      if (file == 0) continue;
      // The lists have no empty lines, so the first "" means the end, where InsertLine then
      // appends.
      while (!ReadLine(file).empty()) {
      }
      InsertLine(file, T(name + std::to_string(i)));
      CloseFile(file);
    }
  };
  std::thread first(writeList, "a");
  std::thread second(writeList, "b");
  first.join();
  second.join();
  for (const std::string name : {"a", "b"}) {
    std::string expected;
    // Expected for "a" is "a0\r\na1\r\n" and so on through "a199\r\n", in order and with nothing
    // from the other thread.
    for (int i = 0; i < kLines; ++i) expected += name + std::to_string(i) + "\r\n";
    EXPECT_EQ(dir.Read(name), expected);
  }
}

}  // namespace
}  // namespace lumivex
