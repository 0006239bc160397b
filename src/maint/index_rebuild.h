// Rebuilding a data file's indexes from the key definitions of its
// parameter section.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/rebuild.h"

namespace maint {

// How a RebuildIndexes call ended.
enum class IndexRebuildResult {
  Done,        // every named index with a key length was handed to the rebuild
  NoPr4,       // the parameter name's ".pr4" file does not exist
  BadSection,  // the parameter section could not be read
  NotAlone,    // another station has one of the files open: nothing was touched
};

// The engine's description line of key k (1-based) of the context: data
// file name, index file name, record length, duplicates flag, then FilePos
// and StoreLen of each part field; every word followed by one blank.
std::string IndexDescriptionLine(std::string_view dataName, std::string_view indexName, int k);

// For each key of the section "paramName" (name or name/section, read from
// name + ".tr4" without opening any file) with a key length above 0, and
// whose index has a name (word k of indexNames: key 1's index first),
// rebuilds that index of dataName through the engine's index rebuild, with
// its progress shown when showProgress is set. A missing name + ".pr4"
// writes the line name + ".pr4 nincs" where the cursor is and rebuilds
// nothing; a section that cannot be read shows "Hiba a paraméter
// beolvasásban!" and the parameter name. CurrentContext is the same
// afterwards. With runs, the engine's account of each rebuild is appended.
// The data file, its search file and every named index are held alone for
// the whole run (engine/alone.h); when another station has one of them open
// nothing is rebuilt, the answer is NotAlone and otherStations (when given)
// gets how many other opens there are.
IndexRebuildResult RebuildIndexes(bool showProgress, std::string_view paramName,
                                  std::string_view dataName, std::string_view indexNames,
                                  std::vector<engine::RebuildState>* runs = nullptr,
                                  int* otherStations = nullptr);

}  // namespace maint
