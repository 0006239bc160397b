// The record screen's main loop on the headless terminal over the customer
// section: entering, correcting (with a key change, and with Esc), deleting,
// the filter and group correction, each followed by a check of the data
// file, both indexes and the search file against each other.
#include <gtest/gtest.h>

#include <memory>

#include "console/key_codes.h"
#include "engine/locking.h"
#include "maint/editor_fixture.h"
#include "maint/field_editor.h"
#include "maint/field_input.h"
#include "maint/record_forms.h"
#include "maint/record_search.h"
#include "maint/screen_fixture.h"
#include "platform/dos_dir.h"
#include "platform/screen.h"
#include "ui/dialog.h"
#include "ui/window.h"

namespace maint::testing {
namespace {

namespace k = console::keys;

class MainLoopTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    console::ResetKeyboardInput();
    ui::ResetToolkit();
    ui::ResetEvents();
    guard = std::make_unique<GuardedTime>(term_);
    ui::SetTimeSource(guard.get());
    ui::StartToolkit();
    ui::StartEvents();
    ResetFieldEditor();
    ui::ResetDialogs();
    Screens.clear();
    ui::BeforeWaitHook = [] {
      std::string screen;
      for (int r = 1; r <= 25; ++r) screen += ScreenRow(r) + "\n";
      if (Screens.empty() || Screens.back() != screen) Screens.push_back(screen);
      Corner.push_back(platform::CellAttr(platform::CellAt(18, 1)));
    };
    Corner.clear();
  }
  void TearDown() override {
    ui::BeforeWaitHook = nullptr;
    ui::SetTimeSource(nullptr);
    ScreenTest::TearDown();
  }

  void Keys(std::initializer_list<uint8_t> codes) {
    for (uint8_t code : codes) guard->At(2, EventOf(code));
  }
  void Type(std::string_view utf8) {
    for (char ch : platform::Utf8ToCp852(utf8)) guard->At(2, ui::testing::Char(static_cast<uint8_t>(ch)));
  }
  // Shows the screen from the first record on, runs the main loop and
  // hides the screen again.
  void RunScreen() {
    c->RecordNo = 0;
    c->LastKey.clear();
    CurrentContext = nullptr;
    ShowMaintScreen(*c);
    MaintainRecords();
    HideMaintScreen();
    EXPECT_FALSE(guard->Reported);
    EXPECT_EQ(CurrentContext, nullptr);
  }
  static bool Seen(const std::string& utf8) {
    const std::string cp = platform::Utf8ToCp852(utf8);
    for (const std::string& s : Screens)
      if (s.find(cp) != std::string::npos) return true;
    return false;
  }
  // The index of key 1 walked from the start: the codes in order.
  std::vector<std::string> CodesInOrder() {
    std::vector<std::string> out;
    engine::IndexFile& index = c->Indexes[0];
    engine::ClearKey(index);
    int32_t ref = 0;
    std::string key;
    for (engine::NextKey(index, ref, key); engine::OpOk; engine::NextKey(index, ref, key)) {
      out.push_back(text::TrimRight(key));
    }
    return out;
  }

  static inline std::vector<std::string> Screens;
  // The attribute of the list frame's bottom-left corner at each wait.
  static inline std::vector<uint8_t> Corner;
  std::unique_ptr<GuardedTime> guard;
};

TEST_F(MainLoopTest, AnEmptyFileOffersOnlyEntryAndEnd) {
  Keys({'V'});
  RunScreen();
  EXPECT_TRUE(Seen("Rögzités"));
  EXPECT_TRUE(Seen("Vége"));
  EXPECT_FALSE(Seen("Csop.jav"));
  EXPECT_TRUE(Codes().empty());
}

TEST_F(MainLoopTest, EntryFromTheEmptyFileStoresRecordsUntilEsc) {
  Keys({'R'});
  Type("a1\rKovács Anna\rPécs\r");
  Keys({k::kF10});
  Type("b2\rSzabó Béla");
  Keys({k::kF10, k::kEsc});
  Keys({k::kEsc});  // leaves the list
  RunScreen();
  EXPECT_TRUE(Seen("F10-tárolás Esc-rögzités_vége"));
  EXPECT_EQ(CodesInOrder(), (std::vector<std::string>{"A1", "B2"}));
  ExpectConsistent();
  ASSERT_EQ(Heard.size(), 2u);
  EXPECT_EQ(Heard[0].Key, 'A');
  EXPECT_EQ(Heard[0].Mode, 1);
}

