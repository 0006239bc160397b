// The list screen over data file records: the walk of the index between the
// key range, or of the record numbers, and reading items with the record
// converter.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/locking.h"
#include "engine/status.h"
#include "lists/list_core.h"
#include "lists/record_list.h"

namespace lists {

namespace {

FileRecordLoader loader = nullptr;
FileRecordStorer storer = nullptr;
ItemKeyReader keyReader = nullptr;
ListStepHook stepHook = nullptr;

void Heard(const char* step, int32_t ref, const std::string& key, uint32_t a, uint32_t b) {
  if (stepHook) stepHook(step, ref, key, a, b);
}

// How often an entry whose index changed while its record was read is looked
// up again before the header lock is taken for the last look-up.
constexpr int kRereadTries = 4;

// The first length(bound) characters of key compared with bound, byte-wise.
int ComparePrefix(const std::string& key, const std::string& bound) {
  return std::string_view(key).substr(0, bound.size()).compare(bound);
}

class RecordSource : public core::ListSource {
 public:
  RecordSource(engine::DataFile& data, engine::IndexFile* index, void* item, LineFilter filter,
               RecordConverter converter, bool unstored)
      : data_(data),
        index_(index),
        item_(item),
        filter_(filter),
        converter_(converter),
        unstored_(unstored),
        scratch_(static_cast<size_t>(std::max(data.RecLen, 1)), 0) {}

  // The range in the form of the index's keys, so that it compares with them.
  void SetRange(const std::string& from, const std::string& to) {
    from_ = index_ ? Bound(from) : std::string();
    to_ = index_ ? Bound(to) : std::string();
  }

  bool Empty() override { return engine::UsedRecords(data_) == 0; }

  bool ReadItem(int32_t n) override {
    Busy.Tick();
    if (n <= 0) return false;
    // An entry of a damaged index may point past the file's end.
    if (n >= data_.LiveSlots && n >= engine::FileLength(data_)) return false;
    engine::ReadRecord(data_, n, scratch_.data());
    engine::OpOk = engine::RecordLive;
    // A deleted slot's bytes never reach the item.
    if (!engine::RecordLive) return false;
    if (!converter_) {
      std::memcpy(item_, scratch_.data(), scratch_.size());
    } else if (unstored_) {
      converter_(scratch_.data(), item_);
    } else {
      Load(scratch_.data(), item_);
    }
    return true;
  }

  bool ReadPositioned() override {
    return index_ ? ReadEntry(CurrentItem, CurrentKey) : ReadItem(CurrentItem);
  }

  bool Passes(int32_t n) override {
    if (n == 0) return false;
    if (index_) {
      if (!to_.empty() && ComparePrefix(candidateKey_, to_) > 0) return false;
      if (!from_.empty() && ComparePrefix(candidateKey_, from_) < 0) return false;
    }
    return !filter_ || filter_(item_, n);
  }

  void TakeItem() override {
    if (!converter_ || unstored_) return;
    Store(item_, scratch_.data());
    converter_(scratch_.data(), item_);
  }

  bool Position(int32_t n, const std::string& key) override {
    if (n <= 0) return false;
    if (!index_) {
      CurrentItem = n;
      return true;
    }
    if (!Locate(n, key, false)) return false;
    CurrentItem = n;
    CurrentKey = candidateKey_ = located_;
    return true;
  }

  bool Resume(int32_t n, const std::string& key) override {
    if (n <= 0) return false;
    if (index_) {
      Locate(n, key, false);
      CurrentKey = candidateKey_ = located_;
    }
    CurrentItem = n;
    return true;
  }

  bool NextItem() override { return index_ ? Step(+1) : StepNumbers(+1); }
  bool PrevItem() override { return index_ ? Step(-1) : StepNumbers(-1); }

  void ToFirst() override {
    CurrentItem = 0;
    if (!index_) return;
    CurrentKey = from_;
    engine::ClearKey(*index_);
    pending_ = Pending::kNone;
  }

  void ToLast() override {
    if (!index_) {
      CurrentItem = engine::FileLength(data_);
      return;
    }
    CurrentItem = 0;
    CurrentKey = to_;
    engine::ClearKey(*index_);
    pending_ = Pending::kNone;
  }

 private:
  // Where a step goes on from after Locate did not find its entry.
  enum class Pending {
    kNone,    // from the index position
    kEntry,   // the entry found at the lost entry's place comes next
    kPastEnd  // nothing follows the lost entry's place
  };

  std::string Bound(const std::string& range) const {
    std::string b = engine::NormaliseKey(range);
    if (b.size() > static_cast<size_t>(index_->KeyLength)) b.resize(index_->KeyLength);
    return b;
  }

  void Load(const void* file, void* item) {
    if (loader) {
      loader(file, item);
    } else {
      std::memcpy(item, file, scratch_.size());
    }
  }
  void Store(const void* item, void* file) {
    if (storer) {
      storer(item, file);
    } else {
      std::memcpy(file, item, scratch_.size());
    }
  }

