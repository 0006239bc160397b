#include "engine/index_load.h"

#include <algorithm>
#include <cstring>

#include "engine/errors.h"
#include "engine/host.h"
#include "engine/index_file.h"
#include "engine/index_tree.h"
#include "engine/status.h"
#include "text/literal.h"

namespace engine {

using namespace text::literals;
using namespace page;

namespace {

// Pages held in memory at most between keys; the older half leaves when
// there are more. A load in key order works on one path (five pages at
// most) and finishes a page every sixteen keys.
constexpr size_t kHeldPages = 96;

// The items of a page being split, and the item passed up.
uint8_t splitItems[kPageItems + 1][kItemSize];
uint8_t passed[kItemSize];

int Compare(const IndexFile& ix, const std::string& key, int32_t ref, std::string_view other,
            int32_t otherRef) {
  return CompareEntries(key, other, ref, otherRef, ix.AllowDuplicates);
}

}  // namespace

IndexLoader::IndexLoader(IndexFile& index) : index_(index) {
  disk_.assign(static_cast<size_t>(kPageBytes), 0);
}

IndexLoader::Page& IndexLoader::Load(int32_t number) {
  auto it = pages_.find(number);
  if (it != pages_.end()) {
    it->second->Used = ++clock_;
    return *it->second;
  }
  if (number < 1 || number >= index_.LiveSlots) IndexDamaged(index_, number);
  auto page = std::make_unique<Page>();
  page->Bytes.assign(static_cast<size_t>(kPageBytes), 0);
  IoStatus = index_.Handle.ReadAt(int64_t{number} * index_.RecLen, page->Bytes.data(),
                                  static_cast<size_t>(index_.RecLen));
  CheckIoStatus(index_, number);
  PageFromDiskForm(page->Bytes.data(), index_.KeyLength);
  page->Used = ++clock_;
  Page& p = *page;
  pages_.emplace(number, std::move(page));
  return p;
}

// A new page at the end of the file, all zeros (the free chain of a new
// index is empty, and a load frees no page).
IndexLoader::Page& IndexLoader::Create(int32_t& number) {
  number = index_.LiveSlots;
  if (number < 1 || number == INT32_MAX) IndexDamaged(index_, number);
  ++index_.LiveSlots;
  auto page = std::make_unique<Page>();
  page->Bytes.assign(static_cast<size_t>(kPageBytes), 0);
  page->Dirty = true;
  page->Used = ++clock_;
  Page& p = *page;
  pages_[number] = std::move(page);
  return p;
}

bool IndexLoader::Descend(const std::string& key, int32_t reference) {
  path_.clear();
  pathValid_ = false;
  int32_t number = index_.Root;
  while (number != 0) {
    if (path_.size() >= static_cast<size_t>(kMaxPathDepth)) IndexDamaged(index_, number);
    Page& p = Load(number);
    const PageSearch s = SearchPage(index_, p.Bytes.data(), key, reference);
    path_.push_back({number, &p, s.R});
    if (s.Found) return true;
    number = ChildAt(p.Bytes.data(), s.R);
  }
  if (!path_.empty()) {
    pathValid_ = true;
    NoteBounds();
  }
  return false;
}

// The nearest entries above the leaf of the path: below it, the item its
// parent (or a higher page) steps down to the right of; above it, the item
// after that.
void IndexLoader::NoteBounds() {
  hasLow_ = hasHigh_ = false;
  for (size_t level = path_.size() - 1; level-- > 0;) {
    const uint8_t* p = path_[level].At->Bytes.data();
    const int r = path_[level].R;
    if (!hasLow_ && r >= 1) {
      hasLow_ = true;
      lowKey_.assign(Key(Item(p, r)));
      lowRef_ = Reference(Item(p, r));
    }
    if (!hasHigh_ && r < Count(p)) {
      hasHigh_ = true;
      highKey_.assign(Key(Item(p, r + 1)));
      highRef_ = Reference(Item(p, r + 1));
    }
    if (hasLow_ && hasHigh_) break;
  }
}

bool IndexLoader::InLeafRange(const std::string& key, int32_t reference) const {
  if (!pathValid_) return false;
  if (hasLow_ && Compare(index_, key, reference, lowKey_, lowRef_) <= 0) return false;
  if (hasHigh_ && Compare(index_, key, reference, highKey_, highRef_) >= 0) return false;
  return true;
}

// AddKey's test: the root and every page down to the key's leaf are full,
// five levels deep.
bool IndexLoader::WouldOutgrow() const {
  if (path_.size() < static_cast<size_t>(kMaxPathDepth)) return false;
  for (const Step& s : path_) {
    if (Count(s.At->Bytes.data()) < kPageItems) return false;
  }
  return true;
}

// The entry goes into the leaf of the path at its place; a full page splits
// and passes its middle item up, as far as the root, which then gets a new
// root above it. The path is left valid only where no page split.
void IndexLoader::Insert(const std::string& key, int32_t reference) {
  std::memset(passed, 0, sizeof passed);
  SetReference(passed, reference);
  SetKey(passed, key);
  size_t level = path_.size();
  while (level > 0) {
    --level;
    Step& step = path_[level];
    uint8_t* p = step.At->Bytes.data();
    step.At->Dirty = true;
    if (Count(p) < kPageItems) {
      PlaceItem(p, step.R, passed);
      return;
    }
    GatherSplit(p, step.R, passed, splitItems);
    int32_t np = 0;
    Page& q = Create(np);
    SpreadSplit(splitItems, p, q.Bytes.data(), np, passed);
    pathValid_ = false;
  }
  // The root split (or the index was empty): a new root above it.
  int32_t np = 0;
  Page& root = Create(np);
  SetCount(root.Bytes.data(), 1);
  SetLeftChild(root.Bytes.data(), index_.Root);
  std::memcpy(Item(root.Bytes.data(), 1), passed, kItemSize);
  index_.Root = np;
  pathValid_ = false;
}

IndexLoader::Result IndexLoader::Add(int32_t reference, std::string& key) {
  key = NormaliseKey(key);
  CutKey(key, index_.KeyLength);
  if (pages_.size() > kHeldPages) Trim();
  bool found = false;
  if (InLeafRange(key, reference)) {
    Step& leaf = path_.back();
    const PageSearch s = SearchPage(index_, leaf.At->Bytes.data(), key, reference);
    leaf.At->Used = ++clock_;
    found = s.Found;
    leaf.R = s.R;
  } else {
    found = Descend(key, reference);
  }
  if (found) {
    OpOk = false;
    return Result::kRefused;
  }
  if (index_.Root != 0 && WouldOutgrow()) {
    OpOk = false;
    CurrentHost().Notice("Az index megtelt: öt szintnél mélyebb fa nem lehet!"_cp + '\0' +
                         NameWithoutFolder(index_.Name));
    return Result::kFull;
  }
  Insert(key, reference);
  ++index_.ChangeCount;
  OpOk = true;
  return Result::kAdded;
}

// Writes pages in disk form, sorted by number, each run of consecutive
// pages with one write.
void IndexLoader::WritePages(std::vector<std::pair<int32_t, const Page*>>& pages) {
  std::sort(pages.begin(), pages.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const size_t len = static_cast<size_t>(index_.RecLen);
  std::vector<uint8_t> run;
  size_t at = 0;
  while (at < pages.size()) {
    size_t end = at + 1;
    while (end < pages.size() && pages[end].first == pages[end - 1].first + 1) ++end;
    run.resize((end - at) * len);
    for (size_t i = at; i < end; ++i) {
      CopyToDiskForm(pages[i].second->Bytes.data(), disk_.data(), index_.KeyLength);
      std::memcpy(run.data() + (i - at) * len, disk_.data(), len);
    }
    IoStatus = index_.Handle.WriteAt(int64_t{pages[at].first} * index_.RecLen, run.data(),
                                     run.size());
    CheckIoStatus(index_, pages[at].first);
    at = end;
  }
}

// The older half of the pages leaves memory, the changed ones written.
void IndexLoader::Trim() {
  std::vector<std::pair<uint64_t, int32_t>> byUse;
  byUse.reserve(pages_.size());
  for (const auto& [number, page] : pages_) byUse.emplace_back(page->Used, number);
  std::sort(byUse.begin(), byUse.end());
  byUse.resize(byUse.size() / 2);
  std::vector<std::pair<int32_t, const Page*>> changed;
  for (const auto& [used, number] : byUse) {
    const Page* p = pages_[number].get();
    if (p->Dirty) changed.emplace_back(number, p);
  }
  WritePages(changed);
  for (const auto& [used, number] : byUse) pages_.erase(number);
  path_.clear();
  pathValid_ = false;
}

void IndexLoader::Finish() {
  std::vector<std::pair<int32_t, const Page*>> changed;
  for (const auto& [number, page] : pages_) {
    if (page->Dirty) changed.emplace_back(number, page.get());
  }
  WritePages(changed);
  pages_.clear();
  path_.clear();
  pathValid_ = false;
  index_.RootPage = index_.Root;
  index_.SlotCount = index_.LiveSlots;
}

}  // namespace engine
