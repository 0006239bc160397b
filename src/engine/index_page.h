// Index pages: their two byte forms and the engine's cache of pages.
//
// On disk a page of an index with key length KeyLength is one slot of
// 32 x KeyLength + 293 bytes, integers little-endian and signed:
//    0  1  item count (0..32)
//    1  4  left child: the page of the keys below item 1, 0 in a leaf
//    5 + (i - 1) x (KeyLength + 9): item i = 1..32, each
//          0  4  data reference (a record number of the data file)
//          4  4  right child: the page of the keys between this item and the next
//          8  1 + KeyLength  the key: a length byte, then the characters
// Items after the count are unused bytes.
//
// In memory every item takes 255 bytes (4 + 4 + 247) at 5 + (i - 1) x 255,
// so that an item's fields sit at the same place whatever the key length.
// Converting moves the items between the two strides in place; for
// KeyLength 246 the two forms are the same bytes.
//
// The cache has two levels. kWorkingBuffers working buffers in memory
// form, shared by every index of the program and replaced least recently
// used first, hold the pages an operation works on; an operation ends by
// letting them go (ReleasePages). Below them each open index keeps the
// pages it has read or written, in disk form, in a store of its own bounded
// by PageCacheLimit bytes, so that the next operation finds them without
// reading the disk.
//
// A working buffer let go by an index that keeps pages goes on holding its
// page (written and kept first when it was changed): the next operation
// that needs the page takes the buffer as it is, without copying and
// converting the page again. It is trusted exactly as long as the store it
// was read or written under: whenever the store is emptied (its change
// count moved, a search read pages that may mix two trees, the index was
// closed or made again, ForgetCachedPages), such buffers are no longer
// used.
//
// Kept pages are only trusted while the index's change count (bytes 19..22
// of its header, raised by every change of the tree) is the one they were
// read under: every operation reads the header once (a change under the
// header lock, a search with the check it makes against changes of other
// stations anyway) and drops the store when the count moved. A change of
// this program raises the count itself and keeps its store.
//
// Writing. In the modes where other stations may read the file, every
// changed page is written by the operation that changed it and the header
// last, so a stop never loses a finished operation. In ModeExclusive (the
// header is only written at close anyway) changed pages stay in the store
// and are written when the bound pushes them out and at close, in page
// order.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_file.h"