  bool OthersMayChange() const {
    return index_->Mode == engine::ModeShared || index_->Mode == engine::ModeReadOnly;
  }

  // Puts the index position on the entry (n, key): true when it is there.
  // Otherwise the position stands on the first entry after its place
  // (Pending::kEntry), or there is none (Pending::kPastEnd). Without
  // duplicates another record may hold the same key by now, at the very
  // place of the lost one: with takePlace it is the next item both ways (an
  // entry being read that went), otherwise the walk stands on it as on the
  // lost one (a row already shown). located_ gets the key in the index's
  // form.
  bool Locate(int32_t n, const std::string& key, bool takePlace) {
    std::string wanted = engine::NormaliseKey(key);
    if (wanted.size() > static_cast<size_t>(index_->KeyLength)) wanted.resize(index_->KeyLength);
    located_ = wanted;
    pending_ = Pending::kNone;
    int32_t ref = 0;
    std::string found = wanted;
    engine::SearchKey(*index_, ref, found);
    // Equal keys stand in the order of their record numbers.
    while (engine::OpOk && found == wanted && ref != n && index_->AllowDuplicates && ref < n)
      engine::NextKey(*index_, ref, found);
    Heard("locate", ref, found, static_cast<uint32_t>(n), index_->PathCount);
    if (engine::OpOk && found == wanted && ref == n) return true;
    if (!engine::OpOk) {
      engine::ClearKey(*index_);
      pending_ = Pending::kPastEnd;
    } else if (found != wanted || index_->AllowDuplicates || takePlace) {
      pending_ = Pending::kEntry;
      pendingRef_ = ref;
      pendingKey_ = found;
      pendingAtPlace_ = found == wanted && !index_->AllowDuplicates;
    }
    return false;
  }

  // One index step in the direction; false when there is no entry.
  bool IndexStep(int direction, int32_t& ref, std::string& key) {
    const Pending pending = pending_;
    pending_ = Pending::kNone;
    if (pending == Pending::kEntry && (direction > 0 || pendingAtPlace_)) {
      ref = pendingRef_;
      key = pendingKey_;
      Heard("pending", ref, key, 0, index_->PathCount);
      return true;
    }
    if (pending == Pending::kPastEnd) {
      if (direction > 0) return false;
      engine::ClearKey(*index_);
    }
    if (direction > 0) {
      engine::NextKey(*index_, ref, key);
    } else {
      engine::PrevKey(*index_, ref, key);
    }
    Heard(direction > 0 ? "next" : "prev", ref, key, engine::OpOk, index_->PathCount);
    return engine::OpOk;
  }

  // Reads the record of the entry (ref, key) just found. Another station
  // may have changed the index since the entry was found (a deleted record's
  // slot may even hold a new record by now): then the entry is looked up
  // again, and a record whose entry has gone counts as not there. While
  // changes keep coming, the last look-up and read are made under the
  // index's header lock, which every change of the index holds. A record
  // that reads with another key than its entry's is in the middle of a
  // correction (its keys are changed before it is written): it counts as not
  // there either.
  bool ReadEntry(int32_t ref, const std::string& key) {
    for (int tries = 1;; ++tries) {
      const bool live = ReadItem(ref);
      if (stepHook) {
        uint32_t head = 0;
        std::memcpy(&head, scratch_.data(), std::min<size_t>(sizeof head, scratch_.size()));
        Heard("read", ref, key, live, head);
      }
      if (!OthersMayChange()) return live;
      uint32_t now = 0;
      const bool counted = engine::ReadChangeCount(*index_, now);
      Heard("count", ref, key, counted ? now : 0xFFFFFFFF, index_->PathCount);
      if (counted && now == index_->PathCount) {
        return live && KeyAgrees(key);
      }
      if (tries >= kRereadTries) {
        const bool held = engine::HoldHeaderForSearch(*index_);
        const bool there = Locate(ref, key, true) && ReadItem(ref) && KeyAgrees(key);
        if (held) engine::ReleaseHeaderHold(*index_);
        return there;
      }
      if (!Locate(ref, key, true)) return false;
    }
  }

  // Whether the item just read has the entry's key (true when no reader can
  // tell). The entry's key may be longer than the index's key length only
  // when a caller's key came in uncut.
  bool KeyAgrees(const std::string& key) const {
    if (!keyReader) return true;
    std::string itemKey;
    if (!keyReader(item_, *index_, itemKey)) return true;
    const size_t length = static_cast<size_t>(index_->KeyLength);
    return itemKey.substr(0, length) == key.substr(0, length);
  }

  // Whether the entry (key, ref) lies beyond (startKey, startRef) in the
  // direction, in the order of the index.
  bool Beyond(int direction, const std::string& key, int32_t ref, const std::string& startKey,
              int32_t startRef) const {
    int order = key.compare(startKey);
    if (order == 0 && index_->AllowDuplicates) order = (ref > startRef) - (ref < startRef);
    return direction > 0 ? order > 0 : order < 0;
  }

