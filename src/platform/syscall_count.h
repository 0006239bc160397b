// Counts of the system calls made by the file service and the byte locks,
// for benchmarks and tests that measure how many calls an operation costs.
// Every call is counted once, in one class:
//   reads, writes  the transfers (pread, pwrite; a transfer that the host
//                  splits or interrupts counts each call)
//   lockTests      the questions whether another open file holds a lock
//                  (F_OFD_GETLK): the test before each read and write that
//                  must meet other files' locks, the share-mode markers
//   locks          taking and releasing locks (F_OFD_SETLK, F_OFD_SETLKW)
//   sizes          size queries of an open file (fstat)
//   others         everything else the file service asks of the host for an
//                  open file: opening, closing, time stamps, cutting,
//                  writing out
// Seeking costs no call: the file position is kept by the handle. Counting
// is a relaxed atomic increment: cheap enough to stay on always.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

struct SyscallCounts {
  uint64_t reads = 0;
  uint64_t writes = 0;
  uint64_t lockTests = 0;
  uint64_t locks = 0;
  uint64_t sizes = 0;
  uint64_t others = 0;
  uint64_t Transfers() const { return reads + writes; }
  uint64_t LockCalls() const { return lockTests + locks; }
  uint64_t Total() const { return reads + writes + lockTests + locks + sizes + others; }
  bool operator==(const SyscallCounts&) const = default;
};

namespace syscall_count {
extern std::atomic<uint64_t> reads;
extern std::atomic<uint64_t> writes;
extern std::atomic<uint64_t> lockTests;
extern std::atomic<uint64_t> locks;
extern std::atomic<uint64_t> sizes;
extern std::atomic<uint64_t> others;

inline void Read() { reads.fetch_add(1, std::memory_order_relaxed); }
inline void Write() { writes.fetch_add(1, std::memory_order_relaxed); }
inline void LockTest() { lockTests.fetch_add(1, std::memory_order_relaxed); }
inline void Lock() { locks.fetch_add(1, std::memory_order_relaxed); }
inline void Size() { sizes.fetch_add(1, std::memory_order_relaxed); }
inline void Other() { others.fetch_add(1, std::memory_order_relaxed); }
}  // namespace syscall_count

// The counts since the start of the process (or the last reset).
SyscallCounts CurrentSyscallCounts();
void ResetSyscallCounts();

// The counts of one span of work (the difference of two readings), and the
// counts of several spans together.
SyscallCounts operator-(const SyscallCounts& later, const SyscallCounts& earlier);
SyscallCounts operator+(const SyscallCounts& a, const SyscallCounts& b);

}  // namespace platform
