// Where the project's source tree lies, for tests that start its scripts or
// compile a snippet against its headers.
#pragma once

#include <string>

namespace testing_support {

// The absolute path of the source tree's root (no trailing slash).
std::string SourceRoot();

}  // namespace testing_support