namespace engine {

inline constexpr int kPageItems = 32;       // items per page at most
inline constexpr int kPageMinItems = 16;    // items of every page but the root at least
inline constexpr int kMaxKeyLength = 246;
inline constexpr int kItemSize = 255;       // an item in memory
inline constexpr int kPageBytes = 5 + kPageItems * kItemSize;  // 8165, a page in memory
inline constexpr int kMaxPathDepth = 5;     // levels of a tree at most
// Working buffers: a five-level descent, a split's new page and the two
// pages an underflow adds beside its descent.
inline constexpr int kWorkingBuffers = 8;

// The pages one index keeps between operations (index_page.cpp).
struct PageStore;

// One step of a search path: a page and the item index used in it.
struct PathStep {
  int32_t Page = 0;
  int16_t Item = 0;
};

// An open index file: an engine data file whose slots are the pages of a
// B-tree, with the key length, the duplicates flag, the working copy of the
// root page and the search path of NextKey / PrevKey.
struct IndexFile : DataFile {
  IndexFile() { IndexPages = true; }
  bool AllowDuplicates = false;
  int16_t KeyLength = 0;
  int32_t Root = 0;
  int16_t PathDepth = 0;  // 0: no current position
  std::array<PathStep, kMaxPathDepth> SearchPath{};
  // The entry the path stands on after the last successful search: a walk
  // whose path another station's change has made unusable (a page freed
  // under it) finds its place again from here.
  bool HasPosition = false;
  std::string PositionKey;
  int32_t PositionRef = 0;
  // The change count of the tree (DataFile::ChangeCount) the path was last
  // found sound against, and the one the search under way started from.
  uint32_t PathCount = 0;
  uint32_t SearchBase = 0;
  // The pages kept between operations; empty until the first operation.
  std::shared_ptr<PageStore> Store;
};

// The record length of an index with this key length.
inline int32_t IndexRecLen(int keyLength) { return 32 * keyLength + 293; }

// --- A page in memory form ---------------------------------------------------------

// Views of a buffer of kPageBytes bytes in memory form. Item numbers are
// 1-based (1..32).
namespace page {
int Count(const uint8_t* p);
void SetCount(uint8_t* p, int n);
int32_t LeftChild(const uint8_t* p);
void SetLeftChild(uint8_t* p, int32_t page);
uint8_t* Item(uint8_t* p, int i);
const uint8_t* Item(const uint8_t* p, int i);
int32_t Reference(const uint8_t* item);
void SetReference(uint8_t* item, int32_t ref);
int32_t RightChild(const uint8_t* item);
void SetRightChild(uint8_t* item, int32_t page);
// The key of an item (its length byte read as is; callers check it).
std::string_view Key(const uint8_t* item);
void SetKey(uint8_t* item, std::string_view key);  // key of at most 246 bytes
}  // namespace page

// The page in p (kPageBytes bytes) from disk form to memory form and back.
void PageFromDiskForm(uint8_t* p, int keyLength);
void PageToDiskForm(uint8_t* p, int keyLength);
// The disk form (RecLen bytes) of the page in p, written to disk; p stays.
void CopyToDiskForm(const uint8_t* p, uint8_t* disk, int keyLength);

// --- The cache -----------------------------------------------------------------------

struct PageBuffer {
  std::vector<uint8_t> Bytes;  // kPageBytes, memory form
  IndexFile* Owner = nullptr;
  int32_t Page = 0;
  bool Dirty = false;
  // Let go by the operation that used it, still holding its page: usable
  // by a later operation of Owner while Owner's store is of Generation.
  // Owner is never looked at through such a buffer (it may be gone).
  bool Retained = false;
  uint64_t Generation = 0;  // the store's, when the page was read or made
};

// The buffers (numbered 0 .. kWorkingBuffers - 1) and the LRU order, least
// recently used first.
PageBuffer& CacheBuffer(int n);
std::array<int, kWorkingBuffers> CacheOrder();
// Frees the buffers that hold pages of this descriptor without writing
// anything (its file is closed, or it is made or opened again).
void ForgetBuffersOf(const IndexFile& index);

// Allocates the buffers and empties the cache (engine start-up), frees them
// (engine stop). Start-up also takes PageCacheLimit from the settings
// (settings::ReadEnginePageCache), sets CheckChangeCount and clears
// PagesReadFromDisk and DamageThrows.
void StartPageCache();
void StopPageCache();
// Forgets every cached page of every index without writing anything (after
// a stop that a test harness survived in the middle of an operation).
void ForgetCachedPages();

// Whether this index keeps pages between operations.
bool KeepsPages(const IndexFile& index);
// The count the header just read shows: the index's kept pages are dropped
// unless they were read under this count.
void ValidatePages(IndexFile& index, uint32_t count);
// The index's kept pages belong to this count from now on (a change of this
// program raised it; a search found its pages sound against it).
void AdoptPageCount(IndexFile& index, uint32_t count);
// Drops the index's kept pages (those not yet written in ModeExclusive are
// lost: only for pages that cannot be trusted).
void DropKeptPages(IndexFile& index);
// Writes the pages that ModeExclusive keeps unwritten, in page order.
void WriteKeptPages(IndexFile& index);
// The page as the disk holds it, from the pages kept (disk form, RecLen
// bytes): false when it is not kept or not yet written (ModeExclusive).
// Kept pages are those of the count read under the header lock, so during
// a change they are the disk's bytes until the change writes the page.
bool KeptPageImage(IndexFile& index, int32_t page, std::vector<uint8_t>& bytes);
// How many pages the index keeps, and their bytes (for tests and the
// benchmark).
size_t KeptPageCount(const IndexFile& index);
int64_t KeptPageBytes(const IndexFile& index);
// Pages read from the disk since the counter was last cleared: a search
// that read none saw only pages of the count it started from.
extern int64_t PagesReadFromDisk;

// The page, read with ReadRecordForUpdate when it is not cached, checked for
// damage: a page number outside 1 .. LiveSlots - 1, an item count above 32
// or a key longer than KeyLength ends in the fatal report (code 201).
uint8_t* GetPage(IndexFile& index, int32_t page);
// A new page (the free chain's head or a new slot at the end), allocated
// while the caller holds the header lock, which it keeps; its buffer is
// all zeros, so the bytes after the items the caller puts in are zeros
// whatever the buffer held before.
uint8_t* NewPage(IndexFile& index, int32_t& page);
void MarkDirty(const uint8_t* p);
// Puts the page of the buffer on the free chain (the header lock kept); the
// freed slot holds the chain link and zeros.
void ReturnPage(IndexFile& index, const uint8_t* p);
// Drops every page of the index from the cache, writing the dirty ones.
void ReleasePages(IndexFile& index);
// The pages the operation under way holds in working buffers, and how
// many of them it changed (the change journal asks before they are written).
std::vector<int32_t> PagesHeldBy(const IndexFile& index);
int DirtyPagesOf(const IndexFile& index);
// The changed pages the operation under way holds, in buffer order.
std::vector<int32_t> DirtyPagesHeldBy(const IndexFile& index);
// Writes the page now when the operation holds it changed, as ReleasePages
// would (through the store), and goes on holding it unchanged. Only for an
// index that keeps pages (its buffers stay in memory form).
void WriteHeldPage(IndexFile& index, int32_t page);

// The fatal report for a damaged index file at this page (code 201).
// While DamageThrows is set (a search that will retry), it throws
// PageDamage instead; the index layer catches it and never lets it out.
[[noreturn]] void IndexDamaged(const IndexFile& index, int32_t page);
struct PageDamage {
  int32_t Page;
};
extern bool DamageThrows;

}  // namespace engine
