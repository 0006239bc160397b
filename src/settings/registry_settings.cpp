/*
 * Reads and writes the suite's registry values through platform::RegistryKey, and every function
 * opens its own key, so no key stays open between calls. The workstation id is the only state kept
 * here: FontPrefix turns it into the prefix of the console font value names. The engine's numbers
 * all go through EngineNumber, which tries the per-user store before the per-machine one. IsInList
 * keeps each folder only once in both the setup path and the help allow lists.
 */
#include "settings/registry_settings.h"

#include <cmath>

#include "platform/registry.h"

namespace settings {

namespace {

using platform::RegistryKey;
using platform::RegistryResult;
using platform::RegistryRoot;

constexpr std::string_view kConsoleKey = "\\Software\\Vantor\\Console\\";
constexpr std::string_view kDefaultFace = "Lucida Console";
constexpr std::string_view kHelpKeys[] = {
    "\\SOFTWARE\\Microsoft\\HTMLHelp\\1.x\\HHRestrictions",
    "\\SOFTWARE\\Microsoft\\HTMLHelp\\1.x\\ItssRestrictions",
};
constexpr std::string_view kNewAllowListTail = ";file://;";
// Counted in bytes: SetStationId("ABCDE") keeps "ABCD".
constexpr size_t kStationIdCapacity = 4;

std::string stationId;

// Example: id "AB" gives "AB_", so the font size is stored as "AB_FontSize21"; an empty id gives
// no prefix.
std::string FontPrefix() { return stationId.empty() ? std::string() : stationId + "_"; }

std::string ProductKey(std::string_view product) {
  return "\\Software\\" + std::string(product) + "\\";
}

// A number of the engine's key, per user before per machine; -1 when
// neither store holds it.
int64_t EngineNumber(std::string_view name) {
  for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
    RegistryKey key;
    if (key.Open(root, "\\Software\\Vantor\\Engine\\", false) != RegistryResult::Ok) continue;
    uint32_t n = 0;
    // The stored number is an unsigned 32-bit value, so a stored value is never negative and -1
    // can only mean absent. A user key that opens but lacks the value falls through to the machine
    // store.
    if (key.ReadNumber(name, n) == RegistryResult::Ok) return n;
  }
  return -1;
}

}  // namespace

const std::string& StationId() { return stationId; }

void SetStationId(std::string_view id) {
  // substr clamps, so a shorter id is kept whole.
  stationId = std::string(id.substr(0, kStationIdCapacity));
}

void StartRegistrySettings() { stationId.clear(); }

int16_t ReadConsoleFont(std::string& faceName) {
  faceName.clear();
  RegistryKey key;
  if (key.Open(RegistryRoot::CurrentUser, kConsoleKey, false) != RegistryResult::Ok) return 0;
  const std::string prefix = FontPrefix();
  uint32_t size = 0;
  int16_t height = 0;
  // The prefixed value is tried first; the fallback "FontSize" is read without the prefix. If both
  // fail, the height stays 0. Example: 917504 (14 x 65536) >> 16 gives 14; a high half above 32767
  // becomes negative in int16_t.
  if (key.ReadNumber(prefix + "FontSize21", size) == RegistryResult::Ok ||
      key.ReadNumber("FontSize", size) == RegistryResult::Ok)
    height = static_cast<int16_t>(size >> 16);
  // The face name has no unprefixed fallback; if it is missing, the default face is used.
  if (key.ReadText(prefix + "FaceName", faceName) != RegistryResult::Ok)
    faceName = std::string(kDefaultFace);
  return height;
}

bool WriteConsoleFont(int16_t height, std::string_view faceName) {
  RegistryKey key;
  if (key.Open(RegistryRoot::CurrentUser, kConsoleKey, true) != RegistryResult::Ok) return false;
  const std::string prefix = FontPrefix();
  // Going through uint16_t keeps negative heights in the high half. Example: 14 becomes 917504,
  // and -1 becomes 0xFFFF0000.
  const uint32_t size = static_cast<uint32_t>(static_cast<uint16_t>(height)) << 16;
  bool ok = key.WriteNumber(prefix + "FontSize21", size) == RegistryResult::Ok;
  // An empty face leaves any stored face name unchanged.
  if (ok && !faceName.empty())
    ok = key.WriteText(prefix + "FaceName", faceName) == RegistryResult::Ok;
  return ok;
}