TEST_F(MainLoopTest, ACorrectionChangesTheKeyInEveryFile) {
  Add("A1", "Anna");
  Add("B2", "Béla");
  Keys({k::kEnter});
  Type("c3\rBálint");
  Keys({k::kF10, k::kEsc});
  RunScreen();
  EXPECT_TRUE(Seen("F10-tárolás Esc-kilépés"));
  EXPECT_EQ(CodesInOrder(), (std::vector<std::string>{"B2", "C3"}));
  ExpectConsistent();
  ASSERT_EQ(Heard.size(), 1u);
  EXPECT_EQ(Heard[0], (HeardEvent{0, 'M', 1}));
  EXPECT_FALSE(engine::HoldsLock(c->Data, 1));
}

TEST_F(MainLoopTest, EscFromACorrectionChangesNothingOnDisk) {
  Add("A1", "Anna");
  Add("B2", "Béla");
  const auto dataBefore = ReadHost("VEVO.DAT");
  const auto indexBefore = ReadHost("VEVO.IDX");
  const auto nameBefore = ReadHost("VEVONEV.idx");
  const auto searchBefore = ReadHost("VEVO.LDX");
  Keys({k::kEnter});
  Type("c3\rBálint");
  Keys({k::kEsc, k::kEnter});  // "A javítás érvénytelen!": Igen
  Keys({k::kEsc});
  RunScreen();
  EXPECT_TRUE(Seen("A javítás érvénytelen!"));
  EXPECT_EQ(ReadHost("VEVO.DAT"), dataBefore);
  EXPECT_EQ(ReadHost("VEVO.IDX"), indexBefore);
  EXPECT_EQ(ReadHost("VEVONEV.idx"), nameBefore);
  EXPECT_EQ(ReadHost("VEVO.LDX"), searchBefore);
  EXPECT_TRUE(Heard.empty());
  EXPECT_FALSE(engine::HoldsLock(c->Data, 1));
  // The list's frame is bright while the form is open over it, and dim
  // again afterwards.
  ASSERT_GE(Corner.size(), 3u);
  EXPECT_EQ(Corner.front() & 0x08, 0);
  EXPECT_NE(Corner[1] & 0x08, 0);
  EXPECT_EQ(Corner.back() & 0x08, 0);
}

TEST_F(MainLoopTest, DeletingAsksAndTheNextRecordBecomesCurrent) {
  Add("A1", "Anna");
  Add("B2", "Béla");
  Add("C3", "Cili");
  Keys({k::kDown, 'T', 'x', 'N'});  // another key beeps, Nem keeps it
  Keys({k::kDel, 'I'});
  Keys({k::kEsc});
  RunScreen();
  EXPECT_TRUE(Seen("Biztosan törölni akart? I/N :"));
  EXPECT_EQ(CodesInOrder(), (std::vector<std::string>{"A1", "C3"}));
  EXPECT_EQ(c->RecordNo, 3);
  ExpectConsistent();
  ASSERT_EQ(Heard.size(), 1u);
  EXPECT_EQ(Heard[0], (HeardEvent{0, 'D', 2}));
}

TEST_F(MainLoopTest, TheFilterOnF7NarrowsTheListAndAnEmptyResultSwitchesItOff) {
  Add("A1", "Kovács Anna", "Pécs");
  Add("B2", "Szabó Béla", "Eger");
  Add("C3", "Kiss Cili", "Pécs");
  Keys({k::kF7});
  Keys({k::kEnter});  // past the code
  Type("k?s");
  Keys({k::kF10});
  Keys({k::kEsc});
  RunScreen();
  EXPECT_TRUE(Seen("F7-Szürö"));
  EXPECT_TRUE(Seen(" Szürö "));
  EXPECT_EQ(c->FilterActive, 1);
  // The list under the filter shows Kiss Cili only (K?S: first and third
  // letters), with "!" after the count on the frame.
  const std::string& last = Screens.back();
  EXPECT_NE(last.find(platform::Utf8ToCp852("Kiss Cili")), std::string::npos) << last;
  EXPECT_EQ(last.find(platform::Utf8ToCp852("Szab")), std::string::npos);
  EXPECT_NE(last.find("    3! "), std::string::npos);

  Screens.clear();
  Keys({k::kF7, k::kEnter});
  Type("zzz");
  Keys({k::kF10});
  Keys({k::kEnter});  // "Nincs megfelelö tétel!..."
  Keys({k::kEsc});
  guard->Reported = false;
  RunScreen();
  EXPECT_TRUE(Seen("Nincs megfelelö tétel!..."));
  EXPECT_EQ(c->FilterActive, 0);
}

