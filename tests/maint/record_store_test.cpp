// Adding, correcting and removing records: the data file, both indexes and
// the search file stay in step after every change, the host hears each
// change, and the current record moves where the list expects it.
#include <gtest/gtest.h>

#include <map>

#include "engine/locking.h"
#include "maint/screen_fixture.h"

namespace maint::testing {
namespace {

TEST_F(ScreenTest, AddCorrectWithKeyChangeAndRemoveKeepTheFilesInStep) {
  Work a = Customer("A1", "Kovács Anna", "Pécs");
  const int32_t na = StoreNewRecord(a, false);
  ASSERT_GT(na, 0);
  EXPECT_EQ(c->RecordNo, na);
  EXPECT_EQ(c->LastKey, engine::NormaliseKey(KeyValue(*c, 1, a)));
  Work b = Customer("B2", "Szabó Béla", "Eger");
  const int32_t nb = StoreNewRecord(b, true);
  ExpectConsistent();

  // Correct B2: both keys change.
  c->RecordNo = nb;
  engine::ReadRecordForUpdate(c->Data, nb, c->Record.data());
  const Work old = b;
  Work changed = b;
  Set(changed, "KOD", "C3");
  Set(changed, "NEV", "Szabó Bálint");
  EXPECT_TRUE(UpdateRecord(old, changed, false));
  EXPECT_FALSE(engine::HoldsLock(c->Data, nb));
  EXPECT_EQ(c->LastKey, engine::NormaliseKey(KeyValue(*c, 1, changed)));
  ExpectConsistent();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"A1", "C3"}));

  // Remove A1: C3 becomes current.
  c->RecordNo = na;
  EXPECT_TRUE(RemoveRecord(a, false));
  ExpectConsistent();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"C3"}));
  EXPECT_EQ(c->RecordNo, nb);
  EXPECT_EQ(Get(a, "KOD"), "C3");  // the work record holds the new current one

  EXPECT_EQ(Heard, (std::vector<HeardEvent>{{1, 'A', na}, {1, 'A', nb}, {0, 'M', nb},
                                            {0, 'D', na}}));
}

// A station that has just added a record does not keep it locked: another
// station may correct or delete it at once.
TEST_F(ScreenTest, AnAddedRecordIsFreeForAnotherStationAtOnce) {
  engine::DataFile other;
  engine::OpenDataFile(other, c->Data.Name, c->RecLen);
  ASSERT_TRUE(engine::OpOk);
  const struct {
    const char* Name;
    int32_t (*Store)(std::span<uint8_t>, bool);
  } ways[] = {{"StoreNewRecord", StoreNewRecord}, {"StoreNewRecordQuiet", StoreNewRecordQuiet}};
  int code = 1;
  for (const auto& way : ways) {
    for (const bool flush : {false, true}) {
      SCOPED_TRACE(std::string(way.Name) + (flush ? " flushed" : ""));
      Work w = Customer("A" + std::to_string(code++), "Anna");
      const int32_t n = way.Store(w, flush);
      ASSERT_GT(n, 0);
      EXPECT_FALSE(engine::HoldsLock(c->Data, n));
      EXPECT_FALSE(engine::RecordLockedByOther(other, n));
    }
  }
  engine::CloseDataFile(other);
}

TEST_F(ScreenTest, QuietFormsChangeTheSameFilesAndTellNobody) {
  const int32_t n1 = Add("A1", "Anna");
  const int32_t n2 = Add("B2", "Béla");
  Work w = Customer("B2", "Béla");
  Work changed = Customer("B9", "Béla Bácsi");
  c->RecordNo = n2;
  engine::ReadRecordForUpdate(c->Data, n2, c->Record.data());
  EXPECT_TRUE(UpdateRecordQuiet(w, changed, false));
  ExpectConsistent();
  c->RecordNo = n1;
  Work a = Customer("A1", "Anna");
  EXPECT_TRUE(RemoveRecordQuiet(a, false));
  ExpectConsistent();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"B9"}));
  EXPECT_TRUE(Heard.empty());
  // A record that is gone already simply ends the quiet removal.
  c->RecordNo = n1;
  EXPECT_FALSE(RemoveRecordQuiet(a, false));
  EXPECT_TRUE(Shown.empty());
  // A freed slot is taken again by the next addition, in both files.
  EXPECT_EQ(Add("C3", "Cili"), n1);
  ExpectConsistent();
}

