#include "support/source_root.h"

namespace testing_support {

// The build passes the source folder in: __FILE__ is relative when the
// compiler cache rewrites paths, so it cannot tell where the tree is.
std::string SourceRoot() { return VANTOR_SOURCE_DIR; }

}  // namespace testing_support
