/*
 * Opens a parameter file's section and the files it describes in one of three access modes, and
 * moves the program into a data folder. OpenSection converts the UTF-8 open string to CP852 and
 * reads the section once. Then it either redoes the maintenance open (Change) or keeps that
 * context and opens the data file, its indexes and its .LDX search file read-only itself.
 * UsableFile checks each file the same way before the engine is asked to open it. Errors come back
 * as one UTF-8 line.
 */
#include "section_files.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/status.h"
#include "maint/param_file.h"
#include "platform/cp852.h"
#include "platform/dos_dir.h"
#include "platform/dos_path.h"
#include "platform/io_codes.h"
#include "settings/settings_files.h"
#include "text/strings.h"

namespace tr4 {

namespace {

std::string Utf8(std::string_view cp852) { return platform::Cp852ToUtf8(cp852); }

// A file that the engine can open with slots of recLen bytes: present, not
// a folder, a whole number of slots (otherwise the open would stop the
// program).
bool UsableFile(const std::string& name, int32_t recLen, std::string& error) {
  platform::DirEntry entry;
  if (platform::GetFileInfo(name, entry) != platform::io::kOk) {
    error = Utf8(name) + ": no such file";
    return false;
  }
  if (entry.Attributes & 16) {
    error = Utf8(name) + ": is a folder";
    return false;
  }
  // A zero-length file fails too, since it is below one record; 250 bytes with records of 100
  // leave 50 over and are refused.
  if (recLen <= 0 || entry.Size < static_cast<uint64_t>(recLen) || entry.Size % recLen != 0) {
    error = Utf8(name) + ": " + std::to_string(entry.Size) +
            " bytes are not whole records of " + std::to_string(recLen) +
            " bytes (a cut file, or another section's)";
    return false;
  }
  return true;
}

// Opens the data file, each keyed index and the search file read-only, stopping at the first
// failure; with allowNone and no .DAT it succeeds with nothing opened.
bool OpenReadOnly(maint::MaintContext& c, const std::string& open, bool allowNone,
                  std::string& error) {
  c.DataName = text::WordOf(open, 2);
  const std::string dataName = c.DataName + ".DAT";
  if (allowNone && !platform::FileExists(dataName)) return true;
  if (!UsableFile(dataName, c.RecLen, error)) return false;
  // Every path from here reaches RestoreOpenMode, as failures below only break or clear ok; the
  // early returns above precede the mode change.
  engine::SetOpenMode(engine::ModeReadOnly, 0);
  bool ok = true;
  engine::OpenDataFile(c.Data, dataName, c.RecLen);
  if (!engine::OpOk) {
    error = Utf8(dataName) + ": cannot be opened (code " + std::to_string(engine::IoStatus) + ")";
    ok = false;
  }
  c.DataOpen = ok;
  // Keys are 1-based here and 0-based in the arrays; the ok test ends the loop as soon as one file
  // fails.
  for (int k = 1; ok && k <= c.KeyCount; ++k) {
    const maint::KeyDef& key = c.Keys[static_cast<size_t>(k - 1)];
    if (key.Length <= 0) continue;
    // Key 1's index is named after the data file; key k takes word k+1 of the open string, so
    // "par/A DATA NAMES" gives NAMES.idx for key 2.
    const std::string name =
        k == 1 ? c.DataName + ".IDX" : text::WordOf(open, k + 1) + ".idx";
    if (k > 1 && text::WordOf(open, k + 1).empty()) {
      error = "the open string names no index for key " + std::to_string(k);
      ok = false;
      break;
    }
    if (!UsableFile(name, engine::IndexRecLen(key.Length), error)) {
      ok = false;
      break;
    }
    engine::OpenIndex(c.Indexes[static_cast<size_t>(k - 1)], name, key.Length,
                      key.Duplicates != 0);
    if (!engine::OpOk) {
      error = Utf8(name) + ": cannot be opened (code " + std::to_string(engine::IoStatus) + ")";
      ok = false;
      break;
    }
    c.IndexNames[static_cast<size_t>(k - 1)] = name;
    c.IndexOpen[static_cast<size_t>(k - 1)] = true;
  }
  if (ok && c.SearchLen > 0) {
    const std::string name = c.DataName + ".LDX";
    if (!UsableFile(name, maint::SearchFileRecLen(c), error)) {
      ok = false;
    } else {
      engine::OpenDataFile(c.Search, name, maint::SearchFileRecLen(c));
      if (!engine::OpOk) {
        error = Utf8(name) + ": cannot be opened (code " + std::to_string(engine::IoStatus) + ")";
        ok = false;
      }
      c.SearchOpen = ok;
    }
  }
  engine::RestoreOpenMode();
  if (ok && c.KeyCount > 0 && c.Keys[0].Length > 0) c.SearchOrder = c.SavedOrder = 1;
  return ok;
}

// Checks only files that already exist against their section record lengths; a missing file
// passes, and a key with no index word is skipped, its name being just ".idx".
bool ExistingFilesSuit(const maint::MaintContext& c, const std::string& open,
                       std::string& error) {
  const std::string data = text::WordOf(open, 2);
  std::vector<std::pair<std::string, int32_t>> files = {{data + ".DAT", c.RecLen}};
  for (int k = 1; k <= c.KeyCount; ++k) {
    const maint::KeyDef& key = c.Keys[static_cast<size_t>(k - 1)];
    const std::string base = k == 1 ? data + ".IDX" : text::WordOf(open, k + 1) + ".idx";
    if (key.Length > 0 && base != ".idx") files.emplace_back(base, engine::IndexRecLen(key.Length));
  }
  if (c.SearchLen > 0) files.emplace_back(data + ".LDX", maint::SearchFileRecLen(c));
  for (const auto& [name, recLen] : files)
    if (platform::FileExists(name) && !UsableFile(name, recLen, error)) return false;
  return true;
}

}  // namespace

bool OpenSection(maint::MaintContext& context, const std::string& openUtf8, FileAccess access,
                 std::string& error) {
  const std::string open = platform::Utf8ToCp852(openUtf8);
  if (text::WordCount(open) < 2) {
    error = "\"" + openUtf8 + "\": the open string is \"name[/section] data [index2 [index3]]\"";
    return false;
  }
  const std::string word1 = text::WordOf(open, 1);
  // The parameter file is the first word up to any slash: "cust/A" gives cust.tr4, and a word
  // without a slash is used whole.
  const std::string base = word1.substr(0, word1.find('/'));
  if (!platform::FileExists(settings::LocateDataFile(base + ".tr4"))) {
    error = Utf8(base) + ".tr4: no such parameter file (in the current folder, beside tr4 or "
                         "in the data search path)";
    return false;
  }
  const bool readOnly = access != FileAccess::Change;
  // This first read, with an extra word appended, gives the record length, keys and search length
  // that the checks below use.
  if (!maint::OpenMaintContext(context, open + " $NEMNYIT$", nullptr, nullptr)) {
    error = "\"" + openUtf8 + "\": no section read (no such section, no field, or keys without "
                              "a record length)";
    return false;
  }
  if (context.RecLen <= 0) {
    maint::CloseMaintContext(context);
    error = "\"" + openUtf8 + "\": the section describes no data file (no F1 line)";
    return false;
  }
  if (!readOnly) {
    // Files that exist must suit the section (the engine would stop the
    // program at a cut file); missing ones are made by the open.
    const bool suit = ExistingFilesSuit(context, open, error);
    // The first context is closed before the maintenance open is made again with the plain open
    // string, which must leave the data file open.
    maint::CloseMaintContext(context);
    if (!suit) return false;
    if (!maint::OpenMaintContext(context, open, nullptr, nullptr) || !context.DataOpen) {
      maint::CloseMaintContext(context);
      error = "\"" + openUtf8 + "\": the data file did not open";
      return false;
    }
    return true;
  }
  // Read-only modes keep the context of the first read and open the files themselves; only
  // ReadOnlyOrNone lets a missing data file pass.
  if (!OpenReadOnly(context, open, access == FileAccess::ReadOnlyOrNone, error)) {
    maint::CloseMaintContext(context);
    return false;
  }
  return true;
}

bool EnterDataFolder(const std::string& folder, std::string& error) {
  std::error_code ec;
  const auto host = std::filesystem::absolute(folder, ec).lexically_normal();
  if (ec || !std::filesystem::is_directory(host, ec)) {
    error = folder + ": no such folder";
    return false;
  }
  std::string dos;
  if (!platform::DosPathOfHost(host.string(), dos)) {
    error = folder + ": no drive holds this folder";
    return false;
  }
  // The parameter file is still found where the command was started.
  std::string here;
  // The current folder is read before ChangeFolder and put first in the search path; if it has no
  // DOS path the search path is left as it was.
  if (platform::DosPathOfHost(std::filesystem::current_path(ec).string(), here)) {
    const std::string path = settings::DataSearchPath();
    settings::SetDataSearchPath(path.empty() ? here : here + ";" + path);
  }
  if (platform::ChangeFolder(dos) != 0) {
    error = folder + ": cannot be entered";
    return false;
  }
  return true;
}

}  // namespace tr4
