#include "engine/index_check.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "engine/index_file.h"
#include "engine/le32.h"
#include "platform/io_codes.h"

namespace engine {

namespace {

// The data file is read in blocks of about this size for the live-record
// check.
constexpr int64_t kCheckBlockBytes = 64 * 1024;
// Live records without a key are named one a line up to this many; the
// rest are counted in one more line (an empty index over a large file).
constexpr int64_t kListedUnkeyed = 20;
// A record's head up to and including its mark (byte 4: 0 when deleted).
constexpr size_t kMarkBytes = 5;

class Checker {
 public:
  Checker(IndexFile& ix, DataFile* data, IndexCheckResult& out)
      : ix_(ix), data_(data), out_(out) {}

  void Run() {
    int64_t size = 0;
    if (ix_.Handle.Size(size) != platform::io::kOk) {
      Fault("cannot read the size of the index file");
      return;
    }
    if (size % ix_.RecLen != 0) {
      Fault("file size " + std::to_string(size) + " is not a multiple of the page size " +
            std::to_string(ix_.RecLen));
    }
    slots_ = static_cast<int32_t>(size / ix_.RecLen);
    std::vector<uint8_t> head(static_cast<size_t>(ix_.RecLen));
    if (!ReadSlot(0, head.data())) {
      Fault("cannot read the header");
      return;
    }
    DataFile h;
    DecodeHeader(head.data(), h);
    if (h.SlotCount != slots_) {
      Fault("SlotCount " + std::to_string(h.SlotCount) + " but the file holds " +
            std::to_string(slots_) + " slots");
    }
    if (h.RootPage != 0) {
      if (h.RootPage < 1 || h.RootPage >= slots_) {
        Fault("RootPage " + std::to_string(h.RootPage) + " lies outside the file");
      } else {
        Walk(h.RootPage, 1, true, nullptr, nullptr);
      }
    }
    out_.Pages = static_cast<int32_t>(tree_.size());
    out_.Depth = leafDepth_ > 0 ? leafDepth_ : 0;
    CheckFreeChain(h);
    for (int32_t s = 1; s < slots_; ++s) {
      if (!tree_.count(s) && !free_.count(s)) {
        Fault("page " + std::to_string(s) + " is neither in the tree nor on the free chain");
      }
    }
    if (data_) CheckReferences();
  }

 private:
  void Fault(const std::string& text) { out_.Faults.push_back(text); }

  bool ReadSlot(int32_t s, uint8_t* buf) {
    return ix_.Handle.ReadAt(int64_t{s} * ix_.RecLen, buf, static_cast<size_t>(ix_.RecLen)) ==
           platform::io::kOk;
  }

