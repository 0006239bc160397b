// Searches of an index: duplicates, the searches at the edges, normalisation
// of keys, walks while the tree changes, and the live-record steps.
#include <cstring>

#include "index_test_util.h"
#include "text/literal.h"

namespace engine::testing {
namespace {

using namespace text::literals;

// --- Duplicates and searches -----------------------------------------------------------

TEST_F(IndexFileTest, DuplicatesAreOrderedByReference) {
  IndexFile ix;
  MakeIndex(ix, "DUP.IDX", 6, true);
  for (int32_t r : {7, 3, 5}) {
    std::string k = "KOVACS";
    AddKey(ix, r, k);
    ASSERT_TRUE(OpOk);
  }
  std::string k = "KOVACS";
  AddKey(ix, 5, k);
  EXPECT_FALSE(OpOk);
  k = "KOVACSNE";  // cut to KOVACS: the same entry again
  AddKey(ix, 3, k);
  EXPECT_FALSE(OpOk);
  EXPECT_EQ(WalkForward(ix),
            (std::vector<IndexEntry>{{"KOVACS", 3}, {"KOVACS", 5}, {"KOVACS", 7}}));
  // Deleting selects by reference.
  int32_t ref = 5;
  k = "kovacs";
  DeleteKey(ix, ref, k);
  EXPECT_TRUE(OpOk);
  EXPECT_EQ(ref, 5);
  ref = 5;
  DeleteKey(ix, ref, k);
  EXPECT_FALSE(OpOk);
  EXPECT_EQ(WalkForward(ix), (std::vector<IndexEntry>{{"KOVACS", 3}, {"KOVACS", 7}}));
  CloseIndex(ix);
}

TEST_F(IndexFileTest, FindKeyWithDuplicates) {
  IndexFile ix;
  MakeIndex(ix, "KERES.IDX", 8, true);
  for (auto [key, ref] : std::vector<std::pair<std::string, int>>{
           {"AB", 9}, {"AB", 4}, {"ABC", 1}, {"B", 2}}) {
    std::string k = key;
    AddKey(ix, ref, k);
  }
  struct Case {
    std::string Key;
    bool Found;
    int32_t Ref;
  };
  for (const Case& c : {Case{"AB", true, 4}, Case{"ab", true, 4}, Case{"A", false, 0},
                        Case{"ABC", true, 1}, Case{"B", true, 2}, Case{"C", false, 0}}) {
    SCOPED_TRACE(c.Key);
    std::string k = c.Key;
    int32_t ref = 0;
    FindKey(ix, ref, k);
    EXPECT_EQ(OpOk, c.Found);
    if (c.Found) {
      EXPECT_EQ(ref, c.Ref);
    }
  }
  // FindKeyForRecord reaches the second duplicate; a missing reference fails.
  std::string k = "AB";
  int32_t ref = 9;
  FindKeyForRecord(ix, ref, k);
  EXPECT_TRUE(OpOk);
  EXPECT_EQ(ref, 9);
  ref = 5;
  k = "AB";
  FindKeyForRecord(ix, ref, k);
  EXPECT_FALSE(OpOk);
  CloseIndex(ix);
}

TEST_F(IndexFileTest, SearchesAtTheEdges) {
  IndexFile ix;
  MakeIndex(ix, "SZEL.IDX", 4, false);
  AddRange(ix, 10, 400, 10);  // two levels
  int32_t ref = 0;
  std::string k = NumKey(999, 3);
  SearchKey(ix, ref, k);
  EXPECT_FALSE(OpOk);
  EXPECT_EQ(ix.PathDepth, 0);
  NextKey(ix, ref, k);
  EXPECT_TRUE(OpOk);
  EXPECT_EQ(k, NumKey(10, 3));

  // Between two keys: the next one, and PrevKey from there the one before.
  k = NumKey(175, 3);
  SearchKey(ix, ref, k);
  EXPECT_TRUE(OpOk);
  EXPECT_EQ(k, NumKey(180, 3));
  EXPECT_EQ(ref, 1180);
  PrevKey(ix, ref, k);
  EXPECT_EQ(k, NumKey(170, 3));

  ClearKey(ix);
  PrevKey(ix, ref, k);
  EXPECT_TRUE(OpOk);
  EXPECT_EQ(k, NumKey(400, 3));
  NextKey(ix, ref, k);
  EXPECT_FALSE(OpOk);

  k = "";
  SearchKey(ix, ref, k);
  EXPECT_EQ(k, NumKey(10, 3));
  PrevKey(ix, ref, k);
  EXPECT_FALSE(OpOk);
  CloseIndex(ix);
}

TEST_F(IndexFileTest, FindLastKey) {
  IndexFile ix;
  MakeIndex(ix, "UTOLSO.IDX", 6, false);
  for (const char* key : {"AA", "AB1", "AB2", "AC", "A\xFF", "A\xFF\xFF" "1", "`"}) {
    std::string k = key;
    AddKey(ix, 1, k);
  }
  struct Case {
    std::string Key;
    bool Found;
    std::string Want;
  };
  for (const Case& c : {Case{"AB", true, "AB2"}, Case{"ab", true, "AB2"}, Case{"", true, "`"},
                        Case{"AB3", true, "AB2"}, Case{"A", true, "A\xFF\xFF" "1"},
                        Case{"A\xFF", true, "A\xFF\xFF" "1"}, Case{"0", false, ""},
                        Case{"`", true, "`"}, Case{"\xFF", true, "`"}}) {
    SCOPED_TRACE(c.Key);
    std::string k = c.Key;
    int32_t ref = 0;
    FindLastKey(ix, ref, k);
    EXPECT_EQ(OpOk, c.Found);
    if (c.Found) {
      EXPECT_EQ(k, c.Want);
    }
  }
  CloseIndex(ix);
}

TEST_F(IndexFileTest, KeysAreUpperCasedAndCut) {
  IndexFile ix;
  MakeIndex(ix, "NEV.IDX", 5, false);
  std::string k = "kovács"_cp;
  AddKey(ix, 1, k);
  EXPECT_EQ(k, "KOVÁC"_cp);
  k = "KOVÁCS"_cp;
  int32_t ref = 0;
  FindKey(ix, ref, k);
  EXPECT_TRUE(OpOk);
  EXPECT_EQ(ref, 1);
  k = "kovácsné"_cp;  // differs only after five characters: the same key
  AddKey(ix, 2, k);
  EXPECT_FALSE(OpOk);
  k = "árvíztűrő"_cp;
  AddKey(ix, 3, k);
  EXPECT_EQ(k, "ÁRVÍZ"_cp);
  // A key longer than 246 is cut to 246 before anything else.
  k = std::string(300, 'x');
  FindKey(ix, ref, k);
  EXPECT_EQ(k, std::string(5, 'X'));
  CloseIndex(ix);
}

// A walk of one descriptor while another (as another station would) merges
// the leaf the walk stands on into its neighbour: the freed page can never
// be read as a page again, and the walk goes on from the entry it stood on.
TEST_F(IndexFileTest, WalkGoesOnAfterItsPageWasFreedUnderIt) {
  struct Case {
    const char* Name;
    std::vector<int> Deleted;  // by the other descriptor
    bool Forward;
    int Want;
  };
  for (const Case& c : {Case{"next", {1}, true, 21}, Case{"back", {1}, false, 19},
                        Case{"next after own entry went", {1, 20}, true, 21},
                        Case{"back after own entry went", {1, 20}, false, 19}}) {
    SCOPED_TRACE(c.Name);
    IndexFile writer;
    MakeIndex(writer, "SETA.IDX", 4, false);
    AddRange(writer, 1, 100);  // leaves 1..16, 18..33, 35..50, ...
    IndexFile walker;
    OpenIndex(walker, "SETA.IDX", 4, false);
    int32_t ref = 0;
    std::string k = NumKey(20, 3);
    SearchKey(walker, ref, k);
    ASSERT_EQ(walker.SearchPath[walker.PathDepth - 1].Page, 2);
    for (int n : c.Deleted) Delete(writer, n);
    ASSERT_TRUE(TreeSound(writer));
    ASSERT_GT(Slot("SETA.IDX", IndexRecLen(4), 2)[0], 32);  // page 2 is free now
    if (c.Forward) {
      NextKey(walker, ref, k);
    } else {
      PrevKey(walker, ref, k);
    }
    EXPECT_TRUE(OpOk);
    EXPECT_EQ(k, NumKey(c.Want, 3));
    EXPECT_EQ(ref, c.Want + 1000);
    CloseIndex(walker);
    CloseIndex(writer);
  }
}

// A walk that deletes or adds keys as it goes (through the same descriptor,
// or another one of this program, in shared and in exclusive use) meets
// every key that was there before it exactly once, and never one it added
// behind itself.
TEST_F(IndexFileTest, WalkThatChangesTheIndexAsItGoesMeetsEveryKeyOnce) {
  struct Case {
    const char* Name;
    int32_t Mode;
    bool SameDescriptor;
    bool Forward;
    bool Deleting;  // else it adds a key just behind the one it stands on
  };
  for (const Case& c : {Case{"delete, forward", ModeShared, true, true, true},
                        Case{"delete, backward", ModeShared, true, false, true},
                        Case{"delete through another descriptor", ModeShared, false, true, true},
                        Case{"delete in exclusive use", ModeExclusive, true, true, true},
                        Case{"add behind, forward", ModeShared, true, true, false},
                        Case{"add behind, backward", ModeExclusive, true, false, false}}) {
    SCOPED_TRACE(c.Name);
    IndexFile ix;
    MakeIndex(ix, "JAR.IDX", 6, false);
    AddRange(ix, 10, 4000, 10, 4);  // 399 keys, three levels
    CloseIndex(ix);
    SetOpenMode(c.Mode, 0);
    OpenIndex(ix, "JAR.IDX", 6, false);
    RestoreOpenMode();
    IndexFile other;
    if (!c.SameDescriptor) OpenIndex(other, "JAR.IDX", 6, false);
    IndexFile& changer = c.SameDescriptor ? ix : other;
    std::vector<std::string> met;
    int32_t ref = 0;
    std::string k;
    for (;;) {
      if (c.Forward) {
        NextKey(ix, ref, k);
      } else {
        PrevKey(ix, ref, k);
      }
      if (!OpOk) break;
      met.push_back(k);
      const int n = std::stoi(k.substr(1));
      if (c.Deleting) {
        Delete(changer, n, 4);
      } else if (n % 10 == 0) {
        AddNumbers(changer, {c.Forward ? n - 5 : n + 5}, 4);
      }
    }
    std::vector<std::string> want;
    for (int n = 10; n <= 4000; n += 10) want.push_back(NumKey(n, 4));
    if (!c.Forward) std::reverse(want.begin(), want.end());
    EXPECT_EQ(met, want);
    if (!c.SameDescriptor) CloseIndex(other);
    CloseIndex(ix);  // exclusive use writes its header here
    OpenIndex(ix, "JAR.IDX", 6, false);
    EXPECT_TRUE(TreeSound(ix));
    CloseIndex(ix);
  }
}

// Steps of several entries give what as many NextKey calls give, from the
// start, from a found key and from a key that is not there, and leave the
// walk where those calls leave it: on the last entry given, also at the end
// of the index.
TEST_F(IndexFileTest, StepsOfSeveralEntriesGiveWhatNextKeyGives) {
  IndexFile ix;
  MakeIndex(ix, "LEPES.IDX", 6, false);
  AddRange(ix, 10, 4000, 10, 4);  // 400 keys, three levels
  struct Case {
    const char* Name;
    std::string From;  // FindKey / SearchKey first; empty: ClearKey
    int Max;
  };
  for (const Case& c : {Case{"from the start, 1", "", 1}, Case{"from the start, 7", "", 7},
                        Case{"from the start, 33", "", 33}, Case{"from a key, 32", "K1000", 32},
                        Case{"from between keys, 5", "K0995", 5},
                        Case{"near the end, 32", "K3900", 32}, Case{"the last key", "K4000", 8}}) {
    SCOPED_TRACE(c.Name);
    auto place = [&] {
      ClearKey(ix);
      if (c.From.empty()) return;
      std::string k = c.From;
      int32_t ref = 0;
      SearchKey(ix, ref, k);
      ASSERT_TRUE(OpOk);
    };
    place();
    std::vector<IndexEntry> want;
    int32_t ref = 0;
    std::string k;
    for (NextKey(ix, ref, k); OpOk; NextKey(ix, ref, k)) want.push_back({k, ref});
    place();
    std::vector<IndexEntry> got, step;
    int n = 0;
    while ((n = NextKeys(ix, c.Max, step)) > 0) {
      EXPECT_TRUE(OpOk);
      ASSERT_LE(n, c.Max);
      got.insert(got.end(), step.begin(), step.end());
      if (n < c.Max) {
        // The end: the walk stands on the last entry, so the next step
        // finds nothing, as NextKey there does.
        EXPECT_EQ(step.size(), static_cast<size_t>(n));
        NextKey(ix, ref, k);
        EXPECT_FALSE(OpOk);
        break;
      }
      // The walk goes on with NextKey from the last entry given.
      NextKey(ix, ref, k);
      if (!OpOk) break;
      got.push_back({k, ref});
    }
    EXPECT_EQ(got, want);
  }
  CloseIndex(ix);
}

// A walk by steps of several entries while another descriptor deletes and
// adds keys between the steps meets every key that was there before it
// exactly once, and the records of the entries are those of their
// references.
TEST_F(IndexFileTest, StepsOfSeveralEntriesWhileAnotherStationChangesTheTree) {
  for (const bool deleting : {true, false}) {
    SCOPED_TRACE(deleting ? "deleting" : "adding behind");
    DataFile data;
    MakeDataFile(data, "LEPES.DAT", 32);
    IndexFile ix;
    MakeIndex(ix, "LEPES.IDX", 6, false);
    for (int n = 10; n <= 4000; n += 10) {
      int32_t r = 0;
      Bytes rec = Record(32, static_cast<uint8_t>(n % 200 + 1));
      std::memcpy(rec.data() + 8, NumKey(n, 4).data(), 5);
      AddRecord(data, r, rec.data());
      std::string k = NumKey(n, 4);
      AddKey(ix, r, k);
    }
    IndexFile other;
    OpenIndex(other, "LEPES.IDX", 6, false);
    std::vector<std::string> met, gone;  // gone: deleted before the walk reached them
    std::vector<IndexEntry> step;
    std::vector<uint8_t> records;
    ClearKey(ix);
    while (NextRecords(ix, data, 9, step, records) > 0) {
      for (size_t i = 0; i < step.size(); ++i) {
        met.push_back(step[i].Key);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(records.data()) + i * 32 + 8, 5),
                  step[i].Key);
      }
      const int last = std::stoi(step.back().Key.substr(1));
      if (deleting) {
        // The entry the walk stands on and the one after it go.
        for (const int n : {last, last + 10}) {
          std::string k = NumKey(n, 4);
          int32_t ref = 0;
          DeleteKey(other, ref, k);
          if (OpOk && n != last) gone.push_back(NumKey(n, 4));
        }
      } else {
        std::string k = NumKey(last - 5, 4);  // behind the walk
        AddKey(other, 1, k);
        ASSERT_TRUE(OpOk);
      }
    }
    std::vector<std::string> want;
    for (int n = 10; n <= 4000; n += 10) {
      if (std::find(gone.begin(), gone.end(), NumKey(n, 4)) != gone.end()) continue;
      want.push_back(NumKey(n, 4));
    }
    EXPECT_EQ(met, want);
    EXPECT_EQ(gone.empty(), !deleting);
    CloseIndex(other);
    CloseIndex(ix);
    CloseDataFile(data);
  }
}

