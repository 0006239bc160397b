// The change side of the index: AddKey and DeleteKey, with the splits of
// full pages and the borrowing and merging of pages that fell below half.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/host.h"
#include "engine/index_file.h"
#include "engine/index_tree.h"
#include "engine/journal.h"
#include "engine/locking.h"
#include "engine/status.h"
#include "text/literal.h"

namespace engine {

using namespace text::literals;
using namespace page;

namespace {

// The state of the change under way. The tree code runs one change at a time
// (the engine is single-threaded and no operation runs inside another), so
// what its recursive steps hand back up lives here.
struct ChangeState {
  // AddKey: the page below was full and split (or the key reached below a
  // leaf); itemPassedUp goes into the page one level up.
  bool PassItemUp = false;
  uint8_t ItemPassedUp[kItemSize] = {};
  // DeleteKey: the page below fell to 15 items and borrows or merges.
  bool ChildTooSmall = false;
  // The pages of the current descent, root first.
  std::vector<int32_t> Descent;
  // A page being split: its 32 items and the new one, in order.
  uint8_t SplitItems[kPageItems + 1][kItemSize] = {};
  // Pages taken from or given back to the free chain by the change so far.
  int PagesMoved = 0;
};

ChangeState change;

// Enters a page on the current descent. A page met twice, or a sixth level,
// can only come from a damaged file: without this check a loop of child
// links would recurse for ever.
void Enter(IndexFile& ix, int32_t pg) {
  if (change.Descent.size() >= static_cast<size_t>(kMaxPathDepth) ||
      std::find(change.Descent.begin(), change.Descent.end(), pg) != change.Descent.end()) {
    ReleasePages(ix);
    IndexDamaged(ix, pg);
  }
  change.Descent.push_back(pg);
}
void Leave() { change.Descent.pop_back(); }

// A page number that a change is about to use as a neighbour: inside the
// file and not on the descent.
void CheckNeighbour(IndexFile& ix, int32_t pg) {
  if (pg < 1 || pg >= ix.LiveSlots ||
      std::find(change.Descent.begin(), change.Descent.end(), pg) != change.Descent.end()) {
    ReleasePages(ix);
    IndexDamaged(ix, pg);
  }
}

void CopyItem(uint8_t* to, const uint8_t* from) { std::memmove(to, from, kItemSize); }

// Items from..to of page p moved by delta places (items stay inside 1..32).
void ShiftItems(uint8_t* p, int from, int to, int delta) {
  if (to < from) return;
  std::memmove(Item(p, from + delta), Item(p, from), static_cast<size_t>(to - from + 1) * kItemSize);
}

// --- AddKey -----------------------------------------------------------------------

void Insert(IndexFile& ix, int32_t pg, const std::string& key, int32_t ref) {
  if (pg == 0) {
    change.PassItemUp = true;
    std::memset(change.ItemPassedUp, 0, sizeof change.ItemPassedUp);
    SetReference(change.ItemPassedUp, ref);
    SetRightChild(change.ItemPassedUp, 0);
    SetKey(change.ItemPassedUp, key);
    return;
  }
  Enter(ix, pg);
  uint8_t* p = GetPage(ix, pg);
  const PageSearch s = SearchPage(ix, p, key, ref);
  if (s.Found) {
    OpOk = false;
    change.PassItemUp = false;
    Leave();
    return;
  }
  const int R = s.R;
  Insert(ix, ChildAt(p, R), key, ref);
  if (change.PassItemUp) {
    p = GetPage(ix, pg);
    if (Count(p) < kPageItems) {
      PlaceItem(p, R, change.ItemPassedUp);
      change.PassItemUp = false;
    } else {
      // Split: the 33 items in order, the 17th goes up, 16 stay, 16 move to
      // a new page.
      GatherSplit(p, R, change.ItemPassedUp, change.SplitItems);
      int32_t np = 0;
      uint8_t* q = NewPage(ix, np);
      ++change.PagesMoved;
      p = GetPage(ix, pg);
      SpreadSplit(change.SplitItems, p, q, np, change.ItemPassedUp);
      MarkDirty(q);
    }
    MarkDirty(p);
  }
  Leave();
}

// Whether inserting the key would add a sixth level: every page on its way
// down is full and the tree has five levels already.
bool WouldOutgrow(IndexFile& ix, const std::string& key, int32_t ref) {
  int32_t pg = ix.Root;
  int depth = 0;
  bool outgrows = true;
  change.Descent.clear();
  while (pg != 0) {
    Enter(ix, pg);
    ++depth;
    const uint8_t* p = GetPage(ix, pg);
    if (Count(p) < kPageItems) outgrows = false;
    const PageSearch s = SearchPage(ix, p, key, ref);
    if (s.Found) outgrows = false;
    if (!outgrows) break;
    pg = ChildAt(p, s.R);
  }
  change.Descent.clear();
  return outgrows && depth >= kMaxPathDepth;
}

// --- DeleteKey ----------------------------------------------------------------------

// The child at parent position R has fallen to 15 items: borrow from a
// neighbour or merge with it.
void Underflow(IndexFile& ix, int32_t parentPg, int32_t pagePg, int R) {
  uint8_t* pp = GetPage(ix, parentPg);
  const int pc = Count(pp);
  if (R < pc) {
    ++R;
    const int32_t S = RightChild(Item(pp, R));
    CheckNeighbour(ix, S);
    if (S == pagePg) IndexDamaged(ix, S);
    uint8_t* b = GetPage(ix, pagePg);
    uint8_t* sp = GetPage(ix, S);
    const int sc = Count(sp);
    if (Count(b) != kPageMinItems - 1 || sc < kPageMinItems) {
      ReleasePages(ix);
      IndexDamaged(ix, Count(b) != kPageMinItems - 1 ? pagePg : S);
    }
    const int M = (sc - 15) / 2;
    CopyItem(Item(b, 16), Item(pp, R));
    SetRightChild(Item(b, 16), LeftChild(sp));
    if (M > 0) {
      for (int j = 1; j <= M - 1; ++j) CopyItem(Item(b, 16 + j), Item(sp, j));
      CopyItem(Item(pp, R), Item(sp, M));
      SetRightChild(Item(pp, R), S);
      SetLeftChild(sp, RightChild(Item(sp, M)));
      ShiftItems(sp, M + 1, sc, -M);
      SetCount(sp, sc - M);
      SetCount(b, M + 15);
      change.ChildTooSmall = false;
      MarkDirty(sp);
    } else {
      for (int j = 1; j <= sc; ++j) CopyItem(Item(b, 16 + j), Item(sp, j));
      ShiftItems(pp, R + 1, pc, -1);
      SetCount(b, 16 + sc);
      SetCount(pp, pc - 1);
      ReturnPage(ix, sp);
      ++change.PagesMoved;
      change.ChildTooSmall = pc - 1 < kPageMinItems;
    }
    MarkDirty(b);
  } else {
    const int32_t S = R == 1 ? LeftChild(pp) : RightChild(Item(pp, R - 1));
    CheckNeighbour(ix, S);
    if (S == pagePg) IndexDamaged(ix, S);
    uint8_t* b = GetPage(ix, pagePg);
    uint8_t* sp = GetPage(ix, S);
    const int sc = Count(sp);
    const int bc = Count(b);
    if (bc != kPageMinItems - 1 || sc < kPageMinItems) {
      ReleasePages(ix);
      IndexDamaged(ix, bc != kPageMinItems - 1 ? pagePg : S);
    }
    int N = sc + 1;
    const int M = (N - 16) / 2;
    if (M > 0) {
      ShiftItems(b, 1, bc, M);
      CopyItem(Item(b, M), Item(pp, R));
      SetRightChild(Item(b, M), LeftChild(b));
      N -= M;
      for (int j = 1; j <= M - 1; ++j) CopyItem(Item(b, j), Item(sp, N + j));
      SetLeftChild(b, RightChild(Item(sp, N)));
      CopyItem(Item(pp, R), Item(sp, N));
      SetRightChild(Item(pp, R), pagePg);
      SetCount(sp, N - 1);
      SetCount(b, M + bc);
      change.ChildTooSmall = false;
      MarkDirty(b);
    } else {
      CopyItem(Item(sp, N), Item(pp, R));
      SetRightChild(Item(sp, N), LeftChild(b));
      for (int j = 1; j <= bc; ++j) CopyItem(Item(sp, N + j), Item(b, j));
      SetCount(sp, N + bc);
      SetCount(pp, pc - 1);
      ReturnPage(ix, b);
      ++change.PagesMoved;
      change.ChildTooSmall = pc - 1 < kPageMinItems;
    }
    MarkDirty(sp);
  }
  MarkDirty(pp);
}

// The item K of page foundPg is replaced by its predecessor, the last item
// of the rightmost leaf below P.
void ReplaceByPredecessor(IndexFile& ix, int32_t P, int32_t foundPg, int K) {
  Enter(ix, P);
  uint8_t* p = GetPage(ix, P);
  const int c = Count(p);
  if (c < 1) {
    ReleasePages(ix);
    IndexDamaged(ix, P);
  }
  const int32_t Y = RightChild(Item(p, c));
  if (Y != 0) {
    ReplaceByPredecessor(ix, Y, foundPg, K);
    if (change.ChildTooSmall) Underflow(ix, P, Y, c);
  } else {
    uint8_t* fp = GetPage(ix, foundPg);
    p = GetPage(ix, P);
    uint8_t* last = Item(p, c);
    SetRightChild(last, RightChild(Item(fp, K)));
    CopyItem(Item(fp, K), last);
    SetCount(p, c - 1);
    change.ChildTooSmall = c - 1 < kPageMinItems;
    MarkDirty(p);
    MarkDirty(fp);
  }
  Leave();
}

void Delete(IndexFile& ix, int32_t pg, const std::string& key, int32_t& ref) {
  if (pg == 0) {
    OpOk = false;
    change.ChildTooSmall = false;
    return;
  }
  Enter(ix, pg);
  uint8_t* p = GetPage(ix, pg);
  const PageSearch s = SearchPage(ix, p, key, ref);
  const int32_t X = ChildAt(p, s.R);
  if (s.Found) {
    ref = Reference(Item(p, s.K));
    if (X == 0) {
      const int count = Count(p);
      ShiftItems(p, s.K + 1, count, -1);
      SetCount(p, count - 1);
      change.ChildTooSmall = count - 1 < kPageMinItems;
      MarkDirty(p);
    } else {
      ReplaceByPredecessor(ix, X, pg, s.K);
      if (change.ChildTooSmall) Underflow(ix, pg, X, s.R);
    }
  } else {
    Delete(ix, X, key, ref);
    if (change.ChildTooSmall) Underflow(ix, pg, X, s.R);
  }
  Leave();
}

// The start of AddKey and DeleteKey: the key normalised and cut, the header
// read under its lock (held to the end of the change). False when the index
// is only open for reading (the message shown, OpOk false).
bool BeginChange(IndexFile& ix, std::string& key) {
  key = NormaliseKey(key);
  if (ix.Mode == ModeReadOnly) {
    ShowIllegalIndexOperation(ix);
    OpOk = false;
    return false;
  }
  CutKey(key, ix.KeyLength);
  OpOk = true;
  RefreshHeaderLocked(ix);
  // A station stopped in the middle of a change of several pages: they are
  // put back first.
  if (ix.TornSlot != 0) RepairTornIndex(ix);
  if (ix.Root != ix.RootPage) ix.Root = ix.RootPage;
  // Pages kept from earlier operations count only while no other station
  // changed the tree since.
  ValidatePages(ix, ix.ChangeCount);
  BeginIndexGuard(ix);
  return true;
}

// The end of a change: a change that took place raises the change count;
// the pages are written and the header stored, which lets its lock go. The
// pages this program keeps are those of the new count: it made the change.
// A change of several pages has its before-images in the journal and a
// mark in the header before the first page is written; the header written
// last clears the mark.
void EndChange(IndexFile& ix) {
  ix.RootPage = ix.Root;
  if (OpOk) ++ix.ChangeCount;
  IndexGuardPlanned(ix, DirtyPagesOf(ix));
  ReleasePages(ix);
  AdoptPageCount(ix, ix.ChangeCount);
  EndIndexGuard(ix);
  StoreHeader(ix);
}

}  // namespace

void GatherSplit(const uint8_t* p, int r, const uint8_t* item,
                 uint8_t (&all)[kPageItems + 1][kItemSize]) {
  for (int i = 1; i <= r; ++i) CopyItem(all[i - 1], Item(p, i));
  CopyItem(all[r], item);
  for (int i = r + 1; i <= kPageItems; ++i) CopyItem(all[i], Item(p, i));
}

void SpreadSplit(const uint8_t (&all)[kPageItems + 1][kItemSize], uint8_t* p, uint8_t* q,
                 int32_t newPage, uint8_t* up) {
  for (int i = 1; i <= kPageMinItems; ++i) CopyItem(Item(p, i), all[i - 1]);
  for (int i = 1; i <= kPageMinItems; ++i) CopyItem(Item(q, i), all[kPageMinItems + i]);
  SetCount(p, kPageMinItems);
  SetCount(q, kPageMinItems);
  CopyItem(up, all[kPageMinItems]);
  SetLeftChild(q, RightChild(up));
  SetRightChild(up, newPage);
}

void PlaceItem(uint8_t* p, int r, const uint8_t* item) {
  const int count = Count(p);
  ShiftItems(p, r + 1, count, 1);
  CopyItem(Item(p, r + 1), item);
  SetCount(p, count + 1);
}

bool KeyRefusedAsFull = false;

namespace {

// Whether inserting (key, ref) would give the tree a sixth level.
bool Outgrows(IndexFile& ix, const std::string& key, int32_t ref) {
  return ix.Root != 0 && Count(GetPage(ix, ix.Root)) == kPageItems && WouldOutgrow(ix, key, ref);
}

// A key refused because the tree would need a sixth level: said to the
// user, and kept in KeyRefusedAsFull for the caller.
void NoticeFull(const IndexFile& ix) {
  KeyRefusedAsFull = true;
  CurrentHost().Notice("Az index megtelt: öt szintnél mélyebb fa nem lehet!"_cp + '\0' +
                       NameWithoutFolder(ix.Name));
}

// The end of a change that changed nothing: the header goes back as it was
// read (its count stays), which lets its lock go.
void EndUnchanged(IndexFile& ix) {
  ReleasePages(ix);
  EndIndexGuard(ix);
  StoreHeader(ix);
}

// A key the tree has no room for: the change ends unchanged, OpOk false,
// and the user is told.
void RefuseAsFull(IndexFile& ix) {
  EndUnchanged(ix);
  OpOk = false;
  NoticeFull(ix);
}

// The entry goes into the tree (Outgrows was asked first); OpOk false when
// it is there already.
void InsertEntry(IndexFile& ix, const std::string& key, int32_t reference) {
  change.Descent.clear();
  change.PassItemUp = false;
  Insert(ix, ix.Root, key, reference);
  if (change.PassItemUp) {
    int32_t np = 0;
    uint8_t* p = NewPage(ix, np);
    ++change.PagesMoved;
    SetCount(p, 1);
    SetLeftChild(p, ix.Root);
    CopyItem(Item(p, 1), change.ItemPassedUp);
    MarkDirty(p);
    ix.Root = np;
    change.PassItemUp = false;
  }
}

// The entry leaves the tree, its reference in `reference`; OpOk false when
// it is not there.
void RemoveEntry(IndexFile& ix, const std::string& key, int32_t& reference) {
  change.Descent.clear();
  change.ChildTooSmall = false;
  Delete(ix, ix.Root, key, reference);
  if (change.ChildTooSmall) {
    uint8_t* p = GetPage(ix, ix.Root);
    if (Count(p) == 0) {
      ix.Root = LeftChild(p);
      ReturnPage(ix, p);
      ++change.PagesMoved;
    }
    change.ChildTooSmall = false;
  }
}

// Whether the tree holds the entry (with unique keys: the key).
bool EntryPresent(IndexFile& ix, const std::string& key, int32_t reference) {
  change.Descent.clear();
  bool found = false;
  for (int32_t pg = ix.Root; pg != 0 && !found;) {
    Enter(ix, pg);
    const uint8_t* p = GetPage(ix, pg);
    const PageSearch s = SearchPage(ix, p, key, reference);
    found = s.Found;
    pg = ChildAt(p, s.R);
  }
  change.Descent.clear();
  return found;
}

}  // namespace

void AddKey(IndexFile& ix, int32_t reference, std::string& key) {
  KeyRefusedAsFull = false;
  if (!BeginChange(ix, key)) return;
  if (Outgrows(ix, key, reference)) {
    RefuseAsFull(ix);
    return;
  }
  change.PagesMoved = 0;
  InsertEntry(ix, key, reference);
  EndChange(ix);
}

void DeleteKey(IndexFile& ix, int32_t& reference, std::string& key) {
  if (!BeginChange(ix, key)) return;
  change.PagesMoved = 0;
  RemoveEntry(ix, key, reference);
  EndChange(ix);
}

void ReplaceKey(IndexFile& ix, int32_t reference, std::string& oldKey, std::string& newKey) {
  newKey = NormaliseKey(newKey);
  CutKey(newKey, ix.KeyLength);
  std::string oldCut = NormaliseKey(oldKey);
  CutKey(oldCut, ix.KeyLength);
  if (!KeepsPages(ix) || oldCut == newKey) {
    // Without kept pages (and for a key that stays) as two changes; a
    // refused add puts the old entry back.
    int32_t ref = reference;
    DeleteKey(ix, ref, oldKey);
    const bool removed = OpOk;
    AddKey(ix, reference, newKey);
    if (!OpOk && removed) {
      const bool full = KeyRefusedAsFull;
      AddKey(ix, ref, oldKey);
      KeyRefusedAsFull = full;
      OpOk = false;
    }
    return;
  }
  KeyRefusedAsFull = false;
  if (!BeginChange(ix, oldKey)) return;
  if (EntryPresent(ix, newKey, reference)) {
    EndUnchanged(ix);
    OpOk = false;
    return;
  }
  if (Outgrows(ix, newKey, reference)) {
    RefuseAsFull(ix);
    return;
  }
  change.PagesMoved = 0;
  int32_t ref = reference;
  RemoveEntry(ix, oldKey, ref);
  const bool removed = OpOk;
  const std::vector<int32_t> removedPages = DirtyPagesHeldBy(ix);
  OpOk = true;
  if (removed && Outgrows(ix, newKey, reference)) {
    // The removal filled the pages on the new key's way: the old entry goes
    // back, and the change ends as a refused add does.
    InsertEntry(ix, oldKey, ref);
    OpOk = true;
    EndChange(ix);
    OpOk = false;
    NoticeFull(ix);
    return;
  }
  InsertEntry(ix, newKey, reference);  // not there: asked above under the lock
  OpOk = true;
  // One page changed by the removal and another by the insertion, no page
  // taken or freed: the tree is sound after either write, so the removal's
  // page is written first and neither needs the journal's page block (as
  // when the two were changes of their own).
  const std::vector<int32_t> dirty = DirtyPagesHeldBy(ix);
  if (change.PagesMoved == 0 && removedPages.size() == 1 && dirty.size() == 2 &&
      std::find(dirty.begin(), dirty.end(), removedPages[0]) != dirty.end()) {
    IndexGuardPlanned(ix, 1);
    WriteHeldPage(ix, removedPages[0]);
  }
  EndChange(ix);
}

}  // namespace engine