// The filter's mark goes with the filter: when the filter form is left
// with Esc, and when the register is shown without its list (as step-
// through browsing shows it) after its list was left under a filter.
TEST_F(MainLoopTest, TheFiltersMarkGoesWithTheFilter) {
  Add("A1", "Kovács Anna", "Pécs");
  Add("B2", "Szabó Béla", "Eger");
  Add("C3", "Kiss Cili", "Pécs");
  const std::vector<uint8_t> cleared = {k::kF7, k::kEsc};  // F7 again, left with Esc
  const std::vector<uint8_t> kept = {};
  for (const auto* after : {&cleared, &kept}) {
    Screens.clear();
    Keys({k::kF7, k::kEnter});
    Type("k?s");
    Keys({k::kF10});
    for (uint8_t key : *after) Keys({key});
    Keys({k::kEsc});
    RunScreen();
    ASSERT_FALSE(Screens.empty());
    EXPECT_EQ(Screens.back().find("3!") == std::string::npos, after == &cleared) << Screens.back();

    const auto listWindow = c->ListWindow;
    c->ListWindow = {};
    ShowMaintScreen(*c);
    const std::string top = ScreenRow(c->FormWindow[1]);
    HideMaintScreen();
    c->ListWindow = listWindow;
    EXPECT_NE(top.find("    3  "), std::string::npos) << top;
    EXPECT_EQ(top.find("3!"), std::string::npos) << top;
  }
}

// Group correction under a filter goes through the records the list shows,
// in the order's sequence, and ends after the last of them.
TEST_F(MainLoopTest, GroupCorrectionUnderAFilterStepsThroughTheRecordsItShows) {
  Add("A1", "Kovács Anna", "Pécs");
  Add("B2", "Szabó Béla", "Eger");
  Add("C3", "Kiss Cili", "Pécs");
  Add("D4", "Nagy Dóra", "Győr");
  Add("E5", "Tóth Éva", "Pécs");
  Keys({k::kF7, k::kEnter, k::kEnter});  // past the code and the name
  Type("pécs");
  Keys({k::kF10});
  Keys({'C', k::kF10, k::kF10, k::kF10});  // A1, C3, E5
  Keys({k::kEnter});                       // "Nincs következö !"
  Keys({k::kEsc});
  RunScreen();
  EXPECT_TRUE(Seen("Nincs következö !"));
  EXPECT_EQ(Heard, (std::vector<HeardEvent>{{0, 'M', 1}, {0, 'M', 3}, {0, 'M', 5}}));
  ExpectConsistent();
  EXPECT_FALSE(platform::FileExists(GroupWorkIndexName(0)));
}

// The host's hook fills the unstored MEGJ with the first four letters of
// the city.
void CityIntoNote(std::span<uint8_t> work) {
  const FieldDef* city = nullptr;
  const FieldDef* note = nullptr;
  for (const FieldDef& f : CurrentContext->Fields) {
    if (f.Name == "VAROS") city = &f;
    if (f.Name == "MEGJ") note = &f;
  }
  if (!city || !note) return;
  std::copy_n(work.begin() + city->WorkPos - 1, std::min(city->StoreLen, note->StoreLen),
              work.begin() + note->WorkPos - 1);
}

