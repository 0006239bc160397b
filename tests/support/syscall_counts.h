// System call counts in test messages: class by class, so that a failed
// comparison of two counts shows which class differs.
#pragma once

#include <ostream>

#include "platform/syscall_count.h"

namespace platform {

inline void PrintTo(const SyscallCounts& c, std::ostream* os) {
  *os << "{reads " << c.Reads << ", writes " << c.Writes << ", lock tests " << c.LockTests
      << ", locks " << c.Locks << ", sizes " << c.Sizes << ", others " << c.Others << "}";
}

}  // namespace platform
