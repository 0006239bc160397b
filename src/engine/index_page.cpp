#include "engine/index_page.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <unordered_map>

#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/journal.h"
#include "engine/le32.h"
#include "engine/locking.h"
#include "engine/open_files.h"
#include "engine/status.h"
#include "settings/registry_settings.h"

namespace engine {

int64_t PagesReadFromDisk = 0;

// A page kept between operations, in disk form (RecLen bytes).
struct KeptPage {
  std::vector<uint8_t> Bytes;
  bool Dirty = false;  // ModeExclusive: not written yet
  bool Leaf = false;
  std::list<int32_t>::iterator Use;
};

// Leaves and inner pages are kept in two lists, each least recently used
// first. Every search passes through inner pages and most leaves are met
// once in a while only, so inner pages give way to leaves only while they
// fill more than three quarters of the bound; the leaves always keep the
// rest (the leaf a run of changes works in stays).
struct PageStore {
  uint64_t Epoch = 0;
  // New with every emptying, never the same for two stores: the working
  // buffers left holding pages of this store are usable while it stays.
  uint64_t Generation = 0;
  bool Counted = false;  // the pages belong to Count
  uint32_t Count = 0;
  int64_t Bytes = 0;
  int64_t InnerBytes = 0;
  std::list<int32_t> Leaves;
  std::list<int32_t> Inner;
  std::unordered_map<int32_t, KeptPage> Pages;