// A free-text selection (order 999) over a field the file does not store:
// the list shows the records whose field holds the text; when none does,
// the selection is switched off and the whole list comes back.
TEST_F(MainLoopTest, AFreeTextSelectionShowsOnlyTheRecordsWhoseFieldHoldsTheText) {
  Add("A1", "Kovács Anna", "Pécs");
  Add("B2", "Szabó Béla", "Eger");
  Add("C3", "Kiss Cili", "Pécsvárad");
  c->OnRecord = CityIntoNote;
  const struct {
    const char* Text;  // UTF-8
    std::vector<std::string> Shown, Hidden;
    int16_t OrderAfter;
  } cases[] = {
      {"écs", {"Kovács Anna", "Kiss Cili"}, {"Szabó Béla"}, kFreeTextOrder},
      {"EGE", {"Szabó Béla"}, {"Kovács Anna", "Kiss Cili"}, kFreeTextOrder},
      {"zzz", {"Kovács Anna", "Szabó Béla", "Kiss Cili"}, {}, 1},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Text);
    Screens.clear();
    c->SearchOrder = kFreeTextOrder;
    c->SavedOrder = 1;
    c->FreeTextField = static_cast<int16_t>(FieldNumber(*c, &F("MEGJ")));
    c->FreeText = platform::Utf8ToCp852(t.Text);
    if (t.OrderAfter != kFreeTextOrder) Keys({k::kEnter});  // "Nincs megfelelö tétel!..."
    Keys({k::kEsc});
    RunScreen();
    EXPECT_EQ(c->SearchOrder, t.OrderAfter);
    EXPECT_EQ(Seen("Nincs megfelelö tétel!..."), t.OrderAfter != kFreeTextOrder);
    ASSERT_FALSE(Screens.empty());
    const std::string& last = Screens.back();
    for (const std::string& name : t.Shown) EXPECT_NE(last.find(platform::Utf8ToCp852(name)), std::string::npos) << name;
    for (const std::string& name : t.Hidden) EXPECT_EQ(last.find(platform::Utf8ToCp852(name)), std::string::npos) << name;
  }
}

TEST_F(MainLoopTest, GroupCorrectionDoesNotOfferARecordTwiceAfterItsKeyChanged) {
  Add("A1", "Anna");
  Add("B2", "Béla");
  Add("C3", "Cili");
  // A1 becomes D4 (after C3 in the order); then B2 and C3 unchanged; D4 is
  // not offered again: the last record gives "Nincs következö !".
  Keys({'C'});
  Type("d4");
  Keys({k::kF10});
  Keys({k::kF10});
  Keys({k::kF10});
  Keys({k::kEnter});  // "Nincs következö !"
  Keys({k::kEsc});
  RunScreen();
  EXPECT_TRUE(Seen("Nincs következö !"));
  EXPECT_EQ(CodesInOrder(), (std::vector<std::string>{"B2", "C3", "D4"}));
  ExpectConsistent();
  std::vector<char> kinds;
  for (const HeardEvent& e : Heard) kinds.push_back(e.Key);
  EXPECT_EQ(kinds, (std::vector<char>{'M', 'M', 'M'}));
  EXPECT_FALSE(platform::FileExists(GroupWorkIndexName(0)));
}

TEST_F(MainLoopTest, TheGroupWorkIndexOfAnotherProgramIsNotShared) {
  settings::SetStationId("AB12X");
  EXPECT_EQ(GroupWorkIndexName(0), "rAB12$.idx");
  EXPECT_EQ(GroupWorkIndexName(2), "rAB12$2.idx");
  settings::SetStationId("");
  EXPECT_EQ(GroupWorkIndexName(0), "r$.idx");
  // Another program of this station is correcting a group: its file stays.
  WriteHost("r$.idx", engine::testing::Bytes(40, 7));
  Add("A1", "Anna");
  Keys({'C', k::kEsc, k::kEsc});
  RunScreen();
  EXPECT_EQ(ReadHost("r$.idx"), engine::testing::Bytes(40, 7));
  EXPECT_FALSE(platform::FileExists(GroupWorkIndexName(1)));
}

TEST_F(MainLoopTest, ScreensNestAndTheOuterContextComesBack) {
  MaintContext* outer = c;
  MaintContext* inner = Open("screen/VEVO MASIK MASIKNEV");
  CurrentContext = nullptr;
  ShowMaintScreen(*outer);
  ShowMaintScreen(*inner);
  EXPECT_EQ(CurrentContext, inner);
  EXPECT_EQ(inner->PreviousContext, outer);
  HideMaintScreen();
  EXPECT_EQ(CurrentContext, outer);
  HideMaintScreen();
  EXPECT_EQ(CurrentContext, nullptr);
}

}  // namespace
}  // namespace maint::testing