// A search that finds nothing leaves the path before where the key would
// stand; a key added there afterwards (by this descriptor or another one)
// is the next step of the walk, and the step before is the entry below.
TEST_F(IndexFileTest, WalkAfterAFailedFindGoesOnFromWhereTheKeyWouldStand) {
  struct Case {
    const char* Name;
    int32_t Mode;
    bool SameDescriptor;
    bool Forward;
    int Want;
  };
  for (const Case& c : {Case{"next, shared", ModeShared, true, true, 1012},
                        Case{"next, another descriptor", ModeShared, false, true, 1012},
                        Case{"next, exclusive", ModeExclusive, true, true, 1012},
                        Case{"back, shared", ModeShared, true, false, 1000},
                        Case{"back, another descriptor", ModeShared, false, false, 1000}}) {
    SCOPED_TRACE(c.Name);
    IndexFile ix;
    MakeIndex(ix, "HIANY.IDX", 6, false);
    AddRange(ix, 0, 2000, 10, 4);
    CloseIndex(ix);
    SetOpenMode(c.Mode, 0);
    OpenIndex(ix, "HIANY.IDX", 6, false);
    RestoreOpenMode();
    IndexFile other;
    if (!c.SameDescriptor) OpenIndex(other, "HIANY.IDX", 6, false);
    int32_t ref = 0;
    std::string k = NumKey(1015, 4);
    FindKey(ix, ref, k);
    EXPECT_FALSE(OpOk);
    AddNumbers(c.SameDescriptor ? ix : other, {1012}, 4);
    k.clear();
    if (c.Forward) {
      NextKey(ix, ref, k);
    } else {
      PrevKey(ix, ref, k);
    }
    EXPECT_TRUE(OpOk);
    EXPECT_EQ(k, NumKey(c.Want, 4));
    if (!c.SameDescriptor) CloseIndex(other);
    CloseIndex(ix);
  }
}

