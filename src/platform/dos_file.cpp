/*
 * Implements DosFile on a host descriptor whose file position is kept in pos_. Every read and
 * write goes through ReadFrom or WriteTo: CheckOpen tests the handle's access, byte_lock
 * optionally tests other open files' locks, and then a pread or pwrite loop moves the bytes.
 * OpenFile resolves the DOS name and opens the descriptor for reading and writing where the host
 * allows it. It then rejects anything but a regular file, claims the share mode, and only after
 * that empties the file, so a refused open never destroys data.
 */
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/byte_lock.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"
#include "platform/syscall_count.h"

namespace platform {
namespace {

// Reads errno as it is now, so it must run straight after the failing call, before anything such
// as close can change errno.
IoCode LastError() { return IoCodeFromErrno(errno); }

// Reads until n bytes came, the file ended or an error; EINTR is retried.
IoCode ReadLoop(int fd, bool positional, int64_t offset, void* buf, size_t n, size_t& got) {
  got = 0;
  auto* p = static_cast<char*>(buf);
  while (got < n) {
    syscall_count::Read();
    // Using offset + got lets each pass continue after the bytes already moved, and pread leaves
    // the descriptor's own offset alone.
    ssize_t r = positional ? pread(fd, p + got, n - got, static_cast<off_t>(offset + got))
                           : read(fd, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    // End of file stops the loop with kOk even when got < n; the caller decides whether a short
    // read is an error.
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return io::kOk;
}

IoCode WriteLoop(int fd, bool positional, int64_t offset, const void* buf, size_t n, size_t& put) {
  put = 0;
  const auto* p = static_cast<const char*>(buf);
  while (put < n) {
    syscall_count::Write();
    ssize_t r = positional ? pwrite(fd, p + put, n - put, static_cast<off_t>(offset + put))
                           : write(fd, p + put, n - put);
    if (r < 0) {
      if (errno == EINTR) continue;
      // A full disk or quota after some bytes went is a short write, so the caller learns the
      // partial count; the same error on the first byte reports the host's own code.
      return put > 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) ? io::kShortWrite
                                                                                : LastError();
    }
    // A write that moves nothing would loop forever, so it ends as a short write.
    if (r == 0) return io::kShortWrite;
    put += static_cast<size_t>(r);
  }
  return io::kOk;
}

}  // namespace

DosFile::~DosFile() {
  // Errors from close are dropped here; Close reports them.
  if (fd_ >= 0) ::close(fd_);
}

// The exchange leaves other at -1, so only one handle ever closes the descriptor.
DosFile::DosFile(DosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      pos_(other.pos_),
      access_(other.access_),
      share_(other.share_),
      hostWritable_(other.hostWritable_),
      hostPath_(std::move(other.hostPath_)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    // The self-check keeps a handle from closing the descriptor it is about to take back.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    pos_ = other.pos_;
    access_ = other.access_;
    share_ = other.share_;
    hostWritable_ = other.hostWritable_;
    hostPath_ = std::move(other.hostPath_);
  }
  return *this;
}

IoCode DosFile::CheckOpen(bool reading, bool writing) const {
  // With both flags false, only an open handle is required; Seek, Size, Flush and the stamps use
  // it this way.
  if (fd_ < 0) return io::kInvalidHandle;
  // Windows refuses a read through a handle opened for writing only, and the
  // other way round, with "access denied".
  if (reading && access_ == Access::Write) return io::kAccessDenied;
  if (writing && access_ == Access::Read) return io::kAccessDenied;
  return io::kOk;
}

// Every read and write is one positioned transfer at offset; `moved` tells
// how many bytes went, for the file position. A byte locked by another open
// file in the range makes the whole transfer fail (unless the caller holds
// the only lock the range can hold).
IoCode DosFile::ReadFrom(int64_t offset, void* buf, size_t n, size_t* done, bool testLocks,
                         size_t& moved) {
  moved = 0;
  if (done) *done = 0;
  if (IoCode rc = CheckOpen(true, false)) return rc;
  if (offset < 0) return io::kNegativeSeek;
  // A locked range fails a read with the short-read code before any byte moves, while a write gets
  // access denied.
  if (testLocks && byte_lock::RangeLockedByOther(fd_, offset, n, false)) return io::kShortRead;
  IoCode rc = ReadLoop(fd_, true, offset, buf, n, moved);
  if (done) *done = moved;
  if (rc) return rc;
  // Example: n = 10 at offset 95 of a 100-byte file gives moved = 5, which is success with done =
  // 5, or the short-read code when done is null.
  return (moved < n && !done) ? io::kShortRead : io::kOk;
}

IoCode DosFile::WriteTo(int64_t offset, const void* buf, size_t n, size_t* done, bool testLocks,
                        size_t& moved) {
  moved = 0;
  if (done) *done = 0;
  if (IoCode rc = CheckOpen(false, true)) return rc;
  if (offset < 0) return io::kNegativeSeek;
  if (testLocks && byte_lock::RangeLockedByOther(fd_, offset, n, true)) return io::kAccessDenied;
  IoCode rc = WriteLoop(fd_, true, offset, buf, n, moved);
  // done is filled even when rc is an error, so a partial write's count reaches the caller.
  if (done) *done = moved;
  return rc;
}

IoCode DosFile::Read(void* buf, size_t n, size_t* done) {
  size_t moved = 0;
  const IoCode rc = ReadFrom(pos_, buf, n, done, true, moved);
  // The position advances by the bytes actually moved, even when rc reports an error.
  pos_ += static_cast<int64_t>(moved);
  return rc;
}

IoCode DosFile::ReadLockedRange(void* buf, size_t n, size_t* done) {
  size_t moved = 0;
  const IoCode rc = ReadFrom(pos_, buf, n, done, false, moved);
  pos_ += static_cast<int64_t>(moved);
  return rc;
}

IoCode DosFile::Write(const void* buf, size_t n, size_t* done) {
  size_t moved = 0;
  const IoCode rc = WriteTo(pos_, buf, n, done, true, moved);
  pos_ += static_cast<int64_t>(moved);
  return rc;
}

IoCode DosFile::WriteLockedRange(const void* buf, size_t n, size_t* done) {
  size_t moved = 0;
  const IoCode rc = WriteTo(pos_, buf, n, done, false, moved);
  pos_ += static_cast<int64_t>(moved);
  return rc;
}

IoCode DosFile::ReadAt(int64_t offset, void* buf, size_t n, size_t* done) {
  size_t moved = 0;
  // moved is discarded, so pos_ stays untouched.
  return ReadFrom(offset, buf, n, done, true, moved);
}

IoCode DosFile::WriteAt(int64_t offset, const void* buf, size_t n, size_t* done) {
  size_t moved = 0;
  return WriteTo(offset, buf, n, done, true, moved);
}

IoCode DosFile::Seek(int64_t offset) {
  if (IoCode rc = CheckOpen(false, false)) return rc;
  if (offset < 0) return io::kNegativeSeek;
  // No system call is made; a position past the end only matters at the next transfer.
  pos_ = offset;
  return io::kOk;
}

IoCode DosFile::Position(int64_t& offset) const {
  offset = 0;
  if (IoCode rc = CheckOpen(false, false)) return rc;
  offset = pos_;
  return io::kOk;
}

IoCode DosFile::Size(int64_t& size) const {
  size = 0;
  if (IoCode rc = CheckOpen(false, false)) return rc;
  struct stat st;
  syscall_count::Size();
  if (fstat(fd_, &st) != 0) return LastError();
  // fstat is asked each time, so writes through other descriptors are counted.
  size = st.st_size;
  return io::kOk;
}

IoCode DosFile::Truncate() {
  int64_t pos = 0;
  // Position checks that the handle is open; SetSize then requires write access.
  if (IoCode rc = Position(pos)) return rc;
  return SetSize(pos);
}

IoCode DosFile::SetSize(int64_t size) {
  if (IoCode rc = CheckOpen(false, true)) return rc;
  if (size < 0) return io::kNegativeSeek;
  for (;;) {
    syscall_count::Other();
    if (ftruncate(fd_, static_cast<off_t>(size)) == 0) break;
    if (errno != EINTR) return LastError();
  }
  return io::kOk;
}

IoCode DosFile::Flush() {
  if (IoCode rc = CheckOpen(false, false)) return rc;
  // A read-only handle has nothing to write out, so it returns without a system call.
  if (access_ == Access::Read) return io::kOk;
  syscall_count::Other();
  // fsync gives EINVAL for files that do not support syncing; that counts as success.
  if (fsync(fd_) != 0 && errno != EINVAL) return LastError();
  return io::kOk;
}

IoCode DosFile::GetStamp(uint32_t& dosDateTime) const {
  dosDateTime = 0;
  if (IoCode rc = CheckOpen(false, false)) return rc;
  struct stat st;
  syscall_count::Other();
  if (fstat(fd_, &st) != 0) return LastError();
  dosDateTime = DosDateTimeFromTime(st.st_mtime);
  return io::kOk;
}

IoCode DosFile::SetStamp(uint32_t dosDateTime) {
  if (IoCode rc = CheckOpen(false, false)) return rc;
  time_t t;
  // A value that is no real date and time gives kInvalidParameter before anything changes.
  if (!TimeFromDosDateTime(dosDateTime, t)) return io::kInvalidParameter;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time as it was; only the modification time is set, with zero
  // nanoseconds.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t;
  times[1].tv_nsec = 0;
  syscall_count::Other();
  if (futimens(fd_, times) != 0) return LastError();
  return io::kOk;
}

IoCode DosFile::GetCreationStamp(uint32_t& dosDateTime) const {
  dosDateTime = 0;
  if (IoCode rc = CheckOpen(false, false)) return rc;
  struct statx sx;
  syscall_count::Other();
  // The empty path with AT_EMPTY_PATH asks about the descriptor itself; a file system without
  // birth times leaves STATX_BTIME out of stx_mask, and the modification time is used.
  if (statx(fd_, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &sx) == 0) {
    const time_t t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    dosDateTime = DosDateTimeFromTime(t);
    return io::kOk;
  }
  // When statx itself fails, the last-write time from fstat answers instead.
  return GetStamp(dosDateTime);
}

IoCode DosFile::Close() {
  if (fd_ < 0) return io::kInvalidHandle;
  // The handle is marked closed before close runs, so a failing close still leaves it closed.
  const int fd = std::exchange(fd_, -1);
  hostPath_.clear();
  // The descriptor is gone even when close reports an error (EINTR too), so
  // it is never closed twice.
  syscall_count::Other();
  if (::close(fd) != 0 && errno != EINTR) return LastError();
  return io::kOk;
}

IoCode OpenFile(DosName name, Access access, Share share, Disposition disposition,
                DosFile& file) {
  // A handle that was open is closed first, ignoring errors, so any failure below leaves it
  // closed.
  if (file.IsOpen()) file.Close();
  HostPath hp;
  if (IoCode rc = ResolvePath(name, hp)) return rc;
  if (!hp.FolderExists) return io::kPathNotFound;
  if (hp.isRoot()) return io::kAccessDenied;  // a drive's root is a folder

  // O_NONBLOCK keeps the open from hanging on a pipe that appears after the stat check; it is
  // cleared again once the file is known to be regular.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (access) {
    case Access::Read: flags |= O_RDONLY; break;
    case Access::Write: flags |= O_WRONLY; break;
    case Access::ReadWrite: flags |= O_RDWR; break;
    default: return io::kInvalidAccessMode;
  }
  switch (disposition) {
    case Disposition::OpenExisting:
      if (!hp.Exists) return io::kFileNotFound;
      break;
    case Disposition::CreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case Disposition::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case Disposition::OpenAlways: flags |= O_CREAT; break;
    default: return io::kInvalidParameter;
  }
  if (hp.Exists) {
    // A folder, a pipe or a device is not a file to open: Windows says
    // "access denied", and a pipe would block the open.
    struct stat st;
    syscall_count::Other();
    // A failing stat is ignored here; the fstat after the open checks again.
    if (stat(hp.Path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return io::kAccessDenied;
  }
  // The host descriptor is opened for reading and writing whenever the host
  // allows it, whatever the handle's access: byte locks need it (byte_lock.h),
  // and emptying a file needs write access too. The handle still refuses what
  // its access does not allow. The emptying itself waits until the share
  // modes of other open files have been tested.
  const bool truncate = (flags & O_TRUNC) != 0;
  // O_TRUNC is held back so that the file is emptied only after the share mode has been claimed.
  flags &= ~O_TRUNC;
  const int wanted = flags & O_ACCMODE;
  flags = (flags & ~O_ACCMODE) | O_RDWR;
  int fd;
  do {
    syscall_count::Other();
    fd = ::open(hp.Path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  bool hostWritable = true;
  // The retry with the handle's own access happens only when it needs less than both and no
  // emptying. Example: a Read open of a file without write permission fails with EACCES, reopens
  // O_RDONLY, and sets hostWritable to false.
  if (fd < 0 && wanted != O_RDWR && !truncate &&
      (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
    flags = (flags & ~O_ACCMODE) | wanted;
    hostWritable = wanted == O_WRONLY;
    do {
      syscall_count::Other();
      fd = ::open(hp.Path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
  }
  // ENOENT at this stage gives the path-not-found code, not file-not-found.
  if (fd < 0) return errno == ENOENT ? io::kPathNotFound : LastError();
  struct stat st;
  syscall_count::Other();
  // fstat on the opened descriptor catches a path swapped for a non-regular file between the stat
  // and the open.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return io::kAccessDenied;
  }
  syscall_count::Other();  // the flags read and set again
  syscall_count::Other();
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // A share-mode conflict closes the descriptor, and the handle stays closed.
  if (IoCode rc = byte_lock::ClaimShareMode(fd, hostWritable, access, share)) {
    ::close(fd);
    return rc;
  }
  if (truncate) {
    int r;
    do {
      syscall_count::Other();
      r = ftruncate(fd, 0);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      const IoCode rc = LastError();
      ::close(fd);
      return rc;
    }
  }
  // The handle is filled only after every step has succeeded, with the position at the start.
  file.fd_ = fd;
  file.pos_ = 0;
  file.hostWritable_ = hostWritable;
  file.access_ = access;
  file.share_ = share;
  file.hostPath_ = std::move(hp.Path);
  return io::kOk;
}

}  // namespace platform
