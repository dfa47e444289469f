#include "primitives/browser/browser_work_folder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace lumivex::browser {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

// A work folder left by a program killed mid-run: named as ours, with its
// lock file, and nobody holding the lock.
fs::path Abandoned(const fs::path& root, const std::string& name) {
  fs::create_directories(root / name / "profile");
  Touch(root / name / "owner.lock");
  Touch(root / name / "profile" / "Preferences");
  return root / name;
}

TEST(BrowserWorkFolder, OnlyFoldersWhoseOwnerIsGoneAreRemoved) {
  test::TempDir temp;
  const fs::path root = temp.path();
  const fs::path abandoned = Abandoned(root, "lumivex-browser-aB3xYz");
  const BrowserWorkFolder alive(root.string());
  ASSERT_FALSE(alive.path().empty());
  fs::create_directories(root / "lumivex-browser-nolock");  // being made: no lock file yet
  const fs::path otherName = Abandoned(root, "lumivex-browser-toolongname");
  const fs::path notOurs = Abandoned(root, "chromium-profile-aB3xYz");
  // A link named as ours leads elsewhere: neither it nor what it names goes.
  const fs::path target = Abandoned(root, "kept-target");
  fs::create_directory_symlink(target, root / "lumivex-browser-linkkk");

  EXPECT_EQ(RemoveAbandonedWorkFolders(root.string()), 1);

  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(fs::path(alive.path()) / "owner.lock"));
  EXPECT_TRUE(fs::exists(root / "lumivex-browser-nolock"));
  EXPECT_TRUE(fs::exists(otherName / "owner.lock"));
  EXPECT_TRUE(fs::exists(notOurs / "owner.lock"));
  EXPECT_TRUE(fs::exists(target / "profile" / "Preferences"));
  EXPECT_TRUE(fs::is_symlink(root / "lumivex-browser-linkkk"));
}

TEST(BrowserWorkFolder, ItsOwnFolderGoesWithItAndItsLockWithTheFolder) {
  test::TempDir temp;
  std::string path;
  {
    const BrowserWorkFolder work(temp.path());
    path = work.path();
    ASSERT_FALSE(path.empty());
    // Held while the owner lives, by another open of the lock file too.
    const int fd = ::open((path + "/owner.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
    EXPECT_EQ(RemoveAbandonedWorkFolders(temp.path()), 0);
  }
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace lumivex::browser
