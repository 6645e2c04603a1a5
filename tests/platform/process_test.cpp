#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>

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
  EXPECT_NE(flock(second, LOCK_EX | LOCK_NB), 0);
  close(second);
}

TEST_F(SingleInstanceTest, NoDataFolderCountsAsNoOtherCopy) {
  EXPECT_FALSE(AnotherInstanceRunning("data\\qov.lock"));
}

TEST(SignalsTest, TermIntAndHupAskToQuit) {
  InstallQuitSignals();
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    ClearQuitSignal();
    EXPECT_FALSE(QuitSignalReceived());
    raise(sig);
    EXPECT_TRUE(QuitSignalReceived()) << sig;
  }
  ClearQuitSignal();
}

}  // namespace
}  // namespace qov
