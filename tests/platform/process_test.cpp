/*
 * Checks the lock files that tell running copies apart and the flag that quit signals set. Another
 * copy is played inside this process by opening the lock file again, since flock ties a lock to
 * the open file description and not to the process. The lock this process takes must therefore be
 * released before the test can hold the same file as somebody else.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "platform/files.h"
#include "platform/signals.h"
#include "platform/single_instance.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

class SingleInstanceTest : public testing::InTempDir {
 protected:
  void TearDown() override { ReleaseInstanceLock(); }
};

TEST_F(SingleInstanceTest, LockTellsASecondCopy) {
  MakeDirectory("data");
  // A false answer also means that this process now holds the lock.
  EXPECT_FALSE(AnotherInstanceRunning("data\\qov.lock"));
  EXPECT_TRUE(PathExists("data/qov.lock"));
  ReleaseInstanceLock();

  // Another copy (another open file description) holds the lock.
  int other = open("data/qov.lock", O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_TRUE(AnotherInstanceRunning("data\\qov.lock"));
  close(other);
  EXPECT_FALSE(AnotherInstanceRunning("data\\qov.lock"));

  // While this copy holds it, a second copy cannot take it.
  int second = open("data/qov.lock", O_RDWR);
  // LOCK_NB makes the attempt fail at once; without it the test would wait for its own lock for
  // ever.
  EXPECT_NE(flock(second, LOCK_EX | LOCK_NB), 0);
  close(second);
}

TEST_F(SingleInstanceTest, LaterCopiesTakeNumberedSlots) {
  MakeDirectory("data");
  // Other copies hold the first slots, one open file each.
  std::vector<int> others;
  auto holdNext = [&](const char* name) {
    int fd = open(name, O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    others.push_back(fd);
  };
  // Slot 1 is the plain name and later slots put their number before the extension; 0 means that
  // all three are held.
  EXPECT_EQ(TakeCopySlot("data\\qov.lock", 3), 1);
  ReleaseInstanceLock();
  holdNext("data/qov.lock");
  EXPECT_EQ(TakeCopySlot("data\\qov.lock", 3), 2);
  EXPECT_TRUE(PathExists("data/qov2.lock"));
  ReleaseInstanceLock();
  holdNext("data/qov2.lock");
  EXPECT_EQ(TakeCopySlot("data\\qov.lock", 3), 3);
  ReleaseInstanceLock();
  holdNext("data/qov3.lock");
  EXPECT_EQ(TakeCopySlot("data\\qov.lock", 3), 0);
  // The first copy ends: its slot is the next copy's.
  close(others[0]);
  EXPECT_EQ(TakeCopySlot("data\\qov.lock", 3), 1);
  // The first descriptor is already closed, so this starts at 1.
  for (size_t i = 1; i < others.size(); ++i) close(others[i]);
}

TEST_F(SingleInstanceTest, NoDataFolderCountsAsNoOtherCopy) {
  // The lock file cannot be created here, and that failure must not be taken for a running copy.
  EXPECT_FALSE(AnotherInstanceRunning("data\\qov.lock"));
}

TEST(SignalsTest, TermIntAndHupAskToQuit) {
  InstallQuitSignals();
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    ClearQuitSignal();
    EXPECT_FALSE(QuitSignalReceived());
    // raise returns only after the handler has run, so the flag can be read straight away.
    raise(sig);
    EXPECT_TRUE(QuitSignalReceived()) << sig;
  }
  ClearQuitSignal();
}

}  // namespace
}  // namespace qov
