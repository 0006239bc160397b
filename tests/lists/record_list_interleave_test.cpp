// The record list against another station's changes made at chosen points
// of its walk, in place of timing luck. The list's step hook stops the list
// at its k-th step (an index step, a look-up, a record read, a change-count
// check, the entry kept after a lost one); there the test has a second
// process (a forked station with its own opens and real locks, driven over a
// pipe) make one change, sometimes in two halves at two steps, then lets the
// list go on. Every combination of step, change and move over files with
// equal keys around the highlight is tried (a table of thousands of cases),
// also where the change splits or merges the index's pages; after each the
// rows must be whole live records of their own numbers, in key order (equal
// keys by record number), each an entry the index held at some moment, and
// the highlight must name the record it shows.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine/locking.h"
#include "engine/status.h"
#include "lists/piped_station.h"
#include "lists/record_fixture.h"

namespace lists {
namespace {

using namespace testing;

// --- The changes -----------------------------------------------------------------------------

using Entry = std::pair<std::string, int32_t>;  // key, record number: the index's order

// What a change is made of, around the entry the list's step names (found),
// the highlighted one before the move (high) and the high one's neighbours.
enum class Change {
  kRemoveFound,        // the entry just found goes
  kReaddFound,         // it goes and its key comes back: the same slot, the same key
  kReuseFoundAfter,    // it goes and its slot comes back with a key after it
  kReuseFoundBefore,   // ... with a key before it
  kReuseFoundForHigh,  // ... with a key equal to the highlighted one's
  kAddEqualFound,      // another record with the found key (a new slot: after it)
  kAddEqualFoundLow,   // one with a lower number (the lowest slot, freed)
  kAddBeforeFound,     // a key just before the found one
  kAddAfterFound,      // a key just after it
  kRemoveHigh,         // the highlighted record goes
  kReaddHigh,          // it goes and comes back in its slot
  kReuseHighAfter,     // it goes and its slot comes back with a key after it
  kRemoveNext,         // the record after the highlighted one goes
  kRemovePrev,         // the record before it goes
  kStorm,              // at the read of the found entry and at the next three reads
                       // a far key comes or goes, so that the list's change-count
                       // check fails four times and its last look-up runs under
                       // the index's header lock; there the found entry goes and
                       // its slot comes back with a key after it (the other
                       // station waits for the hold to end)
};
// The changes tried by default (the others only with LIST_INTERLEAVE_ALL).
constexpr Change kDefaultChanges[] = {Change::kRemoveFound,       Change::kReuseFoundAfter,
                                      Change::kReuseFoundForHigh, Change::kAddEqualFoundLow,
                                      Change::kAddBeforeFound,    Change::kReaddHigh,
                                      Change::kRemoveNext,        Change::kStorm};
constexpr Change kChanges[] = {
    Change::kRemoveFound,      Change::kReaddFound,        Change::kReuseFoundAfter,
    Change::kReuseFoundBefore, Change::kReuseFoundForHigh, Change::kAddEqualFound,
    Change::kAddEqualFoundLow, Change::kAddBeforeFound,    Change::kAddAfterFound,
    Change::kRemoveHigh,       Change::kReaddHigh,         Change::kReuseHighAfter,
    Change::kRemoveNext,       Change::kRemovePrev,        Change::kStorm};
const char *NameOf(Change c) {
  static const char *const names[] = {"remove found",
                                      "re-add found",
                                      "reuse found's slot after",
                                      "reuse found's slot before",
                                      "reuse found's slot for high's key",
                                      "add equal found",
                                      "add equal found, lower number",
                                      "add before found",
                                      "add after found",
                                      "remove high",
                                      "re-add high",
                                      "reuse high's slot after",
                                      "remove next",
                                      "remove previous",
                                      "storm"};
  return names[static_cast<int>(c)];
}

// The keys are "K" and four digits, even at the start: the odd ones around a
// key are free.
std::string KeyBeside(const std::string &key, int by) {
  return NumberKey(std::atoi(key.c_str() + 1) + by);
}

struct Step {
  std::string Name;
  int32_t Ref;
  std::string Key;
};

// --- The files the cases start from ----------------------------------------------------------

struct Layout {
  const char *Name;
  std::vector<std::string> Keys;  // in the order they are added (record 1, 2, ...)
};

// Keys K0000, K0002, ... (count of them), and an equal group of `equal`
// records with the key of number `at`, whose slots are spread among the
// others.
Layout MakeLayout(const char *name, int count, int at, int equal) {
  Layout l{name, {}};
  int placed = 0;
  for (int i = 0; i < count; ++i) {
    l.Keys.push_back(NumberKey(2 * i));
    if (i % 3 == 0 && placed < equal) {
      l.Keys.push_back(NumberKey(2 * at));
      ++placed;
    }
  }
  while (placed++ < equal) l.Keys.push_back(NumberKey(2 * at));
  return l;
}

// A move: its key, from the highlight on the row.
struct MoveCase {
  const char *Name;
  uint8_t Key;
  int16_t Row;
};

// --- The harness -----------------------------------------------------------------------------

class ListInterleaveTest : public RecordListTest {
 protected:
  void SetUp() override {
    RecordListTest::SetUp();
    int down[2], up[2];
    ASSERT_EQ(pipe(down), 0);
    ASSERT_EQ(pipe(up), 0);
    other_ = engine::testing::Station([&] {
      close(down[1]);
      close(up[0]);
      return OtherStation(down[0], up[1]);
    });
    close(down[0]);
    close(up[1]);
    orders_ = down[1];
    answers_ = up[0];
    self = this;
    SetListStepHook(Heard);
  }
  void TearDown() override {
    SetListStepHook(nullptr);
    self = nullptr;
    close(orders_);
    EXPECT_EQ(engine::testing::WaitStation(other_), 0);
    close(answers_);
    RecordListTest::TearDown();
  }