// Another station added the key between the form's check and the store:
// nothing of the correction is stored and the old keys are back.
TEST_F(ScreenTest, ACorrectionToAKeyTakenMeanwhileIsRefusedWhole) {
  const int32_t n1 = Add("A1", "Anna");
  Add("B2", "Béla");
  Work old = Customer("A1", "Anna");
  Work changed = Customer("B2", "Anna Néni");
  c->RecordNo = n1;
  engine::ReadRecordForUpdate(c->Data, n1, c->Record.data());
  EXPECT_FALSE(UpdateRecord(old, changed, false));
  EXPECT_TRUE(Told("Ismétlödö kulcs!"));
  EXPECT_FALSE(engine::HoldsLock(c->Data, n1));
  ExpectConsistent();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"A1", "B2"}));
  EXPECT_TRUE(Heard.empty());
}

// An index too full for one more key says so itself: the add and the
// correction it refuses are taken back whole, without a second message
// that blames a duplicate key.
TEST_F(ScreenTest, AFullIndexIsTheOnlyReasonGivenForARefusedChange) {
  const int32_t n1 = Add("A1", "Anna");
  ASSERT_GT(n1, 0);
  // The name index (duplicates allowed) is replaced by five full levels: a
  // name below "B01" needs a sixth.
  engine::IndexFile& names = c->Indexes[1];
  const std::string file = engine::NameWithoutFolder(names.Name);
  const std::string name = names.Name;
  const int keyLength = names.KeyLength;
  engine::CloseIndex(names);
  WriteHost(file, engine::testing::FiveFullLevelsIndex(keyLength));
  engine::OpenIndex(names, name, keyLength, true);
  ASSERT_TRUE(engine::OpOk);

  AnswerBoxes();
  Work added = Customer("B2", "Aladár");
  EXPECT_EQ(StoreNewRecord(added, false), 0);
  EXPECT_TRUE(Told("Az index megtelt"));
  EXPECT_FALSE(Told("Ismétlödö kulcs!"));
  EXPECT_EQ(Codes(), (std::vector<std::string>{"A1"}));

  AnswerBoxes();
  c->RecordNo = n1;
  engine::ReadRecordForUpdate(c->Data, n1, c->Record.data());
  const Work old = Customer("A1", "Anna");
  Work changed = Customer("A1", "Aladár");
  EXPECT_FALSE(UpdateRecord(old, changed, false));
  EXPECT_TRUE(Told("Az index megtelt"));
  EXPECT_FALSE(Told("Ismétlödö kulcs!"));
  EXPECT_FALSE(engine::HoldsLock(c->Data, n1));
  const auto live = LiveRecords();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(Get(live[0].second, "NEV"), "Anna");
}

// Another station stored the same code after this station's form checked it:
// the add is taken back whole, so no record is left without its key.
TEST_F(ScreenTest, AnAddWhoseCodeAnotherStationTookMeanwhileLeavesNothing) {
  Add("A1", "Anna");
  MaintContext* other = Open("screen/VEVO VEVO VEVONEV");
  CurrentContext = other;
  Work theirs = Customer("C3", "Cecília");
  ASSERT_GT(StoreNewRecordQuiet(theirs, false), 0);
  CurrentContext = c;
  Work mine = Customer("C3", "Csaba");
  EXPECT_EQ(StoreNewRecordQuiet(mine, false), 0);
  EXPECT_FALSE(engine::OpOk);
  ExpectConsistent();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"A1", "C3"}));
  // The screen's form of the add says why.
  Work again = Customer("C3", "Csilla");
  EXPECT_EQ(StoreNewRecord(again, false), 0);
  EXPECT_TRUE(Told("Ismétlödö kulcs!"));
  ExpectConsistent();
}

