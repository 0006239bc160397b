// The isam commands for index files: load, keys and check, run in process
// on the test's folder.
#include "index_commands.h"

#include <stdio.h>

#include <filesystem>

#include "engine/index_test_util.h"
#include "engine/journal.h"

namespace engine::testing {
namespace {

class IndexCommandsTest : public EngineTest {
 protected:
  struct Result {
    int Code;
    std::string Out;
    std::string Err;
  };
  Result Run(std::vector<std::string> args, const std::string& input = "") {
    std::string in = input;
    FILE* inFile = fmemopen(in.empty() ? nullptr : in.data(), in.empty() ? 1 : in.size(), "r");
    char* outBuf = nullptr;
    char* errBuf = nullptr;
    size_t outLen = 0, errLen = 0;
    FILE* out = open_memstream(&outBuf, &outLen);
    FILE* err = open_memstream(&errBuf, &errLen);
    const int code = isam_index::Run(args, {inFile, out, err});
    fclose(inFile);
    fclose(out);
    fclose(err);
    Result r{code, std::string(outBuf, outLen), std::string(errBuf, errLen)};
    free(outBuf);
    free(errBuf);
    return r;
  }
};

TEST_F(IndexCommandsTest, LoadKeysAndCheck) {
  const std::string dat = Host("NEV.DAT"), idx = Host("NEV.IDX");
  // Keys from position 1, 6 characters; the third line's key repeats the
  // first one's and is refused, its record deleted again.
  Result r = Run({"load", dat, "30", idx, "6", "1", "6"},
                 "kovács béla\nnagy éva\nKOVÁCS Anna\r\nálmos\n");
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "3 records added, 1 keys refused\n");
  r = Run({"keys", idx, "6"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "1\tKOVÁCS\n2\tNAGY É\n3\tÁLMOS \n");
  EXPECT_EQ(Slot("NEV.DAT", 30, 3).size(), 30u);  // the refused record's slot was reused
  r = Run({"check", idx, "6", "--data", dat, "30"});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Out, "ok: 3 keys, 1 levels, 1 pages, 0 free pages\n");

