// Checked opens: a missing file is made and opened the way asked for; every
// other failure stops with its message.
#include <sys/resource.h>

#include <functional>

#include "engine/checked_open.h"
#include "text/literal.h"
#include "ui/dialog.h"
#include "engine_fixture.h"

using namespace text::literals;

namespace engine::testing {
namespace {

// Thrown by the stop hook set in SetUp so that a stop unwinds back to StopOf with its code instead
// of ending the test process.
struct Stopped {
  int Code;
};

class CheckedOpenTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    testHost->OnStop = [](int code) { throw Stopped{code}; };
    AnswerBoxes();
  }
  // The stop hook and the program file list are cleared so that later tests see neither.
  void TearDown() override {
    testHost->OnStop = nullptr;
    settings::SetProgramFileList(std::nullopt);
    EngineTest::TearDown();
  }
  // The stop code, or -1 when the operation ended normally.
  static int StopOf(const std::function<void()>& op) {
    try {
      op();
    } catch (const Stopped& s) {
      return s.Code;
    }
    return -1;
  }
  // Only the most recent shown message is searched, so each check is about the last box of the
  // operation.
  static bool LastShown(std::string_view text) {
    return !Shown.empty() && Shown.back().find(text) != std::string::npos;
  }
};

TEST_F(CheckedOpenTest, MissingFilesAreMadeAndOpenedAsAsked) {
  struct Case {
    const char* Name;
    int32_t Mode;
    std::function<void(DataFile&, IndexFile&)> Open;
    bool Index;
    int32_t WantMode;
  };
  const Case cases[] = {
      {"UJ1.DAT", ModeShared, [](DataFile& d, IndexFile&) { OpenDataFileChecked(d, "UJ1.DAT", 20); },
       false, ModeShared},
      {"UJ2.DAT", ModeReadOnly,
       [](DataFile& d, IndexFile&) { OpenDataFileChecked(d, "UJ2.DAT", 20); }, false, ModeReadOnly},
      {"UJ3.DAT", ModeShared,
       [](DataFile& d, IndexFile&) { OpenDataFileExclusiveChecked(d, "UJ3.DAT", 20); }, false,
       ModeExclusive},
      {"UJ4.IDX", ModeShared,
       [](DataFile&, IndexFile& ix) { OpenIndexChecked(ix, "UJ4.IDX", 6, true); }, true,
       ModeShared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DataFile d;
    IndexFile ix;
    // The open mode applies only to the opens that follow and is restored straight after, so later
    // cases start from the default mode.
    SetOpenMode(c.Mode, 0);
    EXPECT_EQ(StopOf([&] { c.Open(d, ix); }), -1);
    RestoreOpenMode();
    EXPECT_TRUE(OpOk);
    // An IndexFile is used through its DataFile base, so the handle, mode and table checks are the
    // same for both kinds.
    DataFile& f = c.Index ? static_cast<DataFile&>(ix) : d;
    EXPECT_TRUE(f.Handle.IsOpen());
    // The exclusive variant opens exclusively even though the shared mode was set.
    EXPECT_EQ(f.Mode, c.WantMode);
    EXPECT_EQ(TableEntry(f.TableSlot).Kind, c.Index ? KindIndex : KindData);
    // A newly made file holds only its header slot, whose record length for an index comes from
    // IndexRecLen of the key length.
    EXPECT_EQ(ReadHost(c.Name), HeaderSlot(c.Index ? IndexRecLen(6) : 20, -1, 0, 0, 1));
    if (c.Index) {
      // The last argument of the checked open asks for duplicate keys, and the made index keeps
      // it.
      EXPECT_TRUE(ix.AllowDuplicates);
      std::string k = "a";
      AddKey(ix, 3, k);
      EXPECT_TRUE(OpOk);
      CloseIndex(ix);
    } else {
      CloseDataFile(d);
    }
  }
  // A missing file is made without showing any box, and every file opened here was closed again.
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(OpenFileCount(), 0);
}

TEST_F(CheckedOpenTest, ExistingFilesAreOpenedUnchanged) {
  DataFile d;
  MakeDataFile(d, "VAN.DAT", 20);
  int32_t r = 0;
  const Bytes rec = Record(20, 9);
  AddRecord(d, r, rec.data());
  CloseDataFile(d);
  const Bytes before = ReadHost("VAN.DAT");
  OpenDataFileChecked(d, "VAN.DAT", 20);
  EXPECT_TRUE(OpOk);
  // Reopening an existing file leaves its contents alone: the slot count read from it is 2 and the
  // bytes on disk are unchanged.
  EXPECT_EQ(d.LiveSlots, 2);
  CloseDataFile(d);
  EXPECT_EQ(ReadHost("VAN.DAT"), before);
}

TEST_F(CheckedOpenTest, ProgramFilesAreMadeInTheProgramFolder) {
  // A name in the ";...;" program file list is made in the PRG folder under the test root and not
  // in the data folder.
  settings::SetProgramFileList(";PARAM;");
  DataFile d;
  EXPECT_EQ(StopOf([&] { OpenDataFileChecked(d, "PARAM.DAT", 20); }), -1);
  EXPECT_TRUE(OpOk);
  EXPECT_TRUE(std::filesystem::exists(root_ + "/PRG/PARAM.DAT"));
  EXPECT_FALSE(std::filesystem::exists(Host("PARAM.DAT")));
  CloseDataFile(d);
}

TEST_F(CheckedOpenTest, FileHeldByAnotherStationStopsWithItsName) {
  // Another open file that lets others only read: this station's read-write
  // open is refused with code 5.
  IndexFile other;
  MakeIndex(other, "FOGLALT.IDX", 4, false);
  CloseIndex(other);
  // The file is held exclusively through the other handle, so the checked open of the same file is
  // refused and stops after showing the file's name.
  SetOpenMode(ModeExclusive, 0);
  OpenIndex(other, "FOGLALT.IDX", 4, false);
  RestoreOpenMode();
  ASSERT_TRUE(OpOk);
  IndexFile ix;
  EXPECT_EQ(StopOf([&] { OpenIndexChecked(ix, "FOGLALT.IDX", 4, false); }), kStoppedAfterMessage);
  EXPECT_TRUE(LastShown("FOGLALT A FILE, FELDOLGOZAS NEM VEGEZHETO"));
  EXPECT_TRUE(LastShown("FOGLALT.IDX"));
  CloseIndex(other);
}

// Each stop names what the system said and the file, beside the short
// message in capitals.
TEST_F(CheckedOpenTest, FailuresStopWithTheirMessages) {
  struct Case {
    const char* Name;
    std::function<void()> Op;
    const char* Message;
    std::string Said, File;
  };
  // The system's text for a missing path, with its code 3, as it appears in the message.
  const std::string noPath = "Az útvonal vagy könyvtár nem létezik (3)"_cp;
  const Case cases[] = {
      {"make in a missing folder", [] {
         DataFile d;
         MakeDataFileChecked(d, "T:\\NINCS\\A.DAT", 20);
       }, "Hiba:REJTELMES HIBA", noPath, "T:\\NINCS\\A.DAT"},
      {"index made in a missing folder", [] {
         IndexFile ix;
         MakeIndexChecked(ix, "T:\\NINCS\\A.IDX", 4, false);
       }, "Hiba:REJTELMES HIBA", noPath, "T:\\NINCS\\A.IDX"},
      {"open in a missing folder", [] {
         DataFile d;
         OpenDataFileChecked(d, "T:\\NINCS\\A.DAT", 20);
       }, "Hiba:REJTELMES HIBA", noPath, "T:\\NINCS\\A.DAT"},
      {"index key length refused", [] {
         IndexFile ix;
         // A key length of 300 is refused before the system is asked, so no system text is
         // expected, only the file name.
         OpenIndexChecked(ix, "K.IDX", 300, false);
       }, "Hiba:REJTELMES HIBA", "", "K.IDX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(StopOf(c.Op), kStoppedAfterMessage);
    EXPECT_TRUE(LastShown(c.Message));
    if (!c.Said.empty()) {
      EXPECT_TRUE(LastShown(c.Said));
    }
    EXPECT_TRUE(LastShown(c.File));
    // Clears the table entries a failed open can leave behind, so the next case starts with an
    // empty table.
    ClearOpenFileTable();
  }
}

// Too many open files: the index form of the message is one letter shorter
// than the data file's.
TEST_F(CheckedOpenTest, TooManyOpenFiles) {
  struct Case {
    const char* Name;
    std::function<void()> Op;
    const char* Message;
    bool DataForm;
  };
  const Case cases[] = {
      {"index make", [] {
         IndexFile ix;
         MakeIndexChecked(ix, "SOK.IDX", 4, false);
       }, "TUL SOK NYITOTT FILE, ERTESITSE A FEJLESZTO", false},
      {"data make", [] {
         DataFile d;
         MakeDataFileChecked(d, "SOK.DAT", 20);
       }, "TUL SOK NYITOTT FILE, ERTESITSE A FEJLESZTOT", true},
      {"index open", [] {
         IndexFile ix;
         OpenIndexChecked(ix, "SOK2.IDX", 4, false);
       }, "TUL SOK NYITOTT FILE, ERTESITSE A FEJLESZTOT", true},
  };
  // The message box is drawn while no descriptor is free. The sanitizer's
  // check of an object's dynamic type needs a pipe the first time it meets the
  // type, so one box is shown and the host called first, with descriptors to
  // spare.
  ui::Prompt("x", "");
  CurrentHost().Notice("x");
  Shown.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup returns the lowest free descriptor; setting the soft limit to that number after closing
    // it means no further descriptor can be opened.
    const int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    const int code = StopOf(c.Op);
    // The limit is restored before any assertion, so a failing case does not leave the process
    // short of descriptors.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(code, kStoppedAfterMessage);
    EXPECT_TRUE(LastShown(c.Message)) << (Shown.empty() ? "" : Shown.back());
    // The index make uses the shorter form, while the data make and even the index open use the
    // form ending in FEJLESZTOT.
    EXPECT_EQ(LastShown("FEJLESZTOT"), c.DataForm);
    ClearOpenFileTable();
  }
}

}  // namespace
}  // namespace engine::testing