  // --- The files ---

  void Build(const Layout &layout) {
    MakeFiles(true);
    for (const std::string &k : layout.Keys) Add(k);
    engine::CloseIndex(index);
    engine::CloseDataFile(data);
    pristineData_ = ReadHost("LISTA.DAT");
    pristineIndex_ = ReadHost("LISTA.IDX");
    pristine_.clear();
    for (size_t i = 0; i < layout.Keys.size(); ++i)
      pristine_.insert({layout.Keys[i], static_cast<int32_t>(i + 1)});
  }
  // Both stations open the files as built.
  void Restore() {
    WriteHost("LISTA.DAT", pristineData_);
    WriteHost("LISTA.IDX", pristineIndex_);
    engine::OpenDataFile(data, "LISTA.DAT", kRecLen);
    ASSERT_TRUE(engine::OpOk);
    engine::OpenIndex(index, "LISTA.IDX", kKeyLength, true);
    ASSERT_TRUE(engine::OpOk);
    ASSERT_EQ(Tell({Op::kOpen, 0, {}}).Ok, 1);
    entries_ = pristine_;
    everHeld_ = pristine_;
  }
  void CloseBoth() {
    Tell({Op::kClose, 0, {}});
    engine::CloseIndex(index);
    engine::CloseDataFile(data);
  }

  // --- Talking to the other station ---

  // Sends an order and takes its answer; false without waiting for it when
  // the list holds the index's header lock and the order changes the index
  // (the other station waits for the hold to end: its answer is taken after
  // the move).
  bool Send(const Order &o, Answer &a) {
    if (write(orders_, &o, sizeof o) != static_cast<ssize_t>(sizeof o)) std::abort();
    if ((o.What == Op::kRemoveKey || o.What == Op::kAddKey) && index.TableSlot != 0 &&
        engine::HoldsLock(index, 0))
      return false;
    pollfd p{answers_, POLLIN, 0};
    if (poll(&p, 1, 20000) != 1) std::abort();
    if (read(answers_, &a, sizeof a) != static_cast<ssize_t>(sizeof a)) std::abort();
    return true;
  }
  Answer Tell(const Order &o) {
    Answer a{};
    if (!Send(o, a)) ADD_FAILURE() << "the other station did not answer";
    return a;
  }