  // Walks the subtree of page pg at level depth; the entries must lie above
  // low and below high (where given).
  void Walk(int32_t pg, int depth, bool isRoot, const IndexEntry* low, const IndexEntry* high) {
    const std::string at = "page " + std::to_string(pg) + ": ";
    if (pg < 1 || pg >= slots_) {
      Fault("child page " + std::to_string(pg) + " lies outside the file");
      return;
    }
    if (!tree_.insert(pg).second) {
      Fault(at + "reached twice");
      return;
    }
    if (depth > kMaxPathDepth) {
      Fault(at + "lies on a sixth level");
      return;
    }
    std::vector<uint8_t> p(kPageBytes, 0);
    if (!ReadSlot(pg, p.data())) {
      Fault(at + "cannot be read");
      return;
    }
    PageFromDiskForm(p.data(), ix_.KeyLength);
    const int count = page::Count(p.data());
    if (count > kPageItems) {
      Fault(at + "holds " + std::to_string(count) + " items");
      return;
    }
    if (isRoot ? count < 1 : count < kPageMinItems) {
      Fault(at + "holds only " + std::to_string(count) + " items");
    }
    const int32_t left = page::LeftChild(p.data());
    const bool leaf = left == 0;
    for (int i = 1; i <= count; ++i) {
      const uint8_t* item = page::Item(p.data(), i);
      if (item[8] > ix_.KeyLength) {
        Fault(at + "item " + std::to_string(i) + " has a key of " + std::to_string(item[8]) +
              " characters");
        return;
      }
      if ((page::RightChild(item) == 0) != leaf) {
        Fault(at + "mixes leaf and inner children");
        return;
      }
    }
    if (leaf) {
      if (leafDepth_ == 0) leafDepth_ = depth;
      if (leafDepth_ != depth) {
        Fault(at + "is a leaf at level " + std::to_string(depth) + ", others at " +
              std::to_string(leafDepth_));
      }
    }
    // In order: child 0, item 1, child 1, ..., item count, child count.
    IndexEntry prev = low ? *low : IndexEntry{};
    bool hasPrev = low != nullptr;
    for (int i = 0; i <= count; ++i) {
      IndexEntry next;
      const bool hasNext = i < count || high != nullptr;
      if (i < count) {
        const uint8_t* item = page::Item(p.data(), i + 1);
        next = IndexEntry{std::string(page::Key(item)), page::Reference(item)};
      } else if (high) {
        next = *high;
      }
      if (!leaf) {
        const int32_t child = i == 0 ? left : page::RightChild(page::Item(p.data(), i));
        Walk(child, depth + 1, false, hasPrev ? &prev : nullptr, hasNext ? &next : nullptr);
      }
      if (i < count) {
        if (hasPrev && CompareEntries(prev.Key, next.Key, prev.Reference, next.Reference,
                                      ix_.AllowDuplicates) >= 0) {
          Fault(at + "item " + std::to_string(i + 1) + " is out of order");
        }
        out_.Entries.push_back(next);
        prev = next;
        hasPrev = true;
      }
    }
    if (leaf && count > 0 && high &&
        CompareEntries(prev.Key, high->Key, prev.Reference, high->Reference,
                       ix_.AllowDuplicates) >= 0) {
      Fault(at + "last item is not below its parent's next item");
    }
  }

  void CheckFreeChain(const DataFile& h) {
    int32_t s = h.FirstFree;
    int32_t n = 0;
    std::vector<uint8_t> buf(static_cast<size_t>(ix_.RecLen));
    while (s != -1) {
      if (s < 1 || s >= slots_) {
        Fault("free chain: page " + std::to_string(s) + " lies outside the file");
        break;
      }
      if (tree_.count(s)) {
        Fault("free chain: page " + std::to_string(s) + " is in the tree");
        break;
      }
      if (!free_.insert(s).second) {
        Fault("free chain: page " + std::to_string(s) + " reached twice");
        break;
      }
      if (!ReadSlot(s, buf.data())) {
        Fault("free chain: page " + std::to_string(s) + " cannot be read");
        break;
      }
      if (buf[4] != 0) Fault("free chain: page " + std::to_string(s) + " is not marked free");
      ++n;
      s = Get32(buf.data());
    }
    out_.FreePages = n;
    if (n != h.FreeCount) {
      Fault("FreeCount " + std::to_string(h.FreeCount) + " but the chain holds " +
            std::to_string(n));
    }
  }

  // Index and data file agree one to one: every reference names a live
  // record, and every live record is named by exactly one entry.
  void CheckReferences() {
    int64_t size = 0;
    data_->Handle.Size(size);
    const int64_t slots = size / data_->RecLen;
    std::vector<uint8_t> buf(static_cast<size_t>(data_->RecLen));
    std::map<int32_t, int> keysOf;
    for (const IndexEntry& e : out_.Entries) {
      const std::string what = "reference " + std::to_string(e.Reference) + " of a key";
      if (e.Reference < 1 || e.Reference >= slots) {
        Fault(what + " lies outside the data file");
        continue;
      }
      ++keysOf[e.Reference];
      if (data_->Handle.ReadAt(int64_t{e.Reference} * data_->RecLen, buf.data(), kMarkBytes) !=
          platform::io::kOk) {
        Fault(what + " cannot be read");
      } else if (buf[4] == 0) {
        Fault(what + " names a deleted record");
      }
    }
    for (const auto& [record, n] : keysOf) {
      if (n > 1) Fault("record " + std::to_string(record) + " has " + std::to_string(n) + " keys");
    }
    CheckLiveRecordsIndexed(slots, keysOf);
  }

