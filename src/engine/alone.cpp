// Files held alone (see alone.h).
#include "engine/alone.h"

#include <algorithm>

#include "platform/dos_dir.h"
#include "text/literal.h"

namespace engine {

using namespace text::literals;

bool FilesAlone::Claim(const std::vector<std::string>& names) {
  Release();
  others_ = 0;
  for (const std::string& name : names) {
    if (name.empty() || !platform::FileExists(name)) continue;
    platform::DosFile file;
    const platform::IoCode rc =
        platform::OpenFile(name, platform::Access::ReadWrite, platform::Share::DenyReadWrite,
                           platform::Disposition::OpenExisting, file);
    if (rc == platform::io::kOk) {
      file.HoldAlone(true);
      held_.push_back(std::move(file));
      continue;
    }
    if (rc != platform::io::kAccessDenied) continue;  // the work itself meets that
    // Another open keeps this one out, or the host refuses the access
    // (a read-only file): a plain open, which only another claim denies,
    // counts the other opens.
    platform::DosFile probe;
    int count = 1;
    const platform::IoCode probed =
        platform::OpenFile(name, platform::Access::Read, platform::Share::DenyNone,
                           platform::Disposition::OpenExisting, probe);
    if (probed == platform::io::kOk) {
      count = probe.OtherOpens();
      probe.Close();
      if (count == 0) continue;  // nobody else: the work meets the host's refusal itself
    } else if (probed != platform::io::kAccessDenied) {
      continue;
    }
    others_ = std::max(others_, count);
  }
  if (others_ == 0) return true;
  Release();
  return false;
}

void FilesAlone::Release() {
  for (platform::DosFile& file : held_) {
    file.HoldAlone(false);
    file.Close();
  }
  held_.clear();
}

std::string NotAloneMessage(int stations) {
  return "A file-okat még "_cp + std::to_string(stations) + " munkaállomás használja!"_cp;
}

}  // namespace engine