  struct Planned {
    Op What;
    int32_t Ref;  // 0: the slot of the last add
    std::string Key;
  };
  static void Remove(std::vector<Planned> &ops, const Entry &e) {
    ops.push_back({Op::kRemoveKey, e.second, e.first});
    ops.push_back({Op::kFreeSlot, e.second, e.first});
  }
  static void AddKeyed(std::vector<Planned> &ops, const std::string &key) {
    ops.push_back({Op::kAddSlot, 0, key});
    ops.push_back({Op::kWriteNumber, 0, key});
    ops.push_back({Op::kAddKey, 0, key});
  }

  // Makes the planned steps now, as far as the other station can go on;
  // the rest wait in queued_ (taken after the move).
  void Make(const std::vector<Planned> &ops) {
    for (const Planned &p : ops) {
      if (blocked_) {
        queued_.push_back(p);
        continue;
      }
      Order o{p.What, p.Ref, {}};
      std::snprintf(o.Key, sizeof o.Key, "%s", p.Key.c_str());
      Answer a{};
      const bool answered = Send(o, a);
      Note(p, answered ? a : Answer{0, 1});
      if (!answered) blocked_ = waitedOnHold_ = true;
    }
  }
  // The model of the index follows the steps made.
  void Note(const Planned &p, const Answer &a) {
    const int32_t ref = p.Ref != 0 ? p.Ref : lastAdded_;
    switch (p.What) {
      case Op::kAddSlot:
        lastAdded_ = a.Ref;
        break;
      case Op::kRemoveKey:
        entries_.erase({p.Key, ref});
        break;
      case Op::kAddKey:
        entries_.insert({p.Key, ref});
        everHeld_.insert({p.Key, ref});
        break;
      default:
        break;
    }
  }
  // After the move: the answer kept back, then the steps still queued.
  void Finish() {
    if (blocked_) {
      Answer a{};
      pollfd p{answers_, POLLIN, 0};
      if (poll(&p, 1, 20000) != 1 || read(answers_, &a, sizeof a) != sizeof a) std::abort();
      blocked_ = false;
    }
    std::vector<Planned> rest;
    rest.swap(queued_);
    Make(rest);
    ASSERT_FALSE(blocked_);
  }

  // --- The case being run ---

  // The planned change for the step (found = the entry it names); false when
  // it does not apply there.
  bool Plan(Change c, const Step &s, std::vector<Planned> &ops) {
    const Entry found{s.Key, s.Ref};
    const bool foundHeld = s.Ref > 0 && entries_.count(found) != 0;
    const bool foundKeyed = s.Key.size() == 5 && s.Key[0] == 'K';
    switch (c) {
      case Change::kRemoveFound:
        if (!foundHeld) return false;
        Remove(ops, found);
        return true;
      case Change::kStorm:
        if (!foundHeld || s.Name != "read") return false;
        stormFound_ = found;
        ToggleFar(ops);
        return true;
      case Change::kReaddFound:
      case Change::kReuseFoundAfter:
      case Change::kReuseFoundBefore:
      case Change::kReuseFoundForHigh:
        if (!foundHeld) return false;
        Remove(ops, found);
        AddKeyed(ops, c == Change::kReaddFound         ? s.Key
                      : c == Change::kReuseFoundAfter  ? KeyBeside(s.Key, 1)
                      : c == Change::kReuseFoundBefore ? KeyBeside(s.Key, -1)
                                                       : high_.first);
        return true;
      case Change::kAddEqualFound:
        if (!foundKeyed) return false;
        AddKeyed(ops, s.Key);
        return true;
      case Change::kAddEqualFoundLow: {
        if (!foundKeyed) return false;
        auto lowest =
            std::min_element(entries_.begin(), entries_.end(),
                             [](const Entry &a, const Entry &b) { return a.second < b.second; });
        if (lowest == entries_.end()) return false;
        Remove(ops, *lowest);
        AddKeyed(ops, s.Key);
        return true;
      }
      case Change::kAddBeforeFound:
      case Change::kAddAfterFound:
        if (!foundKeyed) return false;
        AddKeyed(ops, KeyBeside(s.Key, c == Change::kAddAfterFound ? 1 : -1));
        return true;
      case Change::kRemoveHigh:
      case Change::kReaddHigh:
      case Change::kReuseHighAfter:
        if (!entries_.count(high_)) return false;
        Remove(ops, high_);
        if (c == Change::kReaddHigh) AddKeyed(ops, high_.first);
        if (c == Change::kReuseHighAfter) AddKeyed(ops, KeyBeside(high_.first, 1));
        return true;
      case Change::kRemoveNext:
      case Change::kRemovePrev: {
        auto at = entries_.find(high_);
        if (at == entries_.end()) return false;
        if (c == Change::kRemoveNext) {
          if (++at == entries_.end()) return false;
        } else {
          if (at == entries_.begin()) return false;
          --at;
        }
        Remove(ops, *at);
        return true;
      }
    }
    return false;
  }

