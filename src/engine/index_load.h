// Filling a new index with many keys at once, as the index rebuild does.
//
// The loader gives an index exactly the bytes that AddKey calls with the same
// keys in the same order give (pages, page numbers, the unused bytes of a
// page, the header and its change count), without the costs AddKey pays for
// each key on a file that other stations may use: it keeps the pages it works
// on in memory form between keys, and the path down to the leaf where the
// last key went, so that a key that belongs in the same leaf (the next key
// in key order, most of the time) is placed without a descent. Pages leave
// its memory in page order, runs of consecutive pages in one write.
//
// Only for an index that was just made (MakeIndex: no page, no free chain)
// and that this program has alone in ModeExclusive for the whole load (the
// header is kept in memory and written at CloseIndex). Nothing else may
// touch the index between the loader's creation and Finish.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/index_page.h"

namespace engine {

class IndexLoader {
 public:
  enum class Result {
    kAdded,    // the entry is in the index
    kRefused,  // the entry is there already (unique keys: the key is)
    kFull,     // the tree would need a sixth level: nothing changed
  };

  explicit IndexLoader(IndexFile& index);
  IndexLoader(const IndexLoader&) = delete;
  IndexLoader& operator=(const IndexLoader&) = delete;

  // AddKey's entry: the key is normalised and cut to the key length in
  // place, as AddKey does. OpOk tells whether it was added. An I/O failure
  // ends in the engine's fatal report.
  Result Add(int32_t reference, std::string& key);
  // Writes every page still in memory and gives the index's descriptor the
  // root, slot count and change count the adds made. The index is then
  // closed with CloseIndex as usual.
  void Finish();

 private:
  struct Page {
    std::vector<uint8_t> Bytes;  // kPageBytes, memory form
    bool Dirty = false;
    uint64_t Used = 0;
  };
  // One level of the path from the root to a leaf: the page and the child
  // (or, in the leaf, the place) the key was found to belong at.
  struct Step {
    int32_t Number = 0;
    Page* At = nullptr;
    int R = 0;
  };

  Page& Load(int32_t number);
  Page& Create(int32_t& number);
  // The path to the key's leaf from the root; true when the entry is there.
  bool Descend(const std::string& key, int32_t reference);
  // Whether the leaf of the path is where the key belongs.
  bool InLeafRange(const std::string& key, int32_t reference) const;
  void NoteBounds();
  void Insert(const std::string& key, int32_t reference);
  bool WouldOutgrow() const;
  void WritePages(std::vector<std::pair<int32_t, const Page*>>& pages);
  void Trim();

  IndexFile& index_;
  std::unordered_map<int32_t, std::unique_ptr<Page>> pages_;
  uint64_t clock_ = 0;
  std::vector<Step> path_;
  bool pathValid_ = false;
  // The entries next to the leaf of the path in the levels above it, which
  // bound the keys that belong in the leaf (none: no bound on that side).
  bool hasLow_ = false, hasHigh_ = false;
  std::string lowKey_, highKey_;
  int32_t lowRef_ = 0, highRef_ = 0;
  std::vector<uint8_t> disk_;
};

}  // namespace engine