  // Reads records first .. first + n - 1 of the data file into block (at
  // least the head of each, which holds its mark). A record another station
  // holds does not stop it: the lock is the record's last byte, so when the
  // block read is refused each record's head is read on its own.
  bool ReadMarks(int64_t first, int64_t n, std::vector<uint8_t>& block) {
    const int64_t recLen = data_->RecLen;
    const platform::IoCode rc =
        data_->Handle.ReadAt(first * recLen, block.data(), static_cast<size_t>(n * recLen));
    if (rc != platform::io::kShortRead) return rc == platform::io::kOk;
    for (int64_t i = 0; i < n; ++i) {
      if (data_->Handle.ReadAt((first + i) * recLen, block.data() + i * recLen, kMarkBytes) !=
          platform::io::kOk) {
        return false;
      }
    }
    return true;
  }

  // Reads the data file's slots a block at a time; a live record (byte 4
  // not 0) without an entry is a fault.
  void CheckLiveRecordsIndexed(int64_t slots, const std::map<int32_t, int>& keysOf) {
    const int64_t recLen = data_->RecLen;
    const int64_t perBlock = std::max<int64_t>(1, kCheckBlockBytes / recLen);
    std::vector<uint8_t> block(static_cast<size_t>(perBlock * recLen));
    int64_t unkeyed = 0;
    for (int64_t first = 1; first < slots; first += perBlock) {
      const int64_t n = std::min(perBlock, slots - first);
      if (!ReadMarks(first, n, block)) {
        Fault("records " + std::to_string(first) + ".." + std::to_string(first + n - 1) +
              " of the data file cannot be read");
        continue;
      }
      for (int64_t i = 0; i < n; ++i) {
        const auto record = static_cast<int32_t>(first + i);
        if (block[static_cast<size_t>(i * recLen + 4)] == 0 || keysOf.count(record)) continue;
        if (++unkeyed <= kListedUnkeyed) Fault("live record " + std::to_string(record) + " has no key");
      }
    }
    if (unkeyed > kListedUnkeyed) {
      Fault("and " + std::to_string(unkeyed - kListedUnkeyed) + " more live records have no key");
    }
  }

  IndexFile& ix_;
  DataFile* data_;
  IndexCheckResult& out_;
  int32_t slots_ = 0;
  int leafDepth_ = 0;
  std::set<int32_t> tree_;
  std::set<int32_t> free_;
};

}  // namespace

IndexCheckResult CheckIndex(IndexFile& index, DataFile* data) {
  // The check reads the file: pages that ModeExclusive keeps back go there
  // first.
  if (index.Handle.IsOpen()) WriteKeptPages(index);
  IndexCheckResult out;
  Checker(index, data, out).Run();
  return out;
}

std::vector<std::string> CheckIndexesOf(DataFile& data, std::span<IndexFile* const> indexes) {
  std::vector<std::string> faults;
  const int32_t live = UsedRecords(data);
  for (size_t i = 0; i < indexes.size(); ++i) {
    const std::string name = "index " + std::to_string(i + 1) + ": ";
    if (!indexes[i]) {
      faults.push_back(name + "not open");
      continue;
    }
    const IndexCheckResult r = CheckIndex(*indexes[i], &data);
    for (const std::string& f : r.Faults) faults.push_back(name + f);
    if (r.Faults.empty() && static_cast<int64_t>(r.Entries.size()) != live) {
      faults.push_back(name + std::to_string(r.Entries.size()) + " entries for " +
                       std::to_string(live) + " records");
    }
  }
  return faults;
}

}  // namespace engine