  // The next (+1) or previous (-1) item in index order within the range.
  bool Step(int direction) {
    const int32_t startItem = CurrentItem;
    const std::string startKey = CurrentKey;
    // A walk that stands outside the range already has nothing further.
    if (startItem != 0) {
      if (direction > 0 && !to_.empty() && ComparePrefix(CurrentKey, to_) > 0) return false;
      if (direction < 0 && !from_.empty() && ComparePrefix(CurrentKey, from_) < 0) return false;
    }
    bool jumped = false;
    int32_t ref = 0;
    std::string key;
    while (IndexStep(direction, ref, key)) {
      if (direction > 0) {
        if (!from_.empty() && ComparePrefix(key, from_) < 0) {
          // Before the range: straight to its first key (once a step; the
          // entries after it lie in order).
          if (jumped) continue;
          jumped = true;
          key = from_;
          engine::SearchKey(*index_, ref, key);
          if (!engine::OpOk) break;
          if (ComparePrefix(key, from_) < 0) continue;
        }
        if (!to_.empty() && ComparePrefix(key, to_) > 0) break;
      } else {
        if (!to_.empty() && ComparePrefix(key, to_) > 0) {
          // After the range: straight to its last key.
          if (jumped) continue;
          jumped = true;
          key = to_;
          engine::FindLastKey(*index_, ref, key);
          if (!engine::OpOk) break;
          if (ComparePrefix(key, to_) > 0) continue;
        }
        if (!from_.empty() && ComparePrefix(key, from_) < 0) break;
      }
      // Another station's changes between two index steps may bring back an
      // entry at or before the start (one that was deleted and added
      // again): the rows shown stay in order, so it is passed over.
      if (startItem != 0 && !Beyond(direction, key, ref, startKey, startItem)) continue;
      candidateKey_ = key;
      if (ReadEntry(ref, key) && Passes(ref)) {
        TakeItem();
        CurrentItem = ref;
        CurrentKey = key;
        pending_ = Pending::kNone;
        return true;
      }
    }
    // Back where the step started (or at its place, when the item went).
    if (startItem != 0) {
      Resume(startItem, startKey);
    } else {
      CurrentItem = 0;
      CurrentKey = startKey;
    }
    return false;
  }

  // The next or previous live record that passes, by record number.
  bool StepNumbers(int direction) {
    const int32_t last = engine::FileLength(data_) - 1;
    int32_t n = std::min(CurrentItem, last + 1);
    while (direction > 0 ? n < last : n > 1) {
      n += direction;
      if (ReadItem(n) && Passes(n)) {
        TakeItem();
        CurrentItem = n;
        return true;
      }
    }
    return false;
  }

  engine::DataFile& data_;
  engine::IndexFile* index_;
  void* item_;
  LineFilter filter_;
  RecordConverter converter_;
  bool unstored_;
  std::vector<uint8_t> scratch_;  // one file record
  std::string from_, to_;
  std::string candidateKey_;  // the key of the entry being tried
  std::string located_;
  Pending pending_ = Pending::kNone;
  int32_t pendingRef_ = 0;
  std::string pendingKey_;
  bool pendingAtPlace_ = false;
};

}  // namespace

void SetFileRecordForms(FileRecordLoader load, FileRecordStorer store) {
  loader = load;
  storer = store;
}

void SetItemKeyReader(ItemKeyReader reader) { keyReader = reader; }

void SetListStepHook(ListStepHook hook) { stepHook = hook; }

void ResetRecordLists() {
  SetFileRecordForms(nullptr, nullptr);
  SetItemKeyReader(nullptr);
  SetListStepHook(nullptr);
}

void ListRecords(engine::DataFile& data, engine::IndexFile* index, std::string rangeFrom,
                 std::string rangeTo, int headerLines, int16_t& firstColumn, int16_t& highRow,
                 int32_t& currentItem, std::string& currentKey, void* record,
                 std::string_view legend, const ui::KeySet& endKeys, uint8_t& lastKey,
                 const ui::FrameSet& frameSet, LineFilter filter, LineFormatter formatter,
                 RecordConverter converter, FilterQuery unstoredFilterQuery) {
  const bool unstored = converter && unstoredFilterQuery && unstoredFilterQuery();
  RecordSource source(data, index, record, filter, converter, unstored);
  source.SetRange(rangeFrom, rangeTo);
  source.CurrentItem = currentItem;
  source.CurrentKey = currentKey;
  const bool locking = engine::LockingEnabled;
  engine::LockingEnabled = false;
  core::ScreenArgs args;
  args.HeaderLines = headerLines;
  args.FirstColumn = &firstColumn;
  args.HighRow = &highRow;
  args.Item = record;
  args.Legend = legend;
  args.EndKeys = &endKeys;
  args.LastKey = &lastKey;
  args.Frames = &frameSet;
  args.Formatter = formatter;
  core::RunListScreen(source, args);
  engine::LockingEnabled = locking;
  currentItem = source.CurrentItem;
  currentKey = source.CurrentKey;
}

}  // namespace lists