  static void Heard(const char *step, int32_t ref, const std::string &key, uint32_t a, uint32_t) {
    ListInterleaveTest &t = *self;
    Step s{step, ref, key};
    // An index step that found nothing names no entry.
    if ((s.Name == "next" || s.Name == "prev") && a == 0) s.Ref = 0;
    const int k = static_cast<int>(t.trace_.size());
    t.trace_.push_back(s);
    if (k == t.fireAt_) {
      std::vector<Planned> ops;
      t.applies_ = t.Plan(t.change_, s, ops);
      if (!t.applies_) return;
      const size_t now = std::min(t.split_, ops.size());
      t.Make(std::vector<Planned>(ops.begin(), ops.begin() + static_cast<long>(now)));
      t.later_.assign(ops.begin() + static_cast<long>(now), ops.end());
      return;
    }
    if (k == t.fireAt_ + 1 && !t.later_.empty()) {
      std::vector<Planned> rest;
      rest.swap(t.later_);
      t.Make(rest);
      return;
    }
    if (t.change_ != Change::kStorm || !t.applies_ || k <= t.fireAt_) return;
    std::vector<Planned> ops;
    if (t.storms_ < 3 && s.Name == "read") {
      ++t.storms_;
      t.ToggleFar(ops);
    } else if (t.storms_ == 3 && s.Name == "locate") {
      ++t.storms_;
      if (!t.entries_.count(t.stormFound_)) return;
      Remove(ops, t.stormFound_);
      AddKeyed(ops, KeyBeside(t.stormFound_.first, 1));
    }
    t.Make(ops);
  }

  // A key beyond every other comes or goes: the index's change count moves.
  void ToggleFar(std::vector<Planned> &ops) {
    const auto far = entries_.lower_bound({"Z0001", 0});
    if (far != entries_.end()) {
      Remove(ops, *far);
    } else {
      AddKeyed(ops, "Z0001");
    }
  }

  // One run of the list from the highlighted record on row `row`: the key,
  // then Esc (the run ends when the highlight moves).
  void Move(uint8_t key, int16_t row) {
    Type({key, kEsc});
    record.assign(kRecLen, 0);
    currentItem = high_.second;
    currentKey = high_.first;
    highRow = row;
    firstColumn = 1;
    ListRecords(data, &index, "", "", 0, firstColumn, highRow, currentItem, currentKey,
                record.data(), "", Keys({kEsc, 2}), lastKey, frame, nullptr, Checked, nullptr,
                nullptr);
    console::PendingKeyText.clear();
  }

  static void Checked(std::string &line, int lineNo, int16_t &fc, void *item, int32_t itemNo) {
    if (itemNo != 0 && (!SoundRecord(item) || NumberOf(item) != itemNo)) {
      ++self->unsound_;
      if (self->unsoundText_.empty())
        self->unsoundText_ = "row of record " + std::to_string(itemNo) + " formatted from " +
                             std::to_string(NumberOf(item)) + " " + KeyOf(item);
    }
    FormatRecord(line, lineNo, fc, item, itemNo);
  }

  // What is wrong with the rows shown ("" when nothing).
  std::string Fault() const {
    std::vector<Entry> rows;
    for (int y = 1; y <= kHeight; ++y) {
      const std::string s = Line(y);
      if (s.empty()) break;
      rows.push_back({s.substr(5), std::atoi(s.c_str())});
    }
    if (unsound_ != 0) return unsoundText_;
    for (size_t i = 1; i < rows.size(); ++i)
      if (!(rows[i - 1] < rows[i])) return "rows out of order";
    for (const Entry &e : rows)
      if (!everHeld_.count(e)) return "a row the index never held: " + e.first;
    if (rows.empty()) return pristine_.empty() ? "" : "no rows";
    if (currentItem != 0) {
      if (highRow < 1 || static_cast<size_t>(highRow) > rows.size())
        return "highlight off the rows";
      if (rows[highRow - 1] != Entry{currentKey, currentItem})
        return "highlight names another record";
    }
    return "";
  }

