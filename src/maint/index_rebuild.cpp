// Index rebuild from a parameter section.
#include "maint/index_rebuild.h"

#include <memory>

#include "engine/alone.h"
#include "engine/rebuild.h"
#include "maint/fields.h"
#include "maint/param_file.h"
#include "platform/dos_dir.h"
#include "settings/settings_files.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/dialog.h"
#include "ui/window.h"

namespace maint {

using namespace text::literals;

std::string IndexDescriptionLine(std::string_view dataName, std::string_view indexName, int k) {
  std::string line;
  // The line is empty when no context is current or k is outside 1 to kMaxKeys.
  if (CurrentContext == nullptr || k < 1 || k > kMaxKeys) return line;
  MaintContext& c = *CurrentContext;
  const KeyDef& key = c.Keys[static_cast<size_t>(k - 1)];
  line += std::string(dataName) + " " + std::string(indexName) + " ";
  line += text::IntText(c.RecLen) + " " + text::IntText(key.Duplicates) + " ";
  // Parts whose field FieldByNumber cannot find are left out. Two parts at FilePos 10 and 30 with
  // StoreLen 8 and 4, RecLen 120 and Duplicates 0 give "D I 120 0 10 8 30 4 " for data D and index
  // I.
  for (int i = 0; i < key.PartCount && i < kMaxKeyParts; ++i) {
    const FieldDef* f = FieldByNumber(c, key.Parts[static_cast<size_t>(i)]);
    if (f == nullptr) continue;
    line += text::IntText(f->FilePos) + " " + text::IntText(f->StoreLen) + " ";
  }
  return line;
}

IndexRebuildResult RebuildIndexes(bool showProgress, std::string_view paramName,
                                  std::string_view dataName, std::string_view indexNames,
                                  std::vector<engine::RebuildState>* runs,
                                  int* otherStations) {
  if (otherStations) *otherStations = 0;
  // The ".pr4" goes with the parameter file itself: a section named after
  // "/" is no part of its name.
  const std::string fileName(paramName.substr(0, paramName.find('/')));
  if (!platform::FileExists(settings::LocateDataFile(fileName + ".pr4"))) {
    ui::WriteFlowLine(fileName + ".pr4 nincs");
    return IndexRebuildResult::NoPr4;
  }
  // OpenContextFiles stays false while the temporary context is in use, and every path after this
  // point sets it back to true.
  OpenContextFiles = false;
  MaintContext* const saved = CurrentContext;
  // The rebuild uses a context of its own. CurrentContext points at it only while keys are
  // described, since IndexDescriptionLine reads CurrentContext; every return puts the saved one
  // back.
  auto temporary = std::make_unique<MaintContext>();
  const std::string openString =
      std::string(paramName) + " " + std::string(dataName) + " " + std::string(indexNames);
  IndexRebuildResult result = IndexRebuildResult::Done;
  if (!OpenMaintContext(*temporary, openString, nullptr, nullptr)) {
    ui::Prompt("Hiba a paraméter beolvasásban!"_cp + '\0' + std::string(paramName), "");
    result = IndexRebuildResult::BadSection;
  } else {
    // The claim covers the .dat file, the .LDX file and one .idx for every word of indexNames,
    // including words whose key is skipped later.
    std::vector<std::string> files = {std::string(dataName) + ".dat",
                                      std::string(dataName) + ".LDX"};
    for (int k = 1; k <= text::WordCount(indexNames); ++k)
      files.push_back(text::WordOf(indexNames, k) + ".idx");
    engine::FilesAlone alone;
    // When the claim fails, the temporary context is closed and nothing is rebuilt.
    if (!alone.Claim(files)) {
      if (otherStations) *otherStations = alone.OtherStations();
      CloseMaintContext(*temporary);
      OpenContextFiles = true;
      CurrentContext = saved;
      return IndexRebuildResult::NotAlone;
    }
    CurrentContext = temporary.get();
    // Keys run from 1 up to the smaller of KeyCount and kMaxKeys. Word k of indexNames names key
    // k's index, and a key with no length or no word is skipped.
    for (int k = 1; k <= temporary->KeyCount && k <= kMaxKeys; ++k) {
      if (temporary->Keys[static_cast<size_t>(k - 1)].Length <= 0) continue;
      const std::string indexName = text::WordOf(indexNames, k);
      if (indexName.empty()) continue;
      engine::RebuildIndex(showProgress, IndexDescriptionLine(dataName, indexName, k));
      // LastRebuild is read straight after each RebuildIndex, so each appended entry belongs to
      // that key.
      if (runs) runs->push_back(engine::LastRebuild());
    }
    CloseMaintContext(*temporary);
  }
  OpenContextFiles = true;
  CurrentContext = saved;
  return result;
}

}  // namespace maint
