// Byte locks and share modes of open files: within one process between two
// open files of the same host file, and between processes.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "platform/byte_lock.h"
#include "platform/dos_fs.h"
#include "platform/syscall_count.h"
#include "support/syscall_counts.h"

namespace platform {
namespace {

class ByteLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    savedCwd_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    char tmpl[] = "/tmp/vantor-lock-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    std::ofstream(root_ + "/f.dat") << "0123456789";
    ASSERT_TRUE(SetDriveTable({{'L', root_, ""}}));
    ASSERT_EQ(ChangeFolder("L:\\"), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
    ResetDosNamespace();
    std::filesystem::remove_all(root_);
  }
  void Open(DosFile& f, Access a = Access::ReadWrite, Share s = Share::DenyNone) {
    ASSERT_EQ(OpenFile("L:\\F.DAT", a, s, Disposition::OpenExisting, f), io::kOk);
  }
  std::string root_;
  std::string savedCwd_;
};

TEST_F(ByteLockTest, LockBelongsToItsOpenFile) {
  DosFile a, b;
  Open(a);
  Open(b);
  ASSERT_EQ(a.LockByte(4), io::kOk);
  EXPECT_EQ(a.LockByte(4), io::kOk);  // the holder may take it again
  EXPECT_EQ(b.LockByte(4), io::kAccessDenied);
  char buf[10];
  // The holder reads and writes freely; the other open file only around it.
  EXPECT_EQ(a.ReadAt(0, buf, 10), io::kOk);
  EXPECT_EQ(a.WriteAt(4, "x", 1), io::kOk);
  EXPECT_EQ(b.ReadAt(0, buf, 10), io::kShortRead);
  EXPECT_EQ(b.ReadAt(0, buf, 4), io::kOk);
  EXPECT_EQ(b.ReadAt(5, buf, 5), io::kOk);
  EXPECT_EQ(b.WriteAt(3, "yy", 2), io::kAccessDenied);
  ASSERT_EQ(b.Seek(4), io::kOk);
  EXPECT_EQ(b.Read(buf, 1), io::kShortRead);
  EXPECT_EQ(b.Write("z", 1), io::kAccessDenied);

  // Closing a third open file of the same host file leaves a's lock alone
  // (process-owned POSIX locks would all be gone now).
  {
    DosFile c;
    Open(c);
    EXPECT_EQ(c.ReadAt(4, buf, 1), io::kShortRead);
    c.Close();
  }
  EXPECT_EQ(b.LockByte(4), io::kAccessDenied);
  ASSERT_EQ(a.UnlockByte(4), io::kOk);
  EXPECT_EQ(b.ReadAt(0, buf, 10), io::kOk);
  EXPECT_EQ(b.LockByte(4), io::kOk);
  // Closing the holder releases.
  b.Close();
  EXPECT_EQ(a.LockByte(4), io::kOk);
  EXPECT_EQ(std::string(buf, 10), "0123x56789");
}

TEST_F(ByteLockTest, LocksHoldBetweenProcesses) {
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    DosFile f;
    if (OpenFile("L:\\F.DAT", Access::ReadWrite, Share::DenyNone, Disposition::OpenExisting, f) ||
        f.LockByte(9)) {
      _exit(1);
    }
    (void)!write(ready[1], "r", 1);
    char c;
    (void)!read(done[0], &c, 1);
    _exit(0);  // the lock goes with the process
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  DosFile f;
  Open(f, Access::Read);
  char buf[10];
  EXPECT_EQ(f.ReadAt(0, buf, 10), io::kShortRead);
  EXPECT_EQ(f.ReadAt(0, buf, 9), io::kOk);
  EXPECT_EQ(f.LockByte(9), io::kAccessDenied);
  (void)!write(done[1], "d", 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(f.ReadAt(0, buf, 10), io::kOk);
  EXPECT_EQ(f.LockByte(9), io::kOk);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// Two opens of one file in a row: whether the second is allowed.
TEST_F(ByteLockTest, ShareModesBetweenOpenFiles) {
  struct Case {
    Access FirstAccess;
    Share FirstShare;
    Access SecondAccess;
    Share SecondShare;
    IoCode Rc;
  };
  const Case cases[] = {
      {Access::ReadWrite, Share::DenyNone, Access::ReadWrite, Share::DenyNone, io::kOk},
      {Access::ReadWrite, Share::DenyWrite, Access::Read, Share::DenyNone, io::kOk},
      {Access::ReadWrite, Share::DenyWrite, Access::ReadWrite, Share::DenyNone, io::kAccessDenied},
      {Access::ReadWrite, Share::DenyWrite, Access::Write, Share::DenyNone, io::kAccessDenied},
      {Access::ReadWrite, Share::DenyWrite, Access::ReadWrite, Share::DenyWrite, io::kAccessDenied},
      {Access::ReadWrite, Share::DenyNone, Access::ReadWrite, Share::DenyWrite, io::kAccessDenied},
      {Access::Read, Share::DenyNone, Access::ReadWrite, Share::DenyWrite, io::kOk},
      {Access::Read, Share::DenyWrite, Access::Read, Share::DenyWrite, io::kOk},
      {Access::ReadWrite, Share::DenyReadWrite, Access::Read, Share::DenyNone, io::kAccessDenied},
      {Access::Read, Share::DenyNone, Access::Read, Share::DenyReadWrite, io::kAccessDenied},
      // Denying reading and writing also keeps out an open that only
      // writes, and is refused while one is there, in both orders.
      {Access::ReadWrite, Share::DenyReadWrite, Access::Write, Share::DenyNone, io::kAccessDenied},
      {Access::Read, Share::DenyReadWrite, Access::Write, Share::DenyNone, io::kAccessDenied},
      {Access::Write, Share::DenyReadWrite, Access::Write, Share::DenyNone, io::kAccessDenied},
      {Access::Write, Share::DenyNone, Access::ReadWrite, Share::DenyReadWrite, io::kAccessDenied},
      {Access::Write, Share::DenyNone, Access::Read, Share::DenyReadWrite, io::kAccessDenied},
      {Access::Write, Share::DenyNone, Access::Write, Share::DenyReadWrite, io::kAccessDenied},
      // An open that only writes against one that denies writing, and the
      // ones that may stand beside it.
      {Access::Read, Share::DenyWrite, Access::Write, Share::DenyNone, io::kAccessDenied},
      {Access::Write, Share::DenyNone, Access::Read, Share::DenyWrite, io::kAccessDenied},
      {Access::Write, Share::DenyNone, Access::Write, Share::DenyNone, io::kOk},
      {Access::Write, Share::DenyWrite, Access::Read, Share::DenyNone, io::kOk},
      {Access::Read, Share::DenyNone, Access::Write, Share::DenyWrite, io::kOk},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    DosFile a, b;
    ASSERT_EQ(OpenFile("L:\\F.DAT", c.FirstAccess, c.FirstShare, Disposition::OpenExisting, a),
              io::kOk);
    EXPECT_EQ(OpenFile("L:\\F.DAT", c.SecondAccess, c.SecondShare, Disposition::OpenExisting, b),
              c.Rc);
    EXPECT_EQ(b.IsOpen(), c.Rc == io::kOk);
    a.Close();
    // Once the first is closed, the second open is always allowed.
    EXPECT_EQ(OpenFile("L:\\F.DAT", c.SecondAccess, c.SecondShare, Disposition::OpenExisting, b),
              io::kOk);
  }
}

TEST_F(ByteLockTest, DeniedCreateDoesNotEmptyTheFile) {
  DosFile a, b;
  Open(a, Access::ReadWrite, Share::DenyWrite);
  EXPECT_EQ(CreateFile("L:\\F.DAT", b), io::kAccessDenied);
  EXPECT_EQ(std::filesystem::file_size(root_ + "/f.dat"), 10u);
}

TEST_F(ByteLockTest, ShareModeHoldsBetweenProcesses) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    DosFile f;
    if (OpenFile("L:\\F.DAT", Access::ReadWrite, Share::DenyWrite, Disposition::OpenExisting, f))
      _exit(1);
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  DosFile f;
  EXPECT_EQ(OpenFile("L:\\F.DAT", Access::ReadWrite, Share::DenyNone, Disposition::OpenExisting, f),
            io::kAccessDenied);
  EXPECT_EQ(OpenFile("L:\\F.DAT", Access::Read, Share::DenyNone, Disposition::OpenExisting, f),
            io::kOk);
  f.Close();
  kill(pid, SIGKILL);  // a station that dies gives its share mode up
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(OpenFile("L:\\F.DAT", Access::ReadWrite, Share::DenyNone, Disposition::OpenExisting, f),
            io::kOk);
  close(ready[0]);
  close(ready[1]);
}

// The lock question without a transfer, and the transfers that leave the
// question out for a caller that has settled it.
TEST_F(ByteLockTest, LockQuestionAndTransfersWithoutIt) {
  DosFile a, b;
  Open(a);
  Open(b);
  ASSERT_EQ(a.LockByte(4), io::kOk);
  EXPECT_TRUE(b.ByteLockedByOther(4));
  EXPECT_FALSE(b.ByteLockedByOther(3));
  EXPECT_FALSE(b.ByteLockedByOther(5));
  EXPECT_FALSE(a.ByteLockedByOther(4));  // its own lock
  EXPECT_FALSE(b.ByteLockedByOther(-1));
  // The holder's transfers without the question go through its own lock.
  char buf[10];
  ASSERT_EQ(a.Seek(2), io::kOk);
  EXPECT_EQ(a.WriteLockedRange("ab", 2), io::kOk);
  ASSERT_EQ(a.Seek(3), io::kOk);
  EXPECT_EQ(a.WriteLockedRange("xyz", 3), io::kOk);
  int64_t pos = 0;
  ASSERT_EQ(a.Position(pos), io::kOk);
  EXPECT_EQ(pos, 6);
  ASSERT_EQ(a.Seek(0), io::kOk);
  ASSERT_EQ(a.ReadLockedRange(buf, 10), io::kOk);
  EXPECT_EQ(std::string(buf, 10), "01axyz6789");
  // The other open file still meets the lock with the ordinary transfers.
  EXPECT_EQ(b.WriteAt(4, "q", 1), io::kAccessDenied);
  a.Close();
  EXPECT_FALSE(b.ByteLockedByOther(4));
  b.Close();
  EXPECT_FALSE(b.ByteLockedByOther(4));  // not open
}

// Every system call of the file service is counted once, in its class: the
// figures the benchmarks print per operation.
TEST_F(ByteLockTest, SystemCallsAreCountedByClass) {
  DosFile a, b;
  Open(a);
  Open(b);
  char buf[10];
  int64_t size = 0;
  struct Case {
    const char* Name;
    std::function<void()> Op;
    SyscallCounts Want;  // reads, writes, lock tests, locks, sizes, others
  };
  const Case cases[] = {
      {"read with the lock test", [&] { a.ReadAt(0, buf, 10); }, {1, 0, 1, 0, 0, 0}},
      {"read at the position", [&] { a.Seek(0); a.Read(buf, 4); }, {1, 0, 1, 0, 0, 0}},
      {"read without the test", [&] { a.Seek(0); a.ReadLockedRange(buf, 4); }, {1, 0, 0, 0, 0, 0}},
      {"write with the lock test", [&] { a.WriteAt(0, "0", 1); }, {0, 1, 1, 0, 0, 0}},
      {"write without the test", [&] { a.Seek(0); a.WriteLockedRange("0", 1); }, {0, 1, 0, 0, 0, 0}},
      {"seek", [&] { a.Seek(7); }, {0, 0, 0, 0, 0, 0}},
      {"lock question", [&] { a.ByteLockedByOther(3); }, {0, 0, 1, 0, 0, 0}},
      {"lock and release", [&] { a.LockByte(3); a.UnlockByte(3); }, {0, 0, 0, 2, 0, 0}},
      {"refused lock", [&] { a.LockByte(2); b.LockByte(2); a.UnlockByte(2); }, {0, 0, 0, 3, 0, 0}},
      {"read refused by a lock", [&] { a.LockByte(2); b.ReadAt(0, buf, 10); a.UnlockByte(2); },
       {0, 0, 1, 2, 0, 0}},
      {"size", [&] { a.Size(size); }, {0, 0, 0, 0, 1, 0}},
      {"cut", [&] { a.SetSize(10); }, {0, 0, 0, 0, 0, 1}},
      {"close", [&] { b.Close(); }, {0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const SyscallCounts before = CurrentSyscallCounts();
    c.Op();
    const SyscallCounts d = CurrentSyscallCounts() - before;
    EXPECT_EQ(d, c.Want);
  }
  // An open asks the host several things (the file, its kind, the share
  // markers): counted too, none of it as a transfer.
  const SyscallCounts before = CurrentSyscallCounts();
  Open(b);
  const SyscallCounts d = CurrentSyscallCounts() - before;
  EXPECT_GE(d.Others, 2u);
  EXPECT_GE(d.LockCalls(), 2u);
  EXPECT_EQ(d.Transfers(), 0u);
}

}  // namespace
}  // namespace platform