  static std::string Screen() {
    std::string s;
    for (int y = 1; y <= kHeight; ++y) s += "  " + Line(y) + "\n";
    return s;
  }
  std::string TraceText() const {
    std::string out;
    for (size_t i = 0; i < trace_.size(); ++i) {
      char line[80];
      std::snprintf(line, sizeof line, "  %3zu %-8s %5d %s%s\n", i, trace_[i].Name.c_str(),
                    trace_[i].Ref, trace_[i].Key.c_str(),
                    static_cast<int>(i) == fireAt_ ? "   <- change" : "");
      out += line;
    }
    return out;
  }

  // The steps of the move from step `from` on x every change (made whole
  // at the step, or, with halves, also split in two at every place, the
  // second part made at the next step); returns the number of cases run and
  // adds the faults found. The steps of a run without changes are kept in
  // dryTrace_.
  int Explore(const Layout &layout, const Entry &high, const MoveCase &move, int from, bool halves,
              std::vector<std::string> &faults) {
    high_ = high;
    // A run without changes: its steps, and it must be sound itself.
    fireAt_ = -1;
    trace_.clear();
    Restore();
    unsound_ = 0;
    Move(move.Key, move.Row);
    const std::string still = Fault();
    CloseBoth();
    if (!still.empty()) faults.push_back(std::string(move.Name) + " without changes: " + still);
    dryTrace_ = trace_;
    const int steps = static_cast<int>(trace_.size());
    int cases = 0;
    for (int k = from; k < steps; ++k) {
      for (Change c : kChanges) {
        if (!halves && std::find(std::begin(kDefaultChanges), std::end(kDefaultChanges), c) ==
                           std::end(kDefaultChanges))
          continue;
        for (size_t split = halves && c != Change::kStorm ? 1 : PlannedLength(c); split <= 5;
             ++split) {
          fireAt_ = k;
          change_ = c;
          split_ = split;
          applies_ = false;
          storms_ = 0;
          later_.clear();
          trace_.clear();
          unsound_ = 0;
          unsoundText_.clear();
          Restore();
          Move(move.Key, move.Row);
          // The other station ends its change.
          std::vector<Planned> rest;
          rest.swap(later_);
          Make(rest);
          Finish();
          const std::string fault = applies_ ? Fault() : "";
          waitsOnHold_ += waitedOnHold_;
          waitedOnHold_ = false;
          CloseBoth();
          if (!applies_) break;  // no split of a change that does not apply
          ++cases;
          if (!fault.empty() && ++faultCount_ <= 5) {
            faults.push_back(std::string(layout.Name) + ", " + move.Name + ", step " +
                             std::to_string(k) + " (" + trace_[k].Name + "), " + NameOf(c) +
                             ", split " + std::to_string(split) + ": " + fault + "\nrows:\n" +
                             Screen() + "steps:\n" + TraceText());
          }
          if (split >= PlannedLength(c)) break;
        }
      }
    }
    return cases;
  }
  static size_t PlannedLength(Change c) {
    switch (c) {
      case Change::kRemoveFound:
      case Change::kRemoveHigh:
      case Change::kRemoveNext:
      case Change::kRemovePrev:
      case Change::kStorm:
        return 5;  // made whole only
      case Change::kAddEqualFound:
      case Change::kAddBeforeFound:
      case Change::kAddAfterFound:
        return 3;
      default:
        return 5;
    }
  }