  std::list<int32_t>& ListOf(const KeptPage& p) { return p.Leaf ? Leaves : Inner; }
  void Clear() {
    static uint64_t generations = 0;
    Generation = ++generations;
    Pages.clear();
    Leaves.clear();
    Inner.clear();
    Bytes = 0;
    InnerBytes = 0;
    Counted = false;
  }
};

namespace {

std::array<PageBuffer, kWorkingBuffers> buffers;
// Least recently used first.
std::array<int, kWorkingBuffers> lru = [] {
  std::array<int, kWorkingBuffers> order{};
  for (int n = 0; n < kWorkingBuffers; ++n) order[static_cast<size_t>(n)] = n;
  return order;
}();

// A page converted to disk form on its way to the disk and the store.
std::vector<uint8_t> diskForm;

void ResetOrder() {
  for (int n = 0; n < kWorkingBuffers; ++n) lru[static_cast<size_t>(n)] = n;
}

void Empty(PageBuffer& b) {
  b.Owner = nullptr;
  b.Page = 0;
  b.Dirty = false;
  b.Retained = false;
  b.Generation = 0;
}

// Raised by ForgetCachedPages: every store of an older epoch is empty.
uint64_t storeEpoch = 1;

// What a kept page costs beyond its bytes (the map's and the list's nodes).
constexpr int64_t kKeptPageOverhead = 96;

void Touch(int n) {
  int at = 0;
  while (lru[at] != n) ++at;
  for (; at < kWorkingBuffers - 1; ++at) lru[at] = lru[at + 1];
  lru[kWorkingBuffers - 1] = n;
}

void Allocate() {
  for (PageBuffer& b : buffers) {
    if (b.Bytes.size() != static_cast<size_t>(kPageBytes)) b.Bytes.assign(kPageBytes, 0);
  }
  if (diskForm.size() != static_cast<size_t>(kPageBytes)) diskForm.assign(kPageBytes, 0);
}

// The index layer joins the engine's start and stop and its CloseAllFiles.
const bool hooked = [] {
  IndexStartHook = &StartPageCache;
  IndexStopHook = &StopPageCache;
  IndexCloser = [](void* owner) { CloseIndex(*static_cast<IndexFile*>(owner)); };
  return true;
}();

int BufferOf(const uint8_t* p) {
  for (int n = 0; n < kWorkingBuffers; ++n) {
    if (buffers[n].Bytes.data() == p) return n;
  }
  return -1;
}

// --- Kept pages ----------------------------------------------------------------------

// The index's store, emptied when ForgetCachedPages came after it was filled.
PageStore& StoreOf(IndexFile& ix) {
  if (!ix.Store) ix.Store = std::make_shared<PageStore>();
  PageStore& s = *ix.Store;
  if (s.Epoch != storeEpoch) {
    s.Clear();
    s.Epoch = storeEpoch;
  }
  return s;
}

int64_t KeptCost(const IndexFile& ix) { return int64_t{ix.RecLen} + kKeptPageOverhead; }

// A write that failed while extending the file (disk full) may leave part
// of a slot at the end: it is cut off, so that the file keeps whole slots.
void CutToWholeSlots(IndexFile& ix) {
  int64_t size = 0;
  if (ix.Handle.Size(size) == platform::io::kOk && size % ix.RecLen != 0) {
    ix.Handle.SetSize(size - size % ix.RecLen);
  }
}

// Writes pages of the index (disk form, sorted by page number), each run of
// consecutive pages with one write.
void WriteRuns(IndexFile& ix, std::vector<std::pair<int32_t, const uint8_t*>>& pages) {
  std::sort(pages.begin(), pages.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const size_t len = static_cast<size_t>(ix.RecLen);
  std::vector<uint8_t> run;
  size_t at = 0;
  while (at < pages.size()) {
    size_t end = at + 1;
    while (end < pages.size() && pages[end].first == pages[end - 1].first + 1) ++end;
    const int32_t first = pages[at].first;
    const uint8_t* data = pages[at].second;
    if (end - at > 1) {
      run.resize((end - at) * len);
      for (size_t i = at; i < end; ++i) {
        std::memcpy(run.data() + (i - at) * len, pages[i].second, len);
      }
      data = run.data();
    }
    // Only this program writes a file it holds alone: no other station's
    // lock can stand in the way.
    IoStatus = ix.Handle.Seek(int64_t{first} * ix.RecLen);
    size_t done = 0;
    if (IoStatus == platform::io::kOk) {
      IoStatus = ix.Handle.WriteLockedRange(data, (end - at) * len, &done);
    }
    if (IoStatus != platform::io::kOk && done > 0) CutToWholeSlots(ix);
    CheckIoStatus(ix, first);
    at = end;
  }
}

// Keeps the store within PageCacheLimit: the least recently used pages go.
// When one of them is still unwritten, the store is brought down to three
// quarters of the bound at once and the unwritten ones among the pages that
// go are written together in page order.
void Bound(IndexFile& ix, PageStore& s) {
  if (s.Bytes <= PageCacheLimit) return;
  std::vector<KeptPage> gone;
  std::vector<std::pair<int32_t, const uint8_t*>> unwritten;
  std::vector<int32_t> numbers;
  int64_t target = PageCacheLimit;
  while (!s.Pages.empty() && s.Bytes > target) {
    const bool innerFirst =
        s.Leaves.empty() || (!s.Inner.empty() && s.InnerBytes > PageCacheLimit / 4 * 3);
    std::list<int32_t>& from = innerFirst ? s.Inner : s.Leaves;
    const int32_t pg = from.front();
    from.pop_front();
    auto it = s.Pages.find(pg);
    s.Bytes -= KeptCost(ix);
    if (!it->second.Leaf) s.InnerBytes -= KeptCost(ix);
    if (it->second.Dirty) target = PageCacheLimit / 4 * 3;
    gone.push_back(std::move(it->second));
    numbers.push_back(pg);
    s.Pages.erase(it);
  }
  for (size_t i = 0; i < gone.size(); ++i) {
    if (gone[i].Dirty) unwritten.emplace_back(numbers[i], gone[i].Bytes.data());
  }
  if (!unwritten.empty()) WriteRuns(ix, unwritten);
}

// The page's disk form kept in the store (replacing an older copy); dirty
// for a page of ModeExclusive that is not written yet.
void Keep(IndexFile& ix, int32_t pg, const uint8_t* disk, bool dirty) {
  PageStore& s = StoreOf(ix);
  const size_t len = static_cast<size_t>(ix.RecLen);
  const bool leaf = Get32(disk + 1) == 0;
  auto it = s.Pages.find(pg);
  if (it == s.Pages.end()) {
    KeptPage kept;
    kept.Bytes.assign(disk, disk + len);
    kept.Dirty = dirty;
    kept.Leaf = leaf;
    std::list<int32_t>& list = s.ListOf(kept);
    list.push_back(pg);
    kept.Use = std::prev(list.end());
    s.Pages.emplace(pg, std::move(kept));
    s.Bytes += KeptCost(ix);
    if (!leaf) s.InnerBytes += KeptCost(ix);
  } else {
    KeptPage& kept = it->second;
    std::memcpy(kept.Bytes.data(), disk, len);
    kept.Dirty = kept.Dirty || dirty;
    std::list<int32_t>& was = s.ListOf(kept);
    if (kept.Leaf != leaf) s.InnerBytes += leaf ? -KeptCost(ix) : KeptCost(ix);
    kept.Leaf = leaf;
    std::list<int32_t>& list = s.ListOf(kept);
    list.splice(list.end(), was, kept.Use);
  }
  Bound(ix, s);
}

// The kept copy of the page, or nothing.
const uint8_t* Kept(IndexFile& ix, int32_t pg) {
  if (!ix.Store) return nullptr;
  PageStore& s = StoreOf(ix);
  auto it = s.Pages.find(pg);
  if (it == s.Pages.end()) return nullptr;
  std::list<int32_t>& list = s.ListOf(it->second);
  list.splice(list.end(), list, it->second.Use);
  return it->second.Bytes.data();
}

// The generation of the index's store now, 0 for an index keeping no pages.
uint64_t StoreGeneration(IndexFile& ix) {
  return KeepsPages(ix) ? StoreOf(ix).Generation : 0;
}

// Whether a buffer left holding a page of the index may serve it now: the
// store it was read or written under is still the index's store.
bool RetainedUsable(IndexFile& ix, const PageBuffer& b) {
  return b.Generation != 0 && StoreGeneration(ix) == b.Generation;
}

// Whether changed pages wait in the store instead of being written at once.
bool WritesBack(const IndexFile& ix) { return ix.Mode == ModeExclusive; }

// Reads a page from the disk in one read. No lock is taken or tested: a
// change holds the header lock, which keeps every other station's changes
// out, and a search checks the change count after reading instead.
void ReadPageFromDisk(IndexFile& ix, int32_t pg, uint8_t* p) {
  IoStatus = ix.Handle.Seek(int64_t{pg} * ix.RecLen);
  if (IoStatus == platform::io::kOk) {
    IoStatus = ix.Handle.ReadLockedRange(p, static_cast<size_t>(ix.RecLen));
  }
  CheckIoStatus(ix, pg);
  ++PagesReadFromDisk;
}

// Writes a page changed by the operation under way with one write; a new
// page's lock (held since its allocation) goes with it. No other station's
// lock can stand in the way: pages are only changed under the header lock,
// which this program holds, and a page is only locked by the station that
// allocated it.
void WritePageThrough(IndexFile& ix, int32_t pg, const uint8_t* disk) {
  IoStatus = ix.Handle.Seek(int64_t{pg} * ix.RecLen);
  size_t done = 0;
  if (IoStatus == platform::io::kOk) {
    IoStatus = ix.Handle.WriteLockedRange(disk, static_cast<size_t>(ix.RecLen), &done);
  }
  if (IoStatus != platform::io::kOk && done > 0) CutToWholeSlots(ix);
  CheckIoStatus(ix, pg);
  if (HoldsLock(ix, pg)) UnlockRecord(ix, pg);
}

// A dirty working buffer leaves: in disk form to the disk (or to the store
// only, in ModeExclusive), and into the store. For an index that keeps
// pages the disk form is a copy: the buffer stays in memory form, so that
// ReleasePages can leave the page in it for the next operation.
void FlushBuffer(PageBuffer& b) {
  IndexFile& owner = *b.Owner;
  if (!WritesBack(owner)) BeforeIndexWrite(owner, b.Page);
  b.Owner = nullptr;
  b.Dirty = false;
  if (!KeepsPages(owner)) {
    PageToDiskForm(b.Bytes.data(), owner.KeyLength);
    WriteRecord(owner, b.Page, b.Bytes.data());
    return;
  }
  uint8_t* disk = diskForm.data();
  CopyToDiskForm(b.Bytes.data(), disk, owner.KeyLength);
  if (WritesBack(owner)) {
    Keep(owner, b.Page, disk, true);
  } else {
    WritePageThrough(owner, b.Page, disk);
    Keep(owner, b.Page, disk, false);
  }
}

// A clean working buffer leaves: a lock this program holds on its page is
// released (without kept pages every page read took one, as ReadRecordForUpdate does).
void LeaveClean(PageBuffer& b) {
  IndexFile& owner = *b.Owner;
  b.Owner = nullptr;
  if (!KeepsPages(owner)) {
    UnlockRecord(owner, b.Page);
  } else if (HoldsLock(owner, b.Page)) {
    UnlockRecord(owner, b.Page);
  }
}

// The least recently used buffer, emptied.
int TakeBuffer() {
  Allocate();
  const int n = lru[0];
  PageBuffer& b = buffers[n];
  if (b.Retained) {
    Empty(b);
  } else if (b.Owner) {
    if (b.Dirty) {
      FlushBuffer(b);
    } else {
      LeaveClean(b);
    }
  }
  Empty(b);
  return n;
}

// Whether the page in disk form holds only counts and key lengths that lie
// inside it.
bool SaneDiskPage(const uint8_t* p, int keyLength) {
  const int count = p[0];
  if (count > kPageItems) return false;
  const int stride = keyLength + 9;
  for (int i = 1; i <= count; ++i) {
    if (p[5 + (i - 1) * stride + 8] > keyLength) return false;
  }
  return true;
}

}  // namespace

// --- Memory form ---------------------------------------------------------------

namespace page {
int Count(const uint8_t* p) { return p[0]; }
void SetCount(uint8_t* p, int n) { p[0] = static_cast<uint8_t>(n); }
int32_t LeftChild(const uint8_t* p) { return Get32(p + 1); }
void SetLeftChild(uint8_t* p, int32_t pg) { Put32(p + 1, pg); }
uint8_t* Item(uint8_t* p, int i) { return p + 5 + (i - 1) * kItemSize; }
const uint8_t* Item(const uint8_t* p, int i) { return p + 5 + (i - 1) * kItemSize; }
int32_t Reference(const uint8_t* item) { return Get32(item); }
void SetReference(uint8_t* item, int32_t ref) { Put32(item, ref); }
int32_t RightChild(const uint8_t* item) { return Get32(item + 4); }
void SetRightChild(uint8_t* item, int32_t pg) { Put32(item + 4, pg); }
std::string_view Key(const uint8_t* item) {
  return std::string_view(reinterpret_cast<const char*>(item + 9), item[8]);
}
void SetKey(uint8_t* item, std::string_view key) {
  const size_t n = std::min<size_t>(key.size(), kMaxKeyLength);
  item[8] = static_cast<uint8_t>(n);
  std::memcpy(item + 9, key.data(), n);
}
}  // namespace page

void PageFromDiskForm(uint8_t* p, int keyLength) {
  const int stride = keyLength + 9;
  if (stride == kItemSize) return;
  for (int i = kPageItems; i >= 1; --i) {
    std::memmove(p + 5 + (i - 1) * kItemSize, p + 5 + (i - 1) * stride,
                 static_cast<size_t>(stride));
  }
}

void CopyToDiskForm(const uint8_t* p, uint8_t* disk, int keyLength) {
  const int stride = keyLength + 9;
  std::memcpy(disk, p, 5);
  for (int i = 1; i <= kPageItems; ++i) {
    std::memcpy(disk + 5 + (i - 1) * stride, p + 5 + (i - 1) * kItemSize,
                static_cast<size_t>(stride));
  }
}

void PageToDiskForm(uint8_t* p, int keyLength) {
  const int stride = keyLength + 9;
  if (stride == kItemSize) return;
  for (int i = 1; i <= kPageItems; ++i) {
    std::memmove(p + 5 + (i - 1) * stride, p + 5 + (i - 1) * kItemSize,
                 static_cast<size_t>(stride));
  }
}

// --- The cache -----------------------------------------------------------------

PageBuffer& CacheBuffer(int n) { return buffers[static_cast<size_t>(n)]; }
std::array<int, kWorkingBuffers> CacheOrder() { return lru; }

void ForgetBuffersOf(const IndexFile& index) {
  for (PageBuffer& b : buffers) {
    if (b.Owner == &index) Empty(b);
  }
}

void StartPageCache() {
  (void)hooked;
  Allocate();
  ForgetCachedPages();
  const int64_t kib = settings::ReadEnginePageCache();
  PageCacheLimit = kib >= 0 ? kib * 1024 : kDefaultPageCacheLimit;
  CheckChangeCount = true;
  PagesReadFromDisk = 0;
  DamageThrows = false;
}

void StopPageCache() {
  for (PageBuffer& b : buffers) {
    b = PageBuffer{};
  }
  diskForm = {};
  ResetOrder();
  ++storeEpoch;
}

void ForgetCachedPages() {
  for (PageBuffer& b : buffers) Empty(b);
  ResetOrder();
  ++storeEpoch;
}

bool KeepsPages(const IndexFile& ix) {
  return PageCacheLimit > 0 && ix.RecLen >= kChangeCountEnd && ix.Handle.IsOpen();
}

void ValidatePages(IndexFile& ix, uint32_t count) {
  if (!KeepsPages(ix)) return;
  PageStore& s = StoreOf(ix);
  if (s.Counted && (s.Count == count || !CheckChangeCount)) {
    s.Count = count;
    return;
  }
  DropKeptPages(ix);
  s.Counted = true;
  s.Count = count;
}

void AdoptPageCount(IndexFile& ix, uint32_t count) {
  if (!KeepsPages(ix)) return;
  PageStore& s = StoreOf(ix);
  s.Counted = true;
  s.Count = count;
}

void DropKeptPages(IndexFile& ix) {
  if (!ix.Store) return;
  if (ix.Handle.IsOpen()) WriteKeptPages(ix);
  StoreOf(ix).Clear();
}

void WriteKeptPages(IndexFile& ix) {
  if (!ix.Store) return;
  PageStore& s = StoreOf(ix);
  std::vector<std::pair<int32_t, const uint8_t*>> unwritten;
  for (auto& [pg, kept] : s.Pages) {
    if (!kept.Dirty) continue;
    kept.Dirty = false;
    unwritten.emplace_back(pg, kept.Bytes.data());
  }
  if (!unwritten.empty()) WriteRuns(ix, unwritten);
}

bool KeptPageImage(IndexFile& ix, int32_t pg, std::vector<uint8_t>& bytes) {
  if (!KeepsPages(ix) || !ix.Store) return false;
  PageStore& s = StoreOf(ix);
  if (!s.Counted) return false;
  auto it = s.Pages.find(pg);
  if (it == s.Pages.end() || it->second.Dirty) return false;
  bytes = it->second.Bytes;
  return true;
}

size_t KeptPageCount(const IndexFile& ix) {
  return ix.Store && ix.Store->Epoch == storeEpoch ? ix.Store->Pages.size() : 0;
}

int64_t KeptPageBytes(const IndexFile& ix) {
  return ix.Store && ix.Store->Epoch == storeEpoch ? ix.Store->Bytes : 0;
}

bool DamageThrows = false;

void IndexDamaged(const IndexFile& index, int32_t pg) {
  if (DamageThrows) throw PageDamage{pg};
  IoStatus = 201;
  CheckIoStatus(index, pg);
  StopEngineProgram(201);  // not reached: CheckIoStatus stops
}

uint8_t* GetPage(IndexFile& index, int32_t pg) {
  for (int n = 0; n < kWorkingBuffers; ++n) {
    PageBuffer& b = buffers[n];
    if (b.Owner != &index || b.Page != pg ||
        b.Bytes.size() != static_cast<size_t>(kPageBytes)) {
      continue;
    }
    if (b.Retained) {
      if (!RetainedUsable(index, b)) {
        Empty(b);
        continue;
      }
      b.Retained = false;
      (void)Kept(index, pg);  // the store's use order follows
    }
    Touch(n);
    return b.Bytes.data();
  }
  if (pg < 1 || pg >= index.LiveSlots) IndexDamaged(index, pg);
  const int n = TakeBuffer();
  PageBuffer& b = buffers[n];
  uint8_t* p = b.Bytes.data();
  if (!KeepsPages(index)) {
    ReadRecordForUpdate(index, pg, p);
    // A damaged page never reaches the tree code: every count and key
    // length the code relies on lies inside the page.
    if (!SaneDiskPage(p, index.KeyLength)) {
      UnlockRecord(index, pg);
      IndexDamaged(index, pg);
    }
  } else if (const uint8_t* kept = Kept(index, pg)) {
    std::memcpy(p, kept, static_cast<size_t>(index.RecLen));
  } else {
    ReadPageFromDisk(index, pg, p);
    if (!SaneDiskPage(p, index.KeyLength)) IndexDamaged(index, pg);
    Keep(index, pg, p, false);
  }
  PageFromDiskForm(p, index.KeyLength);
  b.Owner = &index;
  b.Page = pg;
  b.Dirty = false;
  b.Generation = StoreGeneration(index);
  Touch(n);
  return p;
}

namespace {

// The next link of the free page at the head of the chain.
int32_t FreeLink(IndexFile& index, int32_t record) {
  if (KeepsPages(index)) {
    if (const uint8_t* kept = Kept(index, record)) return Get32(kept);
    uint8_t* s = ScratchBuffer.data();
    ReadPageFromDisk(index, record, s);
    return Get32(s);
  }
  uint8_t* s = ScratchBuffer.data();
  ReadRecordForUpdate(index, record, s);
  return Get32(s);
}

}  // namespace

uint8_t* NewPage(IndexFile& index, int32_t& pg) {
  const int n = TakeBuffer();
  uint8_t* s = ScratchBuffer.data();
  if (ScratchBuffer.size() < static_cast<size_t>(kScratchSize)) {
    ScratchBuffer.assign(kScratchSize, 0);
    s = ScratchBuffer.data();
  }
  int32_t record;
  if (index.FirstFree == -1) {
    record = index.LiveSlots;
    if (record < 1 || record == INT32_MAX) IndexDamaged(index, record);
    ++index.LiveSlots;
    // A page kept back in ModeExclusive reaches the file when it leaves the
    // store; elsewhere the file grows by a placeholder at once, locked
    // until the page itself is written.
    if (!KeepsPages(index) || !WritesBack(index)) {
      BeforeIndexWrite(index, record);
      std::memset(s, 0, static_cast<size_t>(index.RecLen));  // a placeholder
      WriteRecordKeepLock(index, record, s);
      LockRecord(index, record);
    }
  } else {
    record = index.FirstFree;
    if (record < 1 || record >= index.LiveSlots) IndexDamaged(index, record);
    // A page still in use on the chain would be handed out twice.
    for (const PageBuffer& b : buffers) {
      if (b.Owner == &index && b.Page == record && !b.Retained) IndexDamaged(index, record);
    }
    index.FirstFree = FreeLink(index, record);
    --index.FreeCount;
  }
  index.SlotCount = index.LiveSlots;
  BeforeIndexWrite(index, 0);
  StoreHeaderKeepLock(index);
  // An earlier copy of the page left in a buffer is out of date.
  for (PageBuffer& old : buffers) {
    if (old.Owner == &index && old.Page == record && old.Retained) Empty(old);
  }
  PageBuffer& b = buffers[n];
  std::memset(b.Bytes.data(), 0, b.Bytes.size());
  b.Owner = &index;
  b.Page = record;
  b.Dirty = false;
  b.Retained = false;
  b.Generation = StoreGeneration(index);
  Touch(n);
  pg = record;
  return b.Bytes.data();
}

void MarkDirty(const uint8_t* p) {
  const int n = BufferOf(p);
  if (n >= 0) buffers[n].Dirty = true;
}

void ReturnPage(IndexFile& index, const uint8_t* p) {
  const int n = BufferOf(p);
  if (n < 0) return;
  PageBuffer& b = buffers[n];
  if (index.Mode == ModeReadOnly) {
    ShowIllegalIndexOperation(index);
    return;
  }
  const int32_t pg = b.Page;
  if (!WritesBack(index)) BeforeIndexWrite(index, pg);
  // A free page holds the chain's link and nothing else.
  uint8_t* s = ScratchBuffer.data();
  std::memset(s, 0, static_cast<size_t>(index.RecLen));
  Put32(s, index.FirstFree);
  if (!KeepsPages(index)) {
    WriteRecord(index, pg, s);
  } else if (WritesBack(index)) {
    Keep(index, pg, s, true);
  } else {
    WritePageThrough(index, pg, s);
    Keep(index, pg, s, false);
  }
  index.FirstFree = pg;
  ++index.FreeCount;
  index.SlotCount = index.LiveSlots;
  BeforeIndexWrite(index, 0);
  StoreHeaderKeepLock(index);
  Empty(b);
}

void ReleasePages(IndexFile& index) {
  for (PageBuffer& b : buffers) {
    if (b.Owner != &index || b.Retained) continue;
    const int32_t pg = b.Page;
    if (b.Dirty) {
      FlushBuffer(b);
    } else {
      LeaveClean(b);
    }
    // The page stays for the next operation while it is one of the store
    // as it is now (written and kept above when it was changed).
    if (KeepsPages(index) && b.Generation == StoreGeneration(index)) {
      b.Owner = &index;
      b.Page = pg;
      b.Retained = true;
    } else {
      Empty(b);
    }
  }
}

std::vector<int32_t> PagesHeldBy(const IndexFile& index) {
  std::vector<int32_t> pages;
  for (const PageBuffer& b : buffers) {
    if (b.Owner == &index && !b.Retained) pages.push_back(b.Page);
  }
  return pages;
}

std::vector<int32_t> DirtyPagesHeldBy(const IndexFile& index) {
  std::vector<int32_t> pages;
  for (const PageBuffer& b : buffers) {
    if (b.Owner == &index && !b.Retained && b.Dirty) pages.push_back(b.Page);
  }
  return pages;
}

void WriteHeldPage(IndexFile& index, int32_t pg) {
  if (!KeepsPages(index)) return;
  for (PageBuffer& b : buffers) {
    if (b.Owner != &index || b.Page != pg || b.Retained || !b.Dirty) continue;
    FlushBuffer(b);  // the buffer keeps the page in memory form
    b.Owner = &index;
    b.Page = pg;
  }
}

int DirtyPagesOf(const IndexFile& index) {
  int n = 0;
  for (const PageBuffer& b : buffers) {
    if (b.Owner == &index && !b.Retained && b.Dirty) ++n;
  }
  return n;
}

}  // namespace engine
