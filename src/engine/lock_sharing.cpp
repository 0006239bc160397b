// The mount check of data folders (see lock_sharing.h).
#include "engine/lock_sharing.h"

#include <set>

#include "engine/host.h"
#include "platform/mounts.h"
#include "settings/registry_settings.h"
#include "text/literal.h"

namespace engine {

using namespace text::literals;

namespace {
// The host folders warned about in this process.
std::set<std::string> warnedFolders;

std::string FolderOf(const DataFile& f) {
  const std::string& path = f.Handle.hostPath();
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos || cut == 0 ? std::string("/") : path.substr(0, cut);
}
}  // namespace

std::string LockSharingWarning(const DataFile& f, bool refused) {
  const platform::LocalLockMount m = platform::LocksStayLocal(FolderOf(f));
  if (m.Option.empty()) return {};
  std::string text = "Figyelem! Az adatok mappáját \""_cp + m.Option +
                     "\" opcióval csatolták:"_cp + '\0' + m.MountPoint.substr(0, 60) + '\0' +
                     "a zárolások nem jutnak el a többi géphez,"_cp + '\0' +
                     "két gép felülírhatja egymás változtatásait!"_cp;
  if (refused) text += '\0' + "Az adatok megnyitása ezért tiltva."_cp;
  return text;
}

bool LockSharingAccepted(const DataFile& f) {
  const bool refuse = settings::ReadRefuseLocalLocks() == 1;
  const std::string folder = FolderOf(f);
  if (!refuse && warnedFolders.count(folder) != 0) return true;
  const std::string warning = LockSharingWarning(f, refuse);
  if (warning.empty()) return true;
  CurrentHost().Notice(warning);
  if (refuse) return false;
  warnedFolders.insert(folder);
  return true;
}

void ResetLockSharingCheck() { warnedFolders.clear(); }

}  // namespace engine