// --- Live records -----------------------------------------------------------------

TEST_F(IndexFileTest, LiveRecordStepsSkipDeletedRecords) {
  DataFile d;
  MakeDataFile(d, "ELO.DAT", 20);
  IndexFile ix;
  MakeIndex(ix, "ELO.IDX", 4, false);
  for (int n = 1; n <= 6; ++n) {
    int32_t r = 0;
    const Bytes rec = Record(20, static_cast<uint8_t>(n));
    AddRecord(d, r, rec.data());
    std::string k = NumKey(n, 3);
    AddKey(ix, r, k);
  }
  DeleteRecord(d, 2);
  DeleteRecord(d, 3);
  DeleteRecord(d, 6);
  Bytes buf(20);
  std::string k = NumKey(2, 3);
  int32_t ref = 0;
  FindLiveRecord(ix, k, d, ref, buf.data());
  EXPECT_FALSE(OpOk);
  SetLocking(false);
  SearchLiveRecord(ix, k, d, ref, buf.data());
  EXPECT_TRUE(OpOk);
  EXPECT_EQ(ref, 4);
  EXPECT_EQ(buf, Record(20, 4));
  NextLiveRecord(ix, k, d, ref, buf.data());
  EXPECT_EQ(ref, 5);
  NextLiveRecord(ix, k, d, ref, buf.data());
  EXPECT_FALSE(OpOk);
  ClearKey(ix);
  PrevLiveRecord(ix, k, d, ref, buf.data());
  EXPECT_EQ(ref, 5);
  PrevLiveRecord(ix, k, d, ref, buf.data());
  EXPECT_EQ(ref, 4);
  PrevLiveRecord(ix, k, d, ref, buf.data());
  EXPECT_EQ(ref, 1);
  SetLocking(true);
  // With locking on the record found stays locked for the caller.
  k = NumKey(4, 3);
  FindLiveRecord(ix, k, d, ref, buf.data());
  EXPECT_TRUE(OpOk);
  EXPECT_TRUE(HoldsLock(d, 4));
  // The search itself took no lock and put the switches back.
  EXPECT_TRUE(LockingEnabled);
  EXPECT_EQ(LockSuspendDepth, 0);
  EXPECT_FALSE(HoldsLock(ix, 0));
  // The check with the data file names the three deleted records.
  EXPECT_EQ(CheckIndex(ix, &d).Faults.size(), 3u);
  CloseIndex(ix);
  CloseDataFile(d);
}

TEST_F(IndexFileTest, SearchesKeepASuspendedLockingSuspended) {
  IndexFile ix;
  MakeIndex(ix, "FELF.IDX", 4, false);
  AddRange(ix, 1, 5);
  SuspendLocking();
  SuspendLocking();
  int32_t ref = 0;
  std::string k = NumKey(3, 3);
  FindKey(ix, ref, k);
  EXPECT_TRUE(OpOk);
  EXPECT_FALSE(LockingEnabled);
  EXPECT_EQ(LockSuspendDepth, 2);
  ResumeLocking();
  ResumeLocking();
  CloseIndex(ix);
}

}  // namespace
}  // namespace engine::testing
