// Byte locks and share modes through open-file-description locks. See
// byte_lock.h for why OFD locks, and why reads and writes test the locks.
#include "platform/byte_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/syscall_count.h"

namespace platform {
namespace byte_lock {
namespace {

// Set once when the kernel refuses an OFD command; the process-owned
// commands are used from then on.
std::atomic<bool> noOfd{false};

// Marker bytes, relative to kShareMarkerBase.
constexpr int64_t kGate = 0;
constexpr int64_t kHasRead = 1;
constexpr int64_t kHasWrite = 2;
constexpr int64_t kDeniesRead = 3;
constexpr int64_t kDeniesWrite = 4;
// The presence slots: each open file takes the first slot no other open file
// holds, so that the slots held by others count the other opens.
constexpr int64_t kPresenceBase = 16;

// The host files (device, inode) this process holds alone (HoldAlone): its
// own further opens of them skip the share-mode test, since no other
// process can have them open while the holder's deny markers stand. Each
// entry names its process, so that a forked child is not taken for it.
struct HeldFile {
  pid_t Process;
  dev_t Device;
  ino_t Inode;
  bool operator==(const HeldFile&) const = default;
};
std::mutex aloneMutex;
std::vector<HeldFile> heldAlone;

bool IsHeldAlone(int fd) {
  std::lock_guard<std::mutex> guard(aloneMutex);
  if (heldAlone.empty()) return false;
  struct stat st = {};
  syscall_count::Other();
  if (fstat(fd, &st) != 0) return false;
  const HeldFile id{getpid(), st.st_dev, st.st_ino};
  for (const HeldFile& held : heldAlone)
    if (held == id) return true;
  return false;
}

struct flock MakeLock(short type, int64_t start, int64_t len) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(len);
  fl.l_pid = 0;  // required 0 by the OFD commands
  return fl;
}

// fcntl with the OFD command, or the process-owned one after a fallback.
// cmd is one of F_OFD_SETLK, F_OFD_SETLKW, F_OFD_GETLK. EINTR is retried.
int LockCall(int fd, int cmd, struct flock& fl) {
  for (;;) {
    if (cmd == F_OFD_GETLK) {
      syscall_count::LockTest();
    } else {
      syscall_count::Lock();
    }
    int rc;
    if (!noOfd.load(std::memory_order_relaxed)) {
      rc = fcntl(fd, cmd, &fl);
      if (rc == 0) return 0;
      if (errno == EINVAL) {
        noOfd.store(true);
        continue;
      }
    } else {
      const int posixCmd = cmd == F_OFD_SETLK ? F_SETLK : cmd == F_OFD_SETLKW ? F_SETLKW : F_GETLK;
      fl.l_pid = 0;
      rc = fcntl(fd, posixCmd, &fl);
      if (rc == 0) return 0;
    }
    if (errno != EINTR) return -1;
  }
}

// True when another open file holds a lock on the marker byte that keeps out
// an exclusive lock (i.e. any lock at all).
bool MarkerHeld(int fd, int64_t marker) {
  struct flock fl = MakeLock(F_WRLCK, kShareMarkerBase + marker, 1);
  if (LockCall(fd, F_OFD_GETLK, fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool TakeMarker(int fd, int64_t marker) {
  struct flock fl = MakeLock(F_RDLCK, kShareMarkerBase + marker, 1);
  return LockCall(fd, F_OFD_SETLK, fl) == 0;
}

void DropMarker(int fd, int64_t marker) {
  struct flock fl = MakeLock(F_UNLCK, kShareMarkerBase + marker, 1);
  LockCall(fd, F_OFD_SETLK, fl);
}

}  // namespace

bool RangeLockedByOther(int fd, int64_t offset, size_t n, bool forWrite) {
  if (n == 0 || offset < 0) return false;
  // A read is kept out by another's exclusive lock; a write by any lock.
  struct flock fl = MakeLock(forWrite ? F_WRLCK : F_RDLCK, offset, static_cast<int64_t>(n));
  if (LockCall(fd, F_OFD_GETLK, fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

IoCode ClaimShareMode(int fd, bool writable, Access access, Share share) {
  const bool reads = access != Access::Write;
  const bool writes = access != Access::Read;
  const bool deniesWrite = share != Share::DenyNone;
  const bool deniesRead = share == Share::DenyReadWrite;

  // The gate makes test-and-take one step: an exclusive lock held only for
  // the calls below, waited for (the holder never waits on anything).
  struct flock gate = MakeLock(writable ? F_WRLCK : F_RDLCK, kShareMarkerBase + kGate, 1);
  const bool gated = LockCall(fd, F_OFD_SETLKW, gate) == 0;

  IoCode rc = io::kOk;
  if (IsHeldAlone(fd)) {
    // This process holds the file alone: only its own opens can be there.
  } else if ((reads && MarkerHeld(fd, kDeniesRead)) || (writes && MarkerHeld(fd, kDeniesWrite)) ||
      (deniesWrite && MarkerHeld(fd, kHasWrite)) || (deniesRead && MarkerHeld(fd, kHasRead))) {
    rc = io::kAccessDenied;
  } else {
    // A shared lock needs a descriptor open for reading; one that only
    // writes (the host refused reading) cannot carry markers.
    struct Want {
      bool On;
      int64_t Marker;
    };
    const Want wants[] = {{reads, kHasRead},
                          {writes, kHasWrite},
                          {deniesRead, kDeniesRead},
                          {deniesWrite, kDeniesWrite}};
    for (const Want& w : wants) {
      if (w.On && !TakeMarker(fd, w.Marker)) {
        if (errno == EBADF) continue;  // write-only host descriptor
        for (const Want& u : wants) DropMarker(fd, u.Marker);
        rc = errno == EAGAIN || errno == EACCES ? io::kAccessDenied : IoCodeFromErrno(errno);
        break;
      }
    }
  }
  if (rc == io::kOk) {
    // The first slot nobody holds; with every slot taken the open goes on
    // uncounted (the count then says "at least kPresenceSlots").
    for (int slot = 0; slot < kPresenceSlots; ++slot) {
      if (MarkerHeld(fd, kPresenceBase + slot)) continue;
      struct flock fl = MakeLock(writable ? F_WRLCK : F_RDLCK, kShareMarkerBase + kPresenceBase + slot, 1);
      LockCall(fd, F_OFD_SETLK, fl);
      break;
    }
  }
  if (gated) {
    gate.l_type = F_UNLCK;
    LockCall(fd, F_OFD_SETLK, gate);
  }
  return rc;
}

bool UsingOpenFileLocks() { return !noOfd.load(); }

int OtherOpens(int fd) {
  int count = 0;
  for (int slot = 0; slot < kPresenceSlots; ++slot)
    if (MarkerHeld(fd, kPresenceBase + slot)) ++count;
  return count;
}

void HoldAlone(int fd, bool on) {
  struct stat st = {};
  syscall_count::Other();
  if (fstat(fd, &st) != 0) return;
  std::lock_guard<std::mutex> guard(aloneMutex);
  const HeldFile id{getpid(), st.st_dev, st.st_ino};
  if (on) {
    heldAlone.push_back(id);
  } else {
    for (auto it = heldAlone.begin(); it != heldAlone.end(); ++it)
      if (*it == id) {
        heldAlone.erase(it);
        break;
      }
  }
}

}  // namespace byte_lock

IoCode DosFile::LockByte(int64_t offset) {
  if (fd_ < 0) return io::kInvalidHandle;
  if (offset < 0) return io::kNegativeSeek;
  struct flock fl = byte_lock::MakeLock(hostWritable_ ? F_WRLCK : F_RDLCK, offset, 1);
  if (byte_lock::LockCall(fd_, F_OFD_SETLK, fl) == 0) return io::kOk;
  // Held by another open file (EAGAIN/EACCES): Windows answers a lock
  // violation, which the system takes as "access denied".
  if (errno == EAGAIN || errno == EACCES) return io::kAccessDenied;
  return IoCodeFromErrno(errno);
}

int DosFile::OtherOpens() const { return fd_ < 0 ? 0 : byte_lock::OtherOpens(fd_); }

void DosFile::HoldAlone(bool on) {
  if (fd_ >= 0) byte_lock::HoldAlone(fd_, on);
}

bool DosFile::ByteLockedByOther(int64_t offset) const {
  if (fd_ < 0 || offset < 0) return false;
  // A read of the byte is what another file's lock keeps out.
  return byte_lock::RangeLockedByOther(fd_, offset, 1, false);
}

bool DosFile::RangeLockedByOther(int64_t offset, int64_t n) const {
  if (fd_ < 0 || offset < 0 || n <= 0) return false;
  return byte_lock::RangeLockedByOther(fd_, offset, static_cast<size_t>(n), false);
}

IoCode DosFile::UnlockByte(int64_t offset) {
  if (fd_ < 0) return io::kInvalidHandle;
  if (offset < 0) return io::kNegativeSeek;
  struct flock fl = byte_lock::MakeLock(F_UNLCK, offset, 1);
  if (byte_lock::LockCall(fd_, F_OFD_SETLK, fl) == 0) return io::kOk;
  return IoCodeFromErrno(errno);
}

}  // namespace platform
