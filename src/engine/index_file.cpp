// Index files: keys compared and normalised, indexes made, opened and
// closed. The changes of the tree are in index_change.cpp, the searches in
// index_search.cpp.
#include "engine/index_file.h"

#include <algorithm>
#include <cstring>

#include "engine/host.h"
#include "engine/open_files.h"
#include "engine/status.h"
#include "settings/settings_files.h"
#include "text/literal.h"
#include "text/strings.h"

namespace engine {

using namespace text::literals;

namespace {

bool RefuseKeyLength(int keyLength) {
  if (keyLength >= 1 && keyLength <= kMaxKeyLength) return false;
  OpOk = false;
  IoStatus = 12;
  return true;
}

// Pages of a descriptor left in the cache by an operation that a stop
// interrupted, or kept for a file it no longer has open, are never used
// again.
void ForgetPagesOf(IndexFile& ix) {
  ForgetBuffersOf(ix);
  ix.Store.reset();
}

}  // namespace

// --- Keys -------------------------------------------------------------------------

int CompareEntries(std::string_view a, std::string_view b, int32_t refA, int32_t refB,
                   bool duplicates) {
  const size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  if (!duplicates) return 0;
  return refA < refB ? -1 : refA > refB ? 1 : 0;
}

std::string NormaliseKey(std::string_view key) {
  std::string k = text::UpperOem(key.substr(0, kMaxKeyLength));
  if (k.size() > static_cast<size_t>(kMaxKeyLength)) k.resize(kMaxKeyLength);
  return k;
}

void ShowIllegalIndexOperation(const DataFile& f) {
  CurrentHost().Notice("Illegális file müvelet!"_cp + '\0' + NameWithoutFolder(f.Name));
}

// --- Opening and closing ------------------------------------------------------------

void MakeIndex(IndexFile& ix, std::string_view name, int keyLength, bool duplicates) {
  if (RefuseKeyLength(keyLength)) return;
  ForgetPagesOf(ix);
  MakeDataFile(ix, name, IndexRecLen(keyLength));
  ix.AllowDuplicates = duplicates;
  ix.KeyLength = static_cast<int16_t>(keyLength);
  ix.Root = 0;
  ix.PathDepth = 0;
  if (OpOk) RegisterFile(ix.TableSlot, &ix, KindIndex, &ix);
}

void OpenIndex(IndexFile& ix, std::string_view name, int keyLength, bool duplicates) {
  if (RefuseKeyLength(keyLength)) return;
  ForgetPagesOf(ix);
  OpenDataFile(ix, name, IndexRecLen(keyLength));
  ix.AllowDuplicates = duplicates;
  ix.KeyLength = static_cast<int16_t>(keyLength);
  ix.Root = ix.RootPage;
  ix.PathDepth = 0;
  if (OpOk) RegisterFile(ix.TableSlot, &ix, KindIndex, &ix);
}

void CloseIndex(IndexFile& ix) {
  if (ix.Handle.IsOpen()) {
    ReleasePages(ix);
    WriteKeptPages(ix);
  }
  ForgetPagesOf(ix);
  ix.RootPage = ix.Root;
  CloseDataFile(ix);
  ix.PathDepth = 0;
}

void OpenOrMakeIndex(IndexFile& ix, std::string_view name, int keyLength, bool duplicates) {
  OpenIndex(ix, name, keyLength, duplicates);
  if (!OpOk) MakeIndex(ix, name, keyLength, duplicates);
}

void RecreateIndex(IndexFile& ix) {
  const std::string name = settings::LocateDataFile(ix.Name);
  const int keyLength = ix.KeyLength;
  const bool duplicates = ix.AllowDuplicates;
  // Emptying the tree is a change too: the new header carries the count on.
  RefreshHeader(ix);
  const uint32_t changes = ix.ChangeCount + 1;
  SetOpenMode(ix.Mode, TableEntry(ix.TableSlot).Member);
  CloseIndex(ix);
  ix.ChangeCount = changes;
  MakeIndex(ix, name, keyLength, duplicates);
  RestoreOpenMode();
}

void OpenOrMakePair(std::string_view base, DataFile& data, IndexFile& ix, int32_t recLen,
                    int keyLength, bool duplicates) {
  const std::string b(base);
  OpenDataFile(data, b + ".dat", recLen);
  if (OpOk) {
    OpenIndex(ix, b + ".idx", keyLength, duplicates);
    return;
  }
  MakeDataFile(data, b + ".dat", recLen);
  MakeIndex(ix, b + ".idx", keyLength, duplicates);
  FlushFile(data);
  FlushFile(ix);
}

}  // namespace engine
