#include "platform/syscall_count.h"

namespace platform {
namespace syscall_count {
std::atomic<uint64_t> reads{0};
std::atomic<uint64_t> writes{0};
std::atomic<uint64_t> lockTests{0};
std::atomic<uint64_t> locks{0};
std::atomic<uint64_t> sizes{0};
std::atomic<uint64_t> others{0};
}  // namespace syscall_count

SyscallCounts CurrentSyscallCounts() {
  SyscallCounts c;
  c.reads = syscall_count::reads.load(std::memory_order_relaxed);
  c.writes = syscall_count::writes.load(std::memory_order_relaxed);
  c.lockTests = syscall_count::lockTests.load(std::memory_order_relaxed);
  c.locks = syscall_count::locks.load(std::memory_order_relaxed);
  c.sizes = syscall_count::sizes.load(std::memory_order_relaxed);
  c.others = syscall_count::others.load(std::memory_order_relaxed);
  return c;
}

void ResetSyscallCounts() {
  for (auto* c : {&syscall_count::reads, &syscall_count::writes, &syscall_count::lockTests,
                  &syscall_count::locks, &syscall_count::sizes, &syscall_count::others}) {
    c->store(0, std::memory_order_relaxed);
  }
}

SyscallCounts operator-(const SyscallCounts& later, const SyscallCounts& earlier) {
  SyscallCounts d;
  d.reads = later.reads - earlier.reads;
  d.writes = later.writes - earlier.writes;
  d.lockTests = later.lockTests - earlier.lockTests;
  d.locks = later.locks - earlier.locks;
  d.sizes = later.sizes - earlier.sizes;
  d.others = later.others - earlier.others;
  return d;
}

SyscallCounts operator+(const SyscallCounts& a, const SyscallCounts& b) {
  SyscallCounts s;
  s.reads = a.reads + b.reads;
  s.writes = a.writes + b.writes;
  s.lockTests = a.lockTests + b.lockTests;
  s.locks = a.locks + b.locks;
  s.sizes = a.sizes + b.sizes;
  s.others = a.others + b.others;
  return s;
}

}  // namespace platform
