// Numeric helpers and the program search list.
#include "maint/helpers.h"

#include <string>

#include "settings/settings_files.h"
#include "text/picture.h"

namespace maint {

long double RoundToTens(long double x, int n) { return text::RoundTo(x, -n); }

void AddSearchFolder(std::string_view folder) {
  settings::SetProgramFolder(settings::ProgramFolder() + ";" + std::string(folder));
}

}  // namespace maint
