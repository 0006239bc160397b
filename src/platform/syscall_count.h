// Counts of the system calls made by the file service and the byte locks,
// for benchmarks and tests that measure how many calls an operation costs.
// Every call is counted once, in one class:
//   Reads, Writes  the transfers (pread, pwrite; a transfer that the host
//                  splits or interrupts counts each call)
//   LockTests      the questions whether another open file holds a lock
//                  (F_OFD_GETLK): the test before each read and write that
//                  must meet other files' locks, the share-mode markers
//   Locks          taking and releasing locks (F_OFD_SETLK, F_OFD_SETLKW)
//   Sizes          size queries of an open file (fstat)
//   Others         everything else the file service asks of the host for an
//                  open file: opening, closing, time stamps, cutting,
//                  writing out
// Seeking costs no call: the file position is kept by the handle. Counting
// is a relaxed atomic increment: cheap enough to stay on always.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

struct SyscallCounts {
  uint64_t Reads = 0;
  uint64_t Writes = 0;
  uint64_t LockTests = 0;
  uint64_t Locks = 0;
  uint64_t Sizes = 0;
  uint64_t Others = 0;
  uint64_t Transfers() const { return Reads + Writes; }
  uint64_t LockCalls() const { return LockTests + Locks; }
  uint64_t Total() const { return Reads + Writes + LockTests + Locks + Sizes + Others; }
  bool operator==(const SyscallCounts&) const = default;
};

namespace syscall_count {
extern std::atomic<uint64_t> ReadCalls;
extern std::atomic<uint64_t> WriteCalls;
extern std::atomic<uint64_t> LockTestCalls;
extern std::atomic<uint64_t> LockChangeCalls;
extern std::atomic<uint64_t> SizeCalls;
extern std::atomic<uint64_t> OtherCalls;

inline void Read() { ReadCalls.fetch_add(1, std::memory_order_relaxed); }
inline void Write() { WriteCalls.fetch_add(1, std::memory_order_relaxed); }
inline void LockTest() { LockTestCalls.fetch_add(1, std::memory_order_relaxed); }
inline void Lock() { LockChangeCalls.fetch_add(1, std::memory_order_relaxed); }
inline void Size() { SizeCalls.fetch_add(1, std::memory_order_relaxed); }
inline void Other() { OtherCalls.fetch_add(1, std::memory_order_relaxed); }
}  // namespace syscall_count

// The counts since the start of the process (or the last reset).
SyscallCounts CurrentSyscallCounts();
void ResetSyscallCounts();

// The counts of one span of work (the difference of two readings), and the
// counts of several spans together.
SyscallCounts operator-(const SyscallCounts& later, const SyscallCounts& earlier);
SyscallCounts operator+(const SyscallCounts& a, const SyscallCounts& b);

}  // namespace platform
