// Step-through browsing over a screen without a record list: searching,
// stepping past both ends, deleting the last record, and the view of one
// record that stores nothing.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "console/key_codes.h"
#include "maint/editor_fixture.h"
#include "maint/field_editor.h"
#include "maint/maint_screen.h"
#include "maint/screen_fixture.h"
#include "maint/step_browse.h"
#include "ui/dialog.h"

namespace maint::testing {
namespace {

namespace k = console::keys;

class StepBrowseTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    CloseAll();
    c = Open("screen/LAPOZ LAPOZ LAPOZNEV");
    ASSERT_NE(c->RecLen, 0);
    c->Event = HostHook;
    CurrentContext = c;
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
    };
  }
  void TearDown() override {
    ui::BeforeWaitHook = nullptr;
    ui::SetTimeSource(nullptr);
    ScreenTest::TearDown();
  }
  void Keys(std::initializer_list<uint8_t> codes) {
    for (uint8_t code : codes) guard->At(2, EventOf(code));
  }
  void Type(std::string_view s) {
    for (char ch : s) guard->At(2, ui::testing::Char(static_cast<uint8_t>(ch)));
  }
  void Browse() {
    CurrentContext = nullptr;
    ShowMaintScreen(*c);
    BrowseMenu();
    HideMaintScreen();
    EXPECT_FALSE(guard->Reported);
  }
  static bool Seen(const std::string& utf8) {
    const std::string cp = platform::Utf8ToCp852(utf8);
    for (const std::string& s : Screens)
      if (s.find(cp) != std::string::npos) return true;
    return false;
  }
  static inline std::vector<std::string> Screens;
  std::unique_ptr<GuardedTime> guard;
};

TEST_F(StepBrowseTest, SteppingUpFromTheFirstRecordStaysThere) {
  Add("A1", "Anna");
  Add("B2", "Béla");
  Add("C3", "Cili");
  Keys({'K'});
  Type("a1\r");
  Keys({k::kUp, k::kEnter});    // "Nincs elözö"
  Keys({k::kDown});             // from the first record: B2
  Keys({k::kEnd, k::kDown, k::kEnter});  // the last one, and past it
  Keys({k::kHome, k::kDown});   // A1, then B2 again
  Keys({'V', 'V'});
  Browse();
  EXPECT_TRUE(Seen("Nincs elözö"));
  EXPECT_TRUE(Seen("Nincs következö !"));
  EXPECT_EQ(c->RecordNo, 2);
  EXPECT_TRUE(Seen("Keresés"));
  EXPECT_TRUE(Seen("Vissza"));
}

TEST_F(StepBrowseTest, DeletingTheLastRecordEndsTheBrowsing) {
  Add("A1", "Anna");
  Keys({'K'});
  Type("a1\r");
  Keys({'T', k::kEnter});  // "Biztosan törölni akar ? ": Igen
  Keys({'V'});             // the entry menu again
  Browse();
  EXPECT_TRUE(Seen("Biztosan törölni akar ? "));
  EXPECT_TRUE(Codes().empty());
  ExpectConsistent();
  ASSERT_EQ(Heard.size(), 1u);
  EXPECT_EQ(Heard[0].Key, 'D');
}

TEST_F(StepBrowseTest, AnEmptyFileHasNothingToBrowseAndEntriesGoInASeries) {
  Keys({'K', k::kEnter});  // "Nincs tárolt rekord"
  Keys({'R'});
  Type("x1\rXavér");
  Keys({k::kF10});
  Type("y2\rYvett");
  Keys({k::kF10, k::kEsc});
  Keys({'V'});
  Browse();
  EXPECT_TRUE(Seen("Nincs tárolt rekord"));
  EXPECT_EQ(Codes(), (std::vector<std::string>{"X1", "Y2"}));
  ExpectConsistent();
}

// A form of two pages: PgDn and PgUp turn them while browsing, and a step
// to another record stays on the page shown.
TEST_F(StepBrowseTest, PgDnShowsTheFormsSecondPage) {
  CloseAll();
  c = Open("screen/LAPOZ2 LAPOZ2 LAPOZ2N");
  ASSERT_NE(c->RecLen, 0);
  CurrentContext = c;
  for (const auto& [code, name, note] : {std::tuple{"A1", "Anna", "Hátsó lap A"}, std::tuple{"B2", "Béla", "Hátsó lap B"}}) {
    Work w = Customer(code, name);
    Set(w, "MEGJ", note);
    StoreNewRecordQuiet(w, false);
  }
  Keys({'K'});
  Type("a1\r");
  Keys({k::kPgDn, k::kDown, k::kPgUp});
  Keys({'V', 'V'});
  Browse();
  EXPECT_TRUE(Seen("PgDn"));
  EXPECT_TRUE(Seen("Hátsó lap A"));
  EXPECT_TRUE(Seen("Hátsó lap B"));  // B2 shown on the second page
  EXPECT_EQ(c->RecordNo, 2);
  // The first page of B2 came back with PgUp.
  bool firstPageOfB2 = false;
  for (const std::string& screen : Screens)
    firstPageOfB2 = firstPageOfB2 || (screen.find(platform::Utf8ToCp852("Béla")) != std::string::npos &&
                                      screen.find(platform::Utf8ToCp852("Hátsó")) == std::string::npos);
  EXPECT_TRUE(firstPageOfB2);
}

TEST_F(StepBrowseTest, ViewingARecordStoresNothing) {
  const int32_t n = Add("A1", "Anna");
  const auto before = ReadHost("LAPOZ.DAT");
  Work w = Customer("A1", "Anna");
  c->RecordNo = n;
  CurrentContext = nullptr;
  ShowMaintScreen(*c);
  Keys({k::kEsc});
  EXPECT_EQ(ViewRecord(w, platform::Utf8ToCp852("Csak megtekintés"), ui::KeySet()), k::kEsc);
  EXPECT_TRUE(Seen("Csak megtekintés"));
  EXPECT_TRUE(Seen("Anna"));
  HideMaintScreen();
  EXPECT_EQ(ReadHost("LAPOZ.DAT"), before);
  EXPECT_FALSE(guard->Reported);
}

}  // namespace
}  // namespace maint::testing
