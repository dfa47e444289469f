/*
 * Tests FileView::Of, whose view must hold the same bytes ReadWholeFile gives. The view must be
 * empty for a missing file, a folder, no path, or a file held exclusively. A view must keep the
 * bytes it was made from after the file is rewritten. Moving a view carries those bytes to the new
 * object and leaves the old one empty.
 */
#include "primitives/files/file_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "primitives/files/files.h"
#include "support/temp_dir.h"

namespace lumivex {
namespace {

using test::TempDir;

Text T(const std::string& bytes) { return Text::FromBytesUpToZero(bytes); }

TEST(FileView, ReadsWhatAWholeFileReadGives) {
  TempDir dir;
  std::string big(1 << 20, 'x');
  // A zero byte in the middle of a megabyte checks that the view is not cut at the first zero.
  big[12345] = '\0';
  struct Case {
    const char* name;
    std::string path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a file", dir.Write("a.js", "export const a = 1;\n"), "export const a = 1;\n"},
      {"a megabyte with a zero byte", dir.Write("big.js", big), big},
      {"an empty file", dir.Write("empty.js", ""), ""},
      {"a missing file", dir.File("missing.js"), ""},
      {"a folder", dir.path(), ""},
      {"no path", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileView view = FileView::Of(T(c.path));
    EXPECT_EQ(view.view(), c.expected);
    // Comparing against ReadWholeFile as well keeps the two readers in agreement, including their
    // empty results for the failing cases.
    EXPECT_EQ(view.view(), std::string_view(ReadWholeFile(T(c.path)).view()));
  }
}

TEST(FileView, RespectsAnExclusiveHolder) {
  TempDir dir;
  const Text path = T(dir.Write("held.js", "mine"));
  const FileNumber holder = OpenFile(path, OpenMode::ReadWrite, ShareMode::Exclusive);
  ASSERT_NE(holder, 0);
  // While the exclusive holder has the file open, Of gives an empty view rather than the bytes.
  EXPECT_TRUE(FileView::Of(path).empty());
  CloseFile(holder);
  // Once the holder closes, the same path reads normally, so the refusal came from the holder
  // alone.
  EXPECT_EQ(FileView::Of(path).view(), "mine");
}

// A saved file is read while its new text is written over it: the write is
// not refused for the view, and the view keeps the text it was made of.
TEST(FileView, LetsTheFileBeReplacedAndKeepsItsBytes) {
  TempDir dir;
  const Text path = T(dir.Write("module.js", "import './a.js';"));
  FileView view = FileView::Of(path);
  ASSERT_TRUE(WriteWholeFile(path, Bytes("import './b.js';")));
  EXPECT_EQ(view.view(), "import './a.js';");
  EXPECT_EQ(dir.Read("module.js"), "import './b.js';");
  const FileView moved = std::move(view);
  EXPECT_EQ(moved.view(), "import './a.js';");
  EXPECT_TRUE(view.empty());
}

}  // namespace
}  // namespace lumivex
