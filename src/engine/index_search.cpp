// The search side of the index: FindKey, SearchKey, NextKey, PrevKey and
// the searches built on them, each checked against the tree's change count
// so that another station's change never gives it a mixed view of the tree.
#include <functional>
#include <string>
#include <vector>

#include "engine/index_file.h"
#include "engine/index_tree.h"
#include "engine/journal.h"
#include "engine/locking.h"
#include "engine/status.h"

namespace engine {

using namespace page;

namespace {

// Takes the next step of a path down to page pg.
void PushStep(IndexFile& ix, int32_t pg, int16_t item) {
  for (int i = 0; i < ix.PathDepth; ++i) {
    if (ix.SearchPath[i].Page == pg) {
      ReleasePages(ix);
      IndexDamaged(ix, pg);
    }
  }
  if (ix.PathDepth >= kMaxPathDepth) {
    ReleasePages(ix);
    IndexDamaged(ix, pg);
  }
  ix.SearchPath[ix.PathDepth] = PathStep{pg, item};
  ++ix.PathDepth;
}

PathStep& LastStep(IndexFile& ix) { return ix.SearchPath[ix.PathDepth - 1]; }

// The entry a search leaves its path on, so that a walk can find its place
// again after the tree changed.
void NotePosition(IndexFile& ix, const uint8_t* item) {
  ix.PositionKey.assign(Key(item));
  ix.PositionRef = Reference(item);
}

// The header just read carries the mark of a change of several pages. While
// another station holds the header lock that change is under way (the
// search's count check sees it end). Otherwise its station stopped: the
// header lock is taken and the pages put back before the tree is read.
void RepairIfTorn(IndexFile& ix) {
  // A program that only reads (isam keys, check) leaves the repair to one
  // that changes the files.
  if (ix.TornSlot == 0 || ix.Mode == ModeReadOnly || !SharedHeader(ix)) return;
  if (HoldsLock(ix, 0)) {
    RepairTornIndex(ix);
    return;
  }
  if (RecordLockedByOther(ix, 0) || !HoldHeaderForSearch(ix)) return;
  RefreshHeaderLocked(ix);
  if (ix.TornSlot != 0) RepairTornIndex(ix);
  ReleaseHeaderHold(ix);
}

// Set while the try of a search under way read the header at its start.
bool headerFresh = false;

// Every search that starts from the root takes the header here (read at
// the start of its try, or now): the tree it then reads is the one of this
// change count.
void SyncRoot(IndexFile& ix) {
  if (!headerFresh) RefreshHeader(ix);
  RepairIfTorn(ix);
  if (ix.Root != ix.RootPage) ix.Root = ix.RootPage;
  ix.SearchBase = ix.ChangeCount;
}

// With atRef, duplicates are searched at that reference (the path is left on
// the entry itself, or before where it would stand). True when the entry
// was found.
bool FindCore(IndexFile& ix, int32_t& ref, std::string& key, int32_t atRef = 0) {
  CutKey(key, ix.KeyLength);
  OpOk = false;
  ix.PathDepth = 0;
  SyncRoot(ix);
  int32_t P = ix.Root;
  bool found = false;
  while (P != 0 && !found) {
    PushStep(ix, P, 0);
    const uint8_t* p = GetPage(ix, P);
    const PageSearch s = SearchPage(ix, p, key, atRef);
    int R = s.R;
    if (s.Found) {
      ref = Reference(Item(p, s.K));
      R = s.K;
      OpOk = true;
      found = true;
    }
    P = ChildAt(p, R);
    LastStep(ix).Item = static_cast<int16_t>(R);
  }
  if (!found && ix.PathDepth > 0) {
    while (ix.PathDepth > 1 && LastStep(ix).Item == 0) --ix.PathDepth;
    if (LastStep(ix).Item == 0) ix.PathDepth = 0;
  }
  if (ix.PathDepth > 0) {
    // The entry the path ends on: the one found, or the largest one below
    // the key.
    const uint8_t* p = GetPage(ix, LastStep(ix).Page);
    const int item = LastStep(ix).Item;
    if (item >= 1 && item <= Count(p)) NotePosition(ix, Item(p, item));
  }
  return found;
}

// The item the path's last step stands on, clamped to its page's count (a
// path kept across changes of the tree may point past it).
int ClampedItem(IndexFile& ix, const uint8_t* p) {
  PathStep& last = LastStep(ix);
  if (last.Item > Count(p)) last.Item = static_cast<int16_t>(Count(p));
  if (last.Item < 0) last.Item = 0;
  return last.Item;
}

void NextCore(IndexFile& ix, int32_t& ref, std::string& key) {
  int32_t P;
  if (ix.PathDepth == 0) {
    SyncRoot(ix);
    P = ix.Root;
  } else {
    const uint8_t* p = GetPage(ix, LastStep(ix).Page);
    P = ChildAt(p, ClampedItem(ix, p));
  }
  while (P != 0) {
    PushStep(ix, P, 0);
    P = LeftChild(GetPage(ix, P));
  }
  if (ix.PathDepth != 0) {
    while (ix.PathDepth > 1 && LastStep(ix).Item >= Count(GetPage(ix, LastStep(ix).Page))) {
      --ix.PathDepth;
    }
    const uint8_t* p = GetPage(ix, LastStep(ix).Page);
    const int item = ClampedItem(ix, p);
    if (item < Count(p)) {
      LastStep(ix).Item = static_cast<int16_t>(item + 1);
      key.assign(Key(Item(p, item + 1)));
      ref = Reference(Item(p, item + 1));
      NotePosition(ix, Item(p, item + 1));
    } else {
      ix.PathDepth = 0;
    }
  }
  OpOk = ix.PathDepth != 0;
  ReleasePages(ix);
}

// Ends a step back: the entry the path ends on goes into key and ref (the
// path is emptied when it ends before the first entry of its page), OpOk
// tells whether there was one, and the pages are let go.
void TakeEntryAtPath(IndexFile& ix, int32_t& ref, std::string& key) {
  if (ix.PathDepth != 0) {
    const uint8_t* p = GetPage(ix, LastStep(ix).Page);
    const int item = ClampedItem(ix, p);
    if (item > 0) {
      key.assign(Key(Item(p, item)));
      ref = Reference(Item(p, item));
      NotePosition(ix, Item(p, item));
    } else {
      ix.PathDepth = 0;
    }
  }
  OpOk = ix.PathDepth != 0;
  ReleasePages(ix);
}

void PrevCore(IndexFile& ix, int32_t& ref, std::string& key) {
  int32_t P;
  if (ix.PathDepth == 0) {
    SyncRoot(ix);
    P = ix.Root;
  } else {
    const uint8_t* p = GetPage(ix, LastStep(ix).Page);
    const int item = ClampedItem(ix, p);
    if (item == 0) {
      P = 0;
    } else {
      LastStep(ix).Item = static_cast<int16_t>(item - 1);
      P = ChildAt(p, item - 1);
    }
  }
  while (P != 0) {
    const uint8_t* p = GetPage(ix, P);
    const int count = Count(p);
    PushStep(ix, P, static_cast<int16_t>(count));
    P = count == 0 ? 0 : RightChild(Item(p, count));
  }
  if (ix.PathDepth != 0) {
    while (ix.PathDepth > 1 && LastStep(ix).Item == 0) --ix.PathDepth;
  }
  TakeEntryAtPath(ix, ref, key);
}

// A search runs with locking suspended and puts both switches back after.
class SearchLocking {
 public:
  SearchLocking() : enabled_(LockingEnabled), depth_(LockSuspendDepth) { SuspendLocking(); }
  ~SearchLocking() {
    DamageThrows = false;
    headerFresh = false;
    ResumeLocking();
    LockingEnabled = enabled_;
    LockSuspendDepth = depth_;
  }

