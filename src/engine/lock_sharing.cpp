// The mount check of data folders (see lock_sharing.h).
#include "engine/lock_sharing.h"

#include <map>

#include "engine/host.h"
#include "platform/mounts.h"
#include "settings/registry_settings.h"
#include "text/literal.h"

namespace engine {

using namespace text::literals;

namespace {
// The host folders looked at in this process: whether the mount keeps locks
// local (the mount table is read once per folder), and whether the warning
// was shown.
struct FolderCheck {
  bool LocksLocal = false;
  bool Warned = false;
};
std::map<std::string, FolderCheck> checkedFolders;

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
  const std::string folder = FolderOf(f);
  auto [it, added] = checkedFolders.try_emplace(folder);
  FolderCheck& check = it->second;
  if (added) check.LocksLocal = !platform::LocksStayLocal(folder).Option.empty();
  if (!check.LocksLocal) return true;
  const bool refuse = settings::ReadRefuseLocalLocks() == 1;
  if (!refuse && check.Warned) return true;
  const std::string warning = LockSharingWarning(f, refuse);
  if (warning.empty()) return true;
  CurrentHost().Notice(warning);
  if (refuse) return false;
  check.Warned = true;
  return true;
}

void ResetLockSharingCheck() { checkedFolders.clear(); }

}  // namespace engine
