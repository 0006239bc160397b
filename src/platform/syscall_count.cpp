/*
 * Holds the process-wide counters that the header's inline helpers bump, and turns them into
 * snapshots. CurrentSyscallCounts reads each counter with its own relaxed load, so a snapshot
 * taken while other threads are counting is not one consistent instant. Subtracting two snapshots
 * gives the cost of one span of work, and adding such differences sums several spans.
 */
#include "platform/syscall_count.h"

namespace platform {
namespace syscall_count {
std::atomic<uint64_t> ReadCalls{0};
std::atomic<uint64_t> WriteCalls{0};
std::atomic<uint64_t> LockTestCalls{0};
std::atomic<uint64_t> LockChangeCalls{0};
std::atomic<uint64_t> SizeCalls{0};
std::atomic<uint64_t> OtherCalls{0};
}  // namespace syscall_count

SyscallCounts CurrentSyscallCounts() {
  SyscallCounts c;
  c.Reads = syscall_count::ReadCalls.load(std::memory_order_relaxed);
  c.Writes = syscall_count::WriteCalls.load(std::memory_order_relaxed);
  c.LockTests = syscall_count::LockTestCalls.load(std::memory_order_relaxed);
  c.Locks = syscall_count::LockChangeCalls.load(std::memory_order_relaxed);
  c.Sizes = syscall_count::SizeCalls.load(std::memory_order_relaxed);
  c.Others = syscall_count::OtherCalls.load(std::memory_order_relaxed);
  return c;
}

void ResetSyscallCounts() {
  // Each counter is zeroed by a separate store, so a count made by another thread during the loop
  // may survive the reset.
  for (auto* c : {&syscall_count::ReadCalls, &syscall_count::WriteCalls, &syscall_count::LockTestCalls,
                  &syscall_count::LockChangeCalls, &syscall_count::SizeCalls, &syscall_count::OtherCalls}) {
    c->store(0, std::memory_order_relaxed);
  }
}

// The fields are unsigned, so a reset between the two readings makes a field wrap to a huge value
// instead of going negative.
SyscallCounts operator-(const SyscallCounts& later, const SyscallCounts& earlier) {
  SyscallCounts d;
  d.Reads = later.Reads - earlier.Reads;
  d.Writes = later.Writes - earlier.Writes;
  d.LockTests = later.LockTests - earlier.LockTests;
  d.Locks = later.Locks - earlier.Locks;
  d.Sizes = later.Sizes - earlier.Sizes;
  d.Others = later.Others - earlier.Others;
  return d;
}

SyscallCounts operator+(const SyscallCounts& a, const SyscallCounts& b) {
  SyscallCounts s;
  s.Reads = a.Reads + b.Reads;
  s.Writes = a.Writes + b.Writes;
  s.LockTests = a.LockTests + b.LockTests;
  s.Locks = a.Locks + b.Locks;
  s.Sizes = a.Sizes + b.Sizes;
  s.Others = a.Others + b.Others;
  return s;
}

}  // namespace platform