std::string ReadSetupPath(std::string_view product) {
  RegistryKey key;
  std::string list;
  if (key.Open(RegistryRoot::CurrentUser, ProductKey(product), false) != RegistryResult::Ok)
    return list;
  // A failed read may have left partial text, so it is cleared.
  if (key.ReadText("SetupPath", list) != RegistryResult::Ok) list.clear();
  return list;
}

bool AddSetupPath(std::string_view product, std::string_view folder) {
  RegistryKey key;
  const std::string path = ProductKey(product);
  const RegistryResult opened = key.Open(RegistryRoot::CurrentUser, path, false);
  // No key yet: it is created and the folder alone becomes the list.
  if (opened == RegistryResult::NotFound) {
    if (key.Open(RegistryRoot::CurrentUser, path, true) != RegistryResult::Ok) return false;
    return key.WriteText("SetupPath", folder) == RegistryResult::Ok;
  }
  if (opened != RegistryResult::Ok) return false;
  std::string list;
  // A missing value leaves the list empty, so it is not an error.
  if (key.ValueExists("SetupPath") && key.ReadText("SetupPath", list) != RegistryResult::Ok)
    return false;
  if (!IsInList(folder, list)) {
    list += ";";
    list += folder;
    // With an empty list, ";folder" loses its leading separator and becomes "folder".
    if (list.front() == ';') list.erase(0, 1);
  }
  return key.WriteText("SetupPath", list) == RegistryResult::Ok;
}

bool AllowHelpFolder(std::string_view folder) {
  // The test matches "c:" anywhere in the text, not only at the start, and no registry key is
  // touched.
  if (folder.find("c:") != std::string_view::npos || folder.find("C:") != std::string_view::npos)
    return true;
  for (std::string_view path : kHelpKeys) {
    RegistryKey key;
    const RegistryResult opened = key.Open(RegistryRoot::LocalMachine, path, false);
    if (opened == RegistryResult::NotFound) {
      if (key.Open(RegistryRoot::LocalMachine, path, true) != RegistryResult::Ok) return false;
      if (key.WriteText("UrlAllowList", std::string(folder) + std::string(kNewAllowListTail)) !=
          RegistryResult::Ok)
        return false;
      continue;
    }
    if (opened != RegistryResult::Ok) return false;
    std::string list;
    const RegistryResult read = key.ReadText("UrlAllowList", list);
    // A key without the value is treated like an empty list.
    if (read == RegistryResult::NotFound) list.clear();
    else if (read != RegistryResult::Ok) return false;
    if (IsInList(folder, list)) continue;
    // The folder is put in front of an existing list. A failure on the second key leaves the first
    // key's change in place.
    const std::string updated = list.empty()
                                    ? std::string(folder) + std::string(kNewAllowListTail)
                                    : std::string(folder) + ";" + list;
    if (key.WriteText("UrlAllowList", updated) != RegistryResult::Ok) return false;
  }
  return true;
}

int ConsoleDefaultFontSize() {
  RegistryKey key;
  if (key.Open(RegistryRoot::CurrentUser, "\\Console\\", false) != RegistryResult::Ok) return 0;
  uint32_t size = 0;
  if (key.ReadNumber("FontSize", size) != RegistryResult::Ok) return 0;
  // lround rounds halves away from zero: 950272 (14.5 x 65536) gives 15.
  return static_cast<int>(std::lround(static_cast<double>(size) / 65536.0));
}

// Example: name "b" in "a;b" fails on "a", moves start to 2, then matches "b". An empty list holds
// one empty entry, so only an empty name is found in it.
bool IsInList(std::string_view name, std::string_view list) {
  size_t start = 0;
  for (;;) {
    const size_t end = list.find(';', start);
    const std::string_view entry =
        list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (entry == name) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

int64_t ReadRebuildSortBudget() { return EngineNumber("RebuildSortBudget"); }
int64_t ReadEnginePageCache() { return EngineNumber("PageCache"); }
int64_t ReadEngineDurable() { return EngineNumber("Durable"); }
int64_t ReadEngineJournal() { return EngineNumber("Journal"); }
int64_t ReadRefuseLocalLocks() { return EngineNumber("RefuseLocalLocks"); }

}  // namespace settings