// The list showed the record before another station renamed it: the keys
// taken out are those on disk, so no entry is left pointing at a free slot.
TEST_F(ScreenTest, RemovingARecordCorrectedElsewhereTakesOutItsKeysAsOnDisk) {
  const int32_t n1 = Add("A1", "Anna");
  Add("B2", "Béla");
  Work shown = Customer("A1", "Anna");
  Work renamed = Customer("A1", "Annamária");
  c->RecordNo = n1;
  engine::ReadRecordForUpdate(c->Data, n1, c->Record.data());
  ASSERT_TRUE(UpdateRecordQuiet(shown, renamed, false));
  c->RecordNo = n1;
  EXPECT_TRUE(RemoveRecord(shown, false));
  ExpectConsistent();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"B2"}));
}

TEST_F(ScreenTest, ARecordWhoseKeyIsGoneIsNotRemoved) {
  const int32_t n1 = Add("A1", "Anna");
  Work w = Customer("Z9", "Anna");
  c->RecordNo = n1;
  EXPECT_FALSE(RemoveRecord(w, false));
  EXPECT_TRUE(Told("A törlés nem sikerült!"));
  EXPECT_EQ(Codes(), (std::vector<std::string>{"A1"}));
  EXPECT_TRUE(Heard.empty());
}

// Where the current record goes after a removal, in code order.
struct AfterRemoval {
  const char* Name;
  const char* RangeFrom;
  const char* RangeTo;
  const char* Removed;
  const char* Current;  // "" : none left
};

class RemovalPositionTest : public ScreenTest,
                            public ::testing::WithParamInterface<AfterRemoval> {};

TEST_P(RemovalPositionTest, TheNextRecordInTheRangeOrTheOneBefore) {
  const AfterRemoval& t = GetParam();
  c->ListWindow = {1, 3, 60, 18};
  c->RangeFrom = t.RangeFrom;
  c->RangeTo = t.RangeTo;
  std::map<std::string, int32_t> numbers;
  for (const char* code : {"A1", "A2", "B1", "B2", "C1"}) numbers[code] = Add(code, "Név");
  Work w = Customer(t.Removed, "Név");
  c->RecordNo = numbers[t.Removed];
  ASSERT_TRUE(RemoveRecord(w, false));
  ExpectConsistent();
  if (*t.Current == 0) return;
  EXPECT_EQ(c->RecordNo, numbers[t.Current]);
  EXPECT_EQ(Get(w, "KOD"), t.Current);
  int32_t ref = 0;
  std::string key;
  engine::NextKey(c->Indexes[0], ref, key);
  // The index stands on the new current record: the next entry (if any)
  // follows it.
  if (engine::OpOk) {
    EXPECT_GT(key, engine::NormaliseKey(t.Current));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalPositionTest,
    ::testing::Values(AfterRemoval{"Middle", "", "", "B1", "B2"},
                      AfterRemoval{"LastOfFile", "", "", "C1", "B2"},
                      AfterRemoval{"LastOfRange", "B", "B", "B2", "B1"},
                      AfterRemoval{"LastOfRangeBefore", "A", "A", "A2", "A1"},
                      AfterRemoval{"FirstOfFile", "", "", "A1", "A2"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ScreenTest, ReadCurrentLoadsLiveRecordsOnly) {
  const int32_t n1 = Add("A1", "Anna", "Pécs");
  Work w = Empty();
  int32_t n = n1;
  EXPECT_TRUE(ReadCurrent(n, w));
  EXPECT_EQ(Get(w, "VAROS"), platform::Utf8ToCp852("Pécs"));
  Work a = Customer("A1", "Anna");
  c->RecordNo = n1;
  ASSERT_TRUE(RemoveRecordQuiet(a, false));
  Work other = Customer("X", "Y");
  EXPECT_FALSE(ReadCurrent(n, other));
  EXPECT_EQ(Get(other, "KOD"), "X");
  int32_t beyond = 99;
  EXPECT_FALSE(ReadCurrent(beyond, other));
}

}  // namespace
}  // namespace maint::testing