 private:
  bool enabled_;
  int16_t depth_;
};

// A walk's step whose stored path met a page it cannot use: the path is
// found again from the entry it stood on, then the step is taken from
// there. A step back from an entry that is gone lands on the entry before
// its place.
void StepFromPosition(IndexFile& ix, int32_t& ref, std::string& key, int direction) {
  std::string at = ix.PositionKey;
  int32_t atRef = ix.PositionRef;
  const bool exact = FindCore(ix, atRef, at, ix.PositionRef);
  if (direction > 0) {
    NextCore(ix, ref, key);
  } else if (exact) {
    PrevCore(ix, ref, key);
  } else {
    TakeEntryAtPath(ix, ref, key);
  }
}

bool OthersMayChange(const IndexFile& ix) {
  return ix.Mode == ModeShared || ix.Mode == ModeReadOnly;
}

// The start of one try of a search on an index that keeps pages: the header
// is read once, and the kept pages stay only when its change count is the
// one they were read under. True with that count when the try may use the
// kept pages; false when the header could not be read (the kept pages are
// then dropped and the try reads the header as a search without them does).
bool StartTry(IndexFile& ix, uint32_t& count) {
  headerFresh = false;
  if (!KeepsPages(ix)) return false;
  if (OthersMayChange(ix)) {
    if (!ReadHeaderWords(ix)) {
      DropKeptPages(ix);
      return false;
    }
    headerFresh = true;
    RepairIfTorn(ix);
  }
  ValidatePages(ix, ix.ChangeCount);
  count = ix.ChangeCount;
  return true;
}

// The change count of the tree now. False when the pages just read may mix
// two states of the tree: another station holds the header lock (its change
// is under way). The lock is tested before the count is read, so a change
// that ended after the test shows in the count.
bool TreeNow(IndexFile& ix, uint32_t& now) {
  if (!OthersMayChange(ix) || HoldsLock(ix, 0)) {
    now = ix.ChangeCount;
    return true;
  }
  return ReadChangeCount(ix, now);
}

// Failed tries of one search after which it takes the header lock, so that
// a busy index cannot keep a search waiting for ever.
constexpr int kTriesBeforeHeaderLock = 4;

// Runs a search with locking suspended; it reads the pages while other
// stations may be changing the tree. Its result counts only when the tree's
// change count is still the one it started from and no change is under way;
// otherwise it is done again (after the change under way, if any). A walk's
// step (direction +1 or -1) starts from the path it kept, and the path only
// describes the tree of the change count it was found against: after any
// change (of this program or another station) the step finds its place
// again from the entry it stood on, kept in the descriptor, so that a walk
// never skips or repeats an entry. A page that cannot be used may be one
// that another station is changing or has just freed: the search is done
// again in the same way, and only the last try reports the damage.
//
// A walk of several steps (more, run after the first step in the same try)
// takes them all under the one check of the try.
template <class Work>
void Searching(IndexFile& ix, int32_t& ref, std::string& key, Work work, int direction = 0,
               const std::function<void()>& more = {}) {
  SearchLocking guard;
  const int16_t depth = ix.PathDepth;
  const auto path = ix.SearchPath;
  const int32_t ref0 = ref;
  const std::string key0 = key;
  const bool walkStep = direction != 0 && depth > 0 && ix.HasPosition;
  // A try that is not kept must not move the position either.
  const std::string positionKey = ix.PositionKey;
  const int32_t positionRef = ix.PositionRef;
  bool reposition = false;
  bool holding = false;
  int failed = 0;
  auto startAgain = [&] {
    ReleasePages(ix);
    ix.PathDepth = depth;
    ix.SearchPath = path;
    ref = ref0;
    key = key0;
    ix.PositionKey = positionKey;
    ix.PositionRef = positionRef;
    if (walkStep) reposition = true;
    // While another station holds the header lock it is changing the
    // tree: its change is waited for.
    bool changing = false;
    LockWaitTimer timer;
    for (int poll = 0; !holding && RecordLockedByOther(ix, 0); ++poll) {
      changing = true;
      timer.Paused();
      PausePoll(poll);
    }
    if (++failed >= kTriesBeforeHeaderLock && !holding) holding = HoldHeaderForSearch(ix);
    return changing;
  };
  for (int attempt = 0;; ++attempt) {
    DamageThrows = attempt < SearchRetries;
    try {
      ix.SearchBase = ix.PathCount;
      uint32_t startCount = 0;
      const bool counted = StartTry(ix, startCount);
      // A path found against another count than the tree's now cannot be
      // used: the step finds its place again at once.
      if (counted && walkStep && startCount != ix.PathCount) reposition = true;
      const int64_t readsBefore = PagesReadFromDisk;
      if (reposition) {
        StepFromPosition(ix, ref, key, direction);
      } else {
        work();
      }
      if (more && OpOk) more();
      DamageThrows = false;
      const bool readDisk = PagesReadFromDisk != readsBefore;
      // Holding the header lock, the search started from the header it
      // read under the lock (every retry does), and nothing can change.
      // A try that found every page among those kept under the count the
      // header showed at its start saw that one tree, whatever came after.
      uint32_t now = ix.SearchBase;
      bool sound = true;
      if (!holding) {
        if (counted && !readDisk) {
          now = startCount;
        } else {
          sound = TreeNow(ix, now);
        }
        sound = sound && now == ix.SearchBase;
      }
      if (!sound) {
        // Pages read while another station changed the tree may mix two
        // states of it.
        if (readDisk) DropKeptPages(ix);
        startAgain();
        --attempt;  // not damage: the try does not count
        continue;
      }
      ix.PathCount = now;
      // The cores noted the entry the path ends on; a search that found
      // nothing may still leave a path (before where the key would stand).
      ix.HasPosition = ix.PathDepth != 0;
      if (holding) ReleaseHeaderHold(ix);
      return;
    } catch (const PageDamage&) {
      DamageThrows = false;
      DropKeptPages(ix);
      if (startAgain()) {
        attempt = 0;
      } else {
        PausePoll(attempt);
      }
    }
  }
}

void SearchUnnormalised(IndexFile& ix, int32_t& ref, std::string& key) {
  Searching(ix, ref, key, [&] {
    FindCore(ix, ref, key);
    if (!OpOk) NextCore(ix, ref, key);
    ReleasePages(ix);
  });
}

void ReadLive(DataFile& data, int32_t ref, void* record) {
  if (LockingEnabled) {
    ReadRecordForUpdate(data, ref, record);
  } else {
    ReadRecord(data, ref, record);
  }
}

}  // namespace

void FindKey(IndexFile& ix, int32_t& reference, std::string& key) {
  key = NormaliseKey(key);
  Searching(ix, reference, key, [&] {
    FindCore(ix, reference, key);
    if (!OpOk && ix.AllowDuplicates) {
      const std::string wanted = key;
      NextCore(ix, reference, key);
      OpOk = OpOk && key == wanted;
    }
    ReleasePages(ix);
  });
}

void SearchKey(IndexFile& ix, int32_t& reference, std::string& key) {
  key = NormaliseKey(key);
  SearchUnnormalised(ix, reference, key);
}

void NextKey(IndexFile& ix, int32_t& reference, std::string& key) {
  Searching(ix, reference, key, [&] { NextCore(ix, reference, key); }, 1);
}

void PrevKey(IndexFile& ix, int32_t& reference, std::string& key) {
  Searching(ix, reference, key, [&] { PrevCore(ix, reference, key); }, -1);
}

int NextKeys(IndexFile& ix, int max, std::vector<IndexEntry>& entries) {
  entries.clear();
  if (max < 1) {
    OpOk = false;
    return 0;
  }
  int32_t reference = 0;
  std::string key;
  auto further = [&] {
    entries.clear();  // a try done again starts its entries again
    entries.push_back({key, reference});
    while (static_cast<int>(entries.size()) < max) {
      // A step past the last entry would leave no position: the walk stays
      // on the last entry given, as that many NextKey calls leave it.
      const int16_t depth = ix.PathDepth;
      const auto path = ix.SearchPath;
      NextCore(ix, reference, key);
      if (!OpOk) {
        ix.PathDepth = depth;
        ix.SearchPath = path;
        OpOk = true;
        break;
      }
      entries.push_back({key, reference});
    }
  };
  Searching(ix, reference, key, [&] { NextCore(ix, reference, key); }, 1, further);
  if (!OpOk) entries.clear();
  return static_cast<int>(entries.size());
}

int NextRecords(IndexFile& ix, DataFile& data, int max, std::vector<IndexEntry>& entries,
                std::vector<uint8_t>& records) {
  const int n = NextKeys(ix, max, entries);
  records.resize(static_cast<size_t>(n) * static_cast<size_t>(data.RecLen));
  if (n == 0) return 0;
  std::vector<int32_t> numbers;
  numbers.reserve(entries.size());
  for (const IndexEntry& e : entries) numbers.push_back(e.Reference);
  ReadRecords(data, numbers, records.data());
  OpOk = true;
  return n;
}

void ClearKey(IndexFile& ix) {
  ix.PathDepth = 0;
  ix.HasPosition = false;
}

void FindLastKey(IndexFile& ix, int32_t& reference, std::string& key) {
  key = NormaliseKey(key);
  if (key.empty()) {
    key = "\xFF";
  } else {
    // Raising a last 255 carries into the character before it; a key of
    // nothing but 255s has no bound above it.
    while (!key.empty() && static_cast<uint8_t>(key.back()) == 0xFF) key.pop_back();
    if (key.empty()) {
      ClearKey(ix);
      PrevKey(ix, reference, key);
      return;
    }
    key.back() = static_cast<char>(static_cast<uint8_t>(key.back()) + 1);
  }
  // The raised key is searched as it is: upper-casing it again could turn
  // it into another bound.
  SearchUnnormalised(ix, reference, key);
  PrevKey(ix, reference, key);
}

void FindKeyForRecord(IndexFile& ix, int32_t& reference, std::string& key) {
  const int32_t wantedRef = reference;
  FindKey(ix, reference, key);
  const std::string wantedKey = key;
  while (OpOk && key == wantedKey && reference != wantedRef) NextKey(ix, reference, key);
  OpOk = OpOk && key == wantedKey && reference == wantedRef;
}

void NextLiveRecord(IndexFile& ix, std::string& key, DataFile& data, int32_t& reference,
                    void* record) {
  do {
    NextKey(ix, reference, key);
    if (OpOk) ReadLive(data, reference, record);
  } while (OpOk && !RecordLive);
}

void PrevLiveRecord(IndexFile& ix, std::string& key, DataFile& data, int32_t& reference,
                    void* record) {
  do {
    PrevKey(ix, reference, key);
    if (OpOk) ReadLive(data, reference, record);
  } while (OpOk && !RecordLive);
}

void FindLiveRecord(IndexFile& ix, std::string& key, DataFile& data, int32_t& reference,
                    void* record) {
  FindKey(ix, reference, key);
  if (OpOk) {
    ReadLive(data, reference, record);
    OpOk = RecordLive;
  }
}

void SearchLiveRecord(IndexFile& ix, std::string& key, DataFile& data, int32_t& reference,
                      void* record) {
  SearchKey(ix, reference, key);
  if (OpOk) {
    ReadLive(data, reference, record);
    if (!RecordLive) NextLiveRecord(ix, key, data, reference, record);
  }
}

}  // namespace engine
