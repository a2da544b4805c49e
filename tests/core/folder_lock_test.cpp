#include "core/folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/files.h"

namespace {

// True when another holder could take the lock file's lock now: a descriptor of its own,
// as a second play would open.
bool lockIsFree() {
  int fd = open(kFolderLockName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

// What the folder's lock gives in a child that the folder's permissions apply to (as root it
// first becomes "nobody"); 77 when they cannot be made to apply.
int lockAsPlayer(const char* folder) {
  return exitStatusInChild([folder] {
    if (!becomePlainUser()) return 77;
    if (chdir(folder) != 0) return 78;
    int probe = open("probe", O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (probe >= 0) return 77;
    return lockWorkingFolder();
  });
}

}  // namespace

TEST(FolderLock, IsHeldForThePlayAndGoneAfterIt) {
  ASSERT_EQ(lockWorkingFolder(), FolderLockTaken);
  EXPECT_TRUE(fileExists(kFolderLockName));
  EXPECT_FALSE(lockIsFree());
  unlockWorkingFolder();
  EXPECT_FALSE(fileExists(kFolderLockName));
  // A lock file a crash left behind is taken over.
  writeFile(kFolderLockName, "");
  ASSERT_EQ(lockWorkingFolder(), FolderLockTaken);
  EXPECT_FALSE(lockIsFree());
  unlockWorkingFolder();
  EXPECT_TRUE(lockIsFree());
}

TEST(FolderLock, ASecondPlayFindsItHeldAndChangesNothing) {
  writeFile(kFolderLockName, "");
  int other = open(kFolderLockName, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(lockWorkingFolder(), FolderLockHeld);
  // Not holding the lock, it neither removes the file nor drops the other's lock.
  unlockWorkingFolder();
  EXPECT_TRUE(fileExists(kFolderLockName));
  EXPECT_FALSE(lockIsFree());
  close(other);
  EXPECT_EQ(lockWorkingFolder(), FolderLockTaken);
  unlockWorkingFolder();
}

// What stands at the lock file's name in a game's folder is no way to write elsewhere, nor to
// hang the start: a link (to a file outside, or dangling) and a pipe are left as they are, and
// the play goes on without a lock.
TEST(FolderLock, WhatIsNoRegularFileIsLeftAloneAndPlayedWithout) {
  writeFile("outside/profile", "kept");
  struct Case {
    const char* what;
    const char* link;  // null: a pipe
  };
  const Case cases[] = {
      {"link out", "outside/profile"}, {"dangling link", "outside/made"}, {"pipe", nullptr}};
  for (const Case& c : cases) {
    if (c.link) {
      ASSERT_EQ(symlink(c.link, kFolderLockName), 0) << c.what;
    } else {
      ASSERT_EQ(mkfifo(kFolderLockName, 0644), 0) << c.what;
    }
    EXPECT_EQ(lockWorkingFolder(), FolderLockNone) << c.what;
    unlockWorkingFolder();
    EXPECT_EQ(readFile("outside/profile"), "kept") << c.what;
    EXPECT_FALSE(fileExists("outside/made")) << c.what;
    struct stat status;
    ASSERT_EQ(lstat(kFolderLockName, &status), 0) << c.what;
    EXPECT_EQ(c.link ? S_ISLNK(status.st_mode) : S_ISFIFO(status.st_mode), true) << c.what;
    ASSERT_EQ(unlink(kFolderLockName), 0);
  }
}

TEST(FolderLock, AReadOnlyFolderIsPlayedWithoutALock) {
  std::filesystem::create_directory("locked");
  ASSERT_EQ(chmod("locked", 0555), 0);
  ASSERT_EQ(chmod(".", 0755), 0);
  int result = lockAsPlayer("locked");
  chmod("locked", 0755);
  if (result == 77) GTEST_SKIP() << "permission checks do not apply to this process";
  EXPECT_EQ(result, FolderLockNone);
  EXPECT_FALSE(fileExists(std::string("locked/") + kFolderLockName));
}