  // A second load adds to the same files; with duplicates allowed the
  // repeated key is taken.
  const std::string dup = Host("DUP.IDX");
  r = Run({"load", Host("D.DAT"), "20", dup, "3", "--dup", "2", "3"},
          "xabc1\nyabc2\nzabd3\n");
  EXPECT_EQ(r.Out, "3 records added, 0 keys refused\n");
  r = Run({"keys", dup, "3", "--dup"});
  EXPECT_EQ(r.Out, "1\tABC\n2\tABC\n3\tABD\n");
}

// A station stopped after the data write of an add: check names the pending
// change instead of the index fault it leaves, recover finishes the add,
// and check then passes.
TEST_F(IndexCommandsTest, CheckReportsAPendingJournalAndRecoverAppliesIt) {
  const std::string dat = Host("J.DAT"), idx = Host("J.IDX");
  ASSERT_EQ(Run({"load", dat, "20", idx, "4", "1", "4"}, "AAAA\nBBBB\n").Code, 0);
  {
    DataFile d;
    OpenDataFile(d, "T:\\DATA\\J.DAT", 20);
    ASSERT_TRUE(AttachJournal(d));
    Bytes rec(20, ' ');
    std::memcpy(rec.data(), "CCCC", 4);
    ChangeEntry e;
    e.Kind = 'A';
    e.Station = "pc3 pid 4711";
    e.DataName = "J.DAT";
    e.RecLen = 20;
    e.After = rec;
    JournalKey k;
    k.IndexName = "J.IDX";
    k.KeyLength = 4;
    k.HasAfter = true;
    k.After = "CCCC";
    e.Keys.push_back(k);
    int32_t n = 0;
    AddRecordNoting(d, n, rec.data(), [&](int32_t chosen) {
      e.Record = chosen;
      BeginRecordChange(d, e);
    });
    CloseDataFile(d);
    // The station stops here: its slot stays claimed, its block pending.
    const Bytes journal = ReadHost("JOURNAL.JNL");
    ResetJournal();
    WriteHost("JOURNAL.JNL", journal);
  }
  Result r = Run({"check", idx, "4", "--data", dat, "20"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Out.find("pending change journal: station pc3 pid 4711 stopped during an add of "
                       "record 3 of T:\\DATA\\J.DAT"),
            std::string::npos)
      << r.Out;
  EXPECT_EQ(r.Out.find("has no key"), std::string::npos) << r.Out;
  r = Run({"recover", root_ + "/DATA"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "1 pending change of stopped stations applied\n");
  r = Run({"check", idx, "4", "--data", dat, "20"});
  EXPECT_EQ(r.Code, 0) << r.Out;
  EXPECT_EQ(Run({"keys", idx, "4"}).Out, "1\tAAAA\n2\tBBBB\n3\tCCCC\n");
  // Nothing is left to apply.
  r = Run({"recover", root_ + "/DATA"});
  EXPECT_EQ(r.Out, "0 pending changes of stopped stations applied\n");
}

TEST_F(IndexCommandsTest, CheckReportsFaults) {
  const std::string dat = Host("H.DAT"), idx = Host("H.IDX");
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += NumKey(i, 3) + "\n";
  ASSERT_EQ(Run({"load", dat, "20", idx, "4", "1", "4"}, lines).Code, 0);
  // A deleted record still named by a key.
  DataFile d;
  OpenDataFile(d, "T:\\DATA\\H.DAT", 20);
  ASSERT_TRUE(OpOk);
  DeleteRecord(d, 5);
  CloseDataFile(d);
  Result r = Run({"check", idx, "4", "--data", dat, "20"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Out, "reference 5 of a key names a deleted record\n");
  // The tree alone is still sound.
  EXPECT_EQ(Run({"check", idx, "4"}).Code, 0);
  // Page 1's item count made 3: too few items, and the keys of the lost
  // items no longer separate the pages.
  Bytes file = ReadHost("H.IDX");
  file[static_cast<size_t>(IndexRecLen(4))] = 3;
  WriteHost("H.IDX", file);
  r = Run({"check", idx, "4"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Out.find("page 1: holds only 3 items"), std::string::npos) << r.Out;
  // A size that is no whole number of pages.
  file.push_back(0);
  WriteHost("H.IDX", file);
  r = Run({"check", idx, "4"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Out.find("not a whole number of slots"), std::string::npos);
}

// The tree itself stays sound in each case; only the check against the data
// file sees that index and records no longer agree.
TEST_F(IndexCommandsTest, CheckWithDataFindsLiveRecordsTheIndexLacks) {
  struct Case {
    const char* What;
    void (*Damage)(IndexFile& ix, DataFile& d);
    std::string Out;
  };
  const Case cases[] = {
      {"one live record's key removed",
       [](IndexFile& ix, DataFile&) {
         std::string k = NumKey(7, 3);
         int32_t r = 8;
         DeleteKey(ix, r, k);
       },
       "live record 8 has no key\n"},
      {"a record added without its key",
       [](IndexFile&, DataFile& d) {
         int32_t r = 0;
         const std::string rec = NumKey(99, 3) + std::string(16, ' ');
         AddRecord(d, r, rec.data());
       },
       "live record 41 has no key\n"},
      {"a second key for one record",
       [](IndexFile& ix, DataFile&) {
         std::string k = NumKey(500, 3);
         AddKey(ix, 3, k);
       },
       "record 3 has 2 keys\n"},
      {"every key removed: twenty named, the rest counted",
       [](IndexFile& ix, DataFile&) {
         for (int i = 0; i < 40; ++i) {
           std::string k = NumKey(i, 3);
           int32_t r = i + 1;
           DeleteKey(ix, r, k);
         }
       },
       ""},
  };
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += NumKey(i, 3) + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string dat = Host("M.DAT"), idx = Host("M.IDX");
    std::remove(dat.c_str());
    std::remove(idx.c_str());
    ASSERT_EQ(Run({"load", dat, "20", idx, "4", "1", "4"}, lines).Code, 0);
    ASSERT_EQ(Run({"check", idx, "4", "--data", dat, "20"}).Code, 0);
    DataFile d;
    OpenDataFile(d, "T:\\DATA\\M.DAT", 20);
    ASSERT_TRUE(OpOk);
    IndexFile ix;
    OpenIndex(ix, "T:\\DATA\\M.IDX", 4, false);
    ASSERT_TRUE(OpOk);
    c.Damage(ix, d);
    ASSERT_TRUE(OpOk);
    CloseIndex(ix);
    CloseDataFile(d);
    EXPECT_EQ(Run({"check", idx, "4"}).Code, 0);
    const Result r = Run({"check", idx, "4", "--data", dat, "20"});
    EXPECT_EQ(r.Code, 1);
    if (!c.Out.empty()) {
      EXPECT_EQ(r.Out, c.Out);
    } else {
      std::string want;
      for (int n = 1; n <= 20; ++n) want += "live record " + std::to_string(n) + " has no key\n";
      EXPECT_EQ(r.Out, want + "and 20 more live records have no key\n");
    }
  }
}

// A record that another open file (another station) holds locked is not
// damage: its mark is read beside the lock, and the file checks sound.
TEST_F(IndexCommandsTest, CheckWithDataWhileAnotherStationHoldsARecord) {
  const std::string dat = Host("L.DAT"), idx = Host("L.IDX");
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += NumKey(i, 3) + "\n";
  ASSERT_EQ(Run({"load", dat, "20", idx, "4", "1", "4"}, lines).Code, 0);
  const Result before = Run({"check", idx, "4", "--data", dat, "20"});
  ASSERT_EQ(before.Code, 0) << before.Out;
  SetLocking(true);
  DataFile other;
  OpenDataFile(other, "T:\\DATA\\L.DAT", 20);
  ASSERT_TRUE(OpOk);
  LockRecord(other, 30);
  ASSERT_TRUE(OpOk);
  const Result r = Run({"check", idx, "4", "--data", dat, "20"});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Out, before.Out);
  UnlockRecord(other, 30);
  CloseDataFile(other);
}

// An index cut at a page boundary: keys reports the damage as check does
// and leaves no error log behind (a read-only command writes nothing).
TEST_F(IndexCommandsTest, KeysOnAnIndexCutShortReportsTheDamage) {
  const std::string dat = Host("C.DAT"), idx = Host("C.IDX");
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += NumKey(i, 3) + "\n";
  ASSERT_EQ(Run({"load", dat, "20", idx, "4", "1", "4"}, lines).Code, 0);
  Bytes file = ReadHost("C.IDX");
  const size_t page = static_cast<size_t>(IndexRecLen(4));
  ASSERT_GT(file.size(), 4 * page);
  file.resize(file.size() - 2 * page);
  WriteHost("C.IDX", file);
  const Result r = Run({"keys", idx, "4"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("isam: " + idx + ": "), std::string::npos) << r.Err;
  // The same faults as check gives, each named with the file.
  const Result checked = Run({"check", idx, "4"});
  EXPECT_EQ(checked.Code, 1);
  ASSERT_FALSE(checked.Out.empty());
  std::string want;
  for (size_t at = 0; at < checked.Out.size();) {
    const size_t end = checked.Out.find('\n', at);
    want += "isam: " + idx + ": " + checked.Out.substr(at, end - at) + "\n";
    at = end + 1;
  }
  EXPECT_EQ(r.Err, want);
  EXPECT_FALSE(std::filesystem::exists(Host("DAVADAR.ERR")));
  EXPECT_FALSE(std::filesystem::exists("DAVADAR.ERR"));
}

// What is not a sound index of the given kind gets one line that names the
// file and says what is wrong, never a fault per entry.
TEST_F(IndexCommandsTest, OneLineForTheWrongFileOrTheWrongKind) {
  const std::string dup = Host("DUP.IDX");
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += NumKey(i % 7, 3) + "\n";
  ASSERT_EQ(Run({"load", Host("DUP.DAT"), "20", dup, "4", "--dup", "1", "4"}, lines).Code, 0);
  ASSERT_EQ(Run({"check", dup, "4", "--dup"}).Code, 0);
  std::filesystem::create_directory(Host("FOLDER.IDX"));
  WriteHost("EMPTY.IDX", {});
  struct Case {
    std::vector<std::string> Args;
    std::string Out, Err;
  };
  const std::string missing = Host("NINCS.IDX"), folder = Host("FOLDER.IDX"),
                    empty = Host("EMPTY.IDX");
  const Case cases[] = {
      {{"check", dup, "4"}, dup + ": the index holds duplicate keys: give --dup\n", ""},
      {{"check", dup, "4", "--data", Host("DUP.DAT"), "20"},
       dup + ": the index holds duplicate keys: give --dup\n", ""},
      {{"keys", dup, "4"}, "", "isam: " + dup + ": the index holds duplicate keys: give --dup\n"},
      {{"check", missing, "4"}, missing + ": no such file\n", ""},
      {{"check", folder, "4"}, folder + ": is a folder, not a file\n", ""},
      {{"check", empty, "4"}, empty + ": is empty (0 bytes)\n", ""},
      {{"keys", missing, "4"}, "", "isam: " + missing + ": no such file\n"},
      {{"keys", folder, "4"}, "", "isam: " + folder + ": is a folder, not a file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args[1] + (c.Args.size() > 3 ? " " + c.Args[3] : ""));
    const Result r = Run(c.Args);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, c.Err);
  }
}

TEST_F(IndexCommandsTest, UsageAndMissingFiles) {
  EXPECT_EQ(Run({"keys", Host("NINCS.IDX"), "4"}).Code, 1);
  EXPECT_EQ(Run({"keys", Host("NINCS.IDX"), "0"}).Code, 1);
  EXPECT_EQ(Run({"check", Host("NINCS.IDX")}).Code, 1);
  EXPECT_EQ(Run({"load", "A", "20", "B", "4", "18", "4"}).Code, 1);  // key beyond the record
  EXPECT_EQ(Run({"nothing"}).Code, -1);
}

}  // namespace
}  // namespace engine::testing