  static inline ListInterleaveTest *self = nullptr;
  pid_t other_ = 0;
  int orders_ = -1, answers_ = -1;
  Bytes pristineData_, pristineIndex_;
  std::set<Entry> pristine_, entries_, everHeld_;
  Entry high_;
  Entry stormFound_;
  int fireAt_ = -1;
  Change change_ = Change::kRemoveFound;
  size_t split_ = 1;
  bool applies_ = false;
  int storms_ = 0;
  int32_t lastAdded_ = 0;
  bool blocked_ = false;
  std::vector<Planned> later_, queued_;
  std::vector<Step> trace_, dryTrace_;
  bool waitedOnHold_ = false;  // the other station waited for the list's header hold
  int waitsOnHold_ = 0;
  int unsound_ = 0;
  std::string unsoundText_;
  int faultCount_ = 0;
};

const MoveCase kMoves[] = {
    {"Down inside the page", kDown, 5},  // first: only the list's start reads
    {"Down on the last row", kDown, 10},
    {"Up on row 1", kUp, 1},
    {"PgDn", kPgDn, 5},
    {"PgUp", kPgUp, 5},
    {"End", kEnd, 5},
    {"Home", kHome, 5}};

// Over three files with an equal group around the highlight, every step of
// a move x a change made whole at the step: by default eight of the changes,
// every move over the one-page file, and the list's start and PgUp over the
// files where an add splits the page or a removal merges two (about 3,000
// cases). The moves that start from row 5 share the list's start with the
// first one, whose steps are tried there only. LIST_INTERLEAVE_ALL=1 tries
// every change, also split in two halves at two steps, every move over every
// file and every move's start (about 60,000 cases, several minutes);
// LIST_INTERLEAVE_ONLY=<start of a move's name> tries those moves alone.
TEST_F(ListInterleaveTest, EveryChangeAtEveryStepOfAMoveAroundAnEqualGroup) {
  struct Files {
    Layout L;
    std::string EqualKey;
    int HighInGroup;  // which record of the equal group is highlighted (by
                      // order)
    int IndexPages;   // pages of the index as built
    bool AllMoves;    // by default; else the list's start and PgUp only
  };
  const Files files[] = {
      // A one-page index: an equal group of six in the middle.
      {MakeLayout("six equal keys", 20, 10, 5), NumberKey(20), 2, 1, true},
      // 32 entries, one full page: an add splits it, the equal group across
      // the middle.
      {MakeLayout("a full page", 24, 12, 8), NumberKey(24), 3, 1, false},
      // 33 entries, two leaves of 16: a removal merges them again.
      {MakeLayout("two leaves at their least", 25, 12, 8), NumberKey(24), 4, 3, false},
  };
  const bool all = std::getenv("LIST_INTERLEAVE_ALL") != nullptr;
  const char *only = std::getenv("LIST_INTERLEAVE_ONLY");
  std::vector<std::string> faults;
  int cases = 0;
  for (const Files &f : files) {
    Build(f.L);
    const int pageBytes = 32 * kKeyLength + 293;
    ASSERT_EQ(pristineIndex_.size(), static_cast<size_t>((f.IndexPages + 1) * pageBytes));
    // The highlighted record: one of the equal group.
    std::vector<Entry> group;
    for (const Entry &e : pristine_)
      if (e.first == f.EqualKey) group.push_back(e);
    ASSERT_GT(group.size(), static_cast<size_t>(f.HighInGroup));
    int startSteps = 0;
    for (const MoveCase &m : kMoves) {
      if (only && !std::string(m.Name).starts_with(only)) continue;
      const bool startOnly = m.Key == kDown && m.Row == 5;
      if (!all && !f.AllMoves && m.Key != kPgUp && !startOnly) continue;
      const int from = all || m.Row != 5 ? 0 : startSteps;
      const size_t before = faults.size();
      const auto t0 = std::chrono::steady_clock::now();
      const int n = Explore(f.L, group[f.HighInGroup], m, from, all, faults);
      if (startOnly) startSteps = static_cast<int>(dryTrace_.size());
      cases += n;
      std::printf("%s, %s: %d cases, %lld ms\n", f.L.Name, m.Name, n,
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - t0)
                                             .count()));
      if (faults.size() > before) std::printf("%s\n", faults[before].c_str());
      std::fflush(stdout);
    }
  }
  std::printf(
      "%d cases, %d with a fault; the other station waited for the "
      "list's header hold in %d\n",
      cases, faultCount_, waitsOnHold_);
  EXPECT_GT(cases, only ? 0 : 1000);
  EXPECT_GT(waitsOnHold_, 0);
  EXPECT_TRUE(faults.empty()) << faultCount_ << " fault(s), the first:\n" << faults.front();
}

}  // namespace
}  // namespace lists
