// The entry form: typing through the fields, storing, leaving with and
// without changes, the options of the key sets, mandatory fields, integer
// limits, pages, and the events the hook is called at.
#include <gtest/gtest.h>

#include <cstring>

#include "maint/field_form_fixture.h"
#include "maint/field_storage.h"

namespace maint::testing {
namespace {

namespace k = console::keys;

// NEV text, DB integer, IGEN yes/no, KOD digit code.
const std::initializer_list<std::string> kFourFields = {
    " C 5 X1 Y10 *NEV", " SI 5 X2 Y10 *DB", " B 1 X3 Y10 *IGEN", " N 5 X4 Y10 *KOD"};

TEST_F(FieldFormTest, EnterOnTheLastFieldStoresTheTypedRecord) {
  MaintContext* c = Section(kFourFields);
  // Enter after each field moves to the next one, and Enter on the last field stores and ends the
  // form with F10.
  Type("abc\r123\rI\r123\r");
  EXPECT_EQ(Run(c, 1), k::kF10);
  EXPECT_EQ(Work(1, 5), "ABC  ");         // typed letters are upper-cased
  // DB is held as a two-byte little-endian integer: 123 is stored as 0x7B, 0x00.
  EXPECT_EQ(Work(6, 2), std::string("\x7b\x00", 2));
  EXPECT_EQ(Work(8, 1), "I");
  EXPECT_EQ(Work(9, 5), "12300");         // a code is padded with zeros
  // Field X3 Y10 appears on screen row 4 at 0-based offset 10, because the form's inside starts at
  // (2, 2).
  EXPECT_EQ(ScreenRow(4).substr(10, 4), "Igen");
}

TEST_F(FieldFormTest, AYesNoFieldShowsNemWithItsBlank) {
  MaintContext* c = Section(kFourFields);
  Keys({k::kEsc});
  EXPECT_EQ(Run(c, 1), k::kEsc);
  // The no word is one character shorter than the box, so the blank after it is checked too.
  EXPECT_EQ(ScreenRow(4).substr(10, 5), "Nem  ");
}

TEST_F(FieldFormTest, LeavingWithEsc) {
  struct Case {
    const char* Name;
    uint8_t Mode;
    bool Change;
    bool AnswerNo;      // "Nem" to the question, then Esc and "Igen"
    bool Asked;
    std::string Nev;    // NEV afterwards
  };
  const Case cases[] = {
      {"unchanged correction", 0, false, false, false, "OLD  "},
      {"changed correction", 0, true, false, true, "OLD  "},
      {"changed entry", 1, true, false, true, "NEW  "},
      {"changed, stay, then leave", 0, true, true, true, "OLD  "},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.Name);
    Screens.clear();
    MaintContext* c = Section(kFourFields);
    // NEV starts as OLD, so the result shows whether the typed text was kept.
    std::memcpy(work.data(), "OLD  ", 5);
    if (t.Change) Type("new");
    Keys({k::kEsc});
    if (t.Change) {
      // Right and Enter answer no and keep the form open; the second Esc asks again, and the final
      // Enter confirms leaving.
      if (t.AnswerNo) Keys({k::kRight, k::kEnter, k::kEsc});
      Keys({k::kEnter});
    }
    EXPECT_EQ(Run(c, t.Mode), k::kEsc);
    EXPECT_EQ(Seen("Ezt akarta ?"), t.Asked);
    if (t.Asked) {
      EXPECT_TRUE(Seen(t.Mode == 0 ? "A javítás érvénytelen!" : "A felvitel érvénytelen!"));
    }
    // Leaving a correction restores the record, while leaving an entry keeps what was typed.
    EXPECT_EQ(Work(1, 5), t.Nev);
    CloseForm(state);
    CloseAll();
  }
}

TEST_F(FieldFormTest, AnEmptyMandatoryFieldKeepsTheFormOnIt) {
  MaintContext* c = Section({" C 5 X1 Y10 *NEV", " C 5 X2 Y10 K *VAROS"});
  // The first F10 finds VAROS empty and shows the message, and Enter on it returns to that field,
  // so the typed text goes into VAROS.
  Keys({k::kF10});
  Keys({k::kEnter});  // the message
  Type("pecs");
  Keys({k::kF10});
  EXPECT_EQ(Run(c, 1), k::kF10);
  EXPECT_TRUE(Seen("Hiányos!"));
  EXPECT_TRUE(Seen("VAROS"));
  EXPECT_EQ(Work(6, 5), "PECS ");
}

TEST_F(FieldFormTest, OptionOneEditsReadOnlyFieldsWithoutTheMandatoryCheck) {
  MaintContext* c = Section({" C 5 X1 Y10 E1 K *NEV", " N 3 X2 Y10 K *KOD"});
  Type("abc");
  Keys({k::kF10});
  // kOptionEditAll in the accept set lets the E1 field be edited and skips the check of the K
  // fields.
  EXPECT_EQ(Run(c, 1, Set({kOptionEditAll}), {}, Recorder), k::kF10);
  EXPECT_EQ(Work(1, 5), "ABC  ");
  EXPECT_FALSE(Seen("Hiányos!"));
  // Event -1 only: no store or cancel event under option 1.
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0].Event, -1);
}

TEST_F(FieldFormTest, AFormOfReadOnlyFieldsIsOnlyShown) {
  MaintContext* c = Section({" C 5 X1 Y10 E1 *NEV", " C 5 X2 Y10 E1 *VAROS"});
  std::memcpy(work.data(), "ANNA EGER ", 10);
  Type("xy");
  Keys({k::kF10});
  // Every field is E1, so typing and F10 change nothing and the run ends with Esc.
  EXPECT_EQ(Run(c, 0), k::kEsc);
  EXPECT_EQ(Work(1, 10), "ANNA EGER ");
  EXPECT_EQ(ScreenRow(3).substr(10, 4), "EGER");
}

TEST_F(FieldFormTest, AFormWithoutPositionedFieldsWaitsForOneKey) {
  MaintContext* c = Section({" C 5 X1 *NEV"});
  Type("a");
  // No field has a Y position, so one key is read and the form ends with Esc, leaving the record
  // blank.
  EXPECT_EQ(Run(c, 1), k::kEsc);
  EXPECT_EQ(Work(1, 5), "     ");
}

TEST_F(FieldFormTest, IntegerFieldsRefuseValuesBeyondSixteenBits) {
  struct Case {
    std::string Typed;
    bool Refused;
  };
  // -32768 is refused even though it fits an int16_t; the accepted range is -32767 to 32767.
  const Case cases[] = {{"32768", true}, {"-32768", true}, {"32767", false}, {"-32767", false}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.Typed);
    Screens.clear();
    MaintContext* c = Section({" SI 6 + X1 Y10 *DB"});
    Type(t.Typed);
    Keys({k::kEnter});
    // Enter dismisses the message, and Esc then leaves the record as it was.
    if (t.Refused) Keys({k::kEnter, k::kEsc});
    const uint8_t key = Run(c, 0);
    EXPECT_EQ(Seen("Túl nagy szám!"), t.Refused);
    // The field's two bytes are read little-endian, the same layout the typed record test uses.
    const int16_t v = static_cast<int16_t>(work[0] | work[1] << 8);
    if (t.Refused) {
      EXPECT_EQ(key, k::kEsc);
      EXPECT_EQ(v, 0);
    } else {
      EXPECT_EQ(key, k::kF10);
      EXPECT_EQ(std::to_string(v), t.Typed);
    }
    CloseForm(state);
    CloseAll();
  }
}

TEST_F(FieldFormTest, SignedNumbersHeldAsCharactersKeepTheirValue) {
  MaintContext* c = Section({" S 7 :2 + X1 Y10 *EGYENLEG", " S 5 + X2 Y10 *DARAB"});
  Type("1234,56-\r");
  Type("9999\r");
  EXPECT_EQ(Run(c, 1), k::kF10);
  // The value is stored as characters without the decimal point, with the sign last; the screen
  // shows the point.
  EXPECT_EQ(Work(1, 7), "123456-");
  // DARAB had no sign typed and is stored with +.
  EXPECT_EQ(Work(8, 5), "9999+");
  EXPECT_NE(ScreenRow(2).find("1234.56-"), std::string::npos) << ScreenRow(2);
  EXPECT_NE(ScreenRow(3).find("9999+"), std::string::npos) << ScreenRow(3);
}

TEST_F(FieldFormTest, ANumberWiderThanItsFieldIsRefused) {
  // The picture has six places, the field holds four characters.
  struct Case {
    std::string Typed;
    bool Refused;
  };
  const Case cases[] = {{"12345", true}, {"1234", false}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.Typed);
    Screens.clear();
    MaintContext* c = Section({" S 4 X1 Y10 $(######) *DB"});
    std::memcpy(work.data(), "0042", 4);
    Type(t.Typed);
    Keys({k::kEnter});
    if (t.Refused) Keys({k::kEnter, k::kEsc});
    const uint8_t key = Run(c, 0);
    EXPECT_EQ(Seen("Túl nagy szám!"), t.Refused);
    // A refused value leaves the stored 0042 untouched, and the form then ends with Esc.
    EXPECT_EQ(Work(1, 4), t.Refused ? "0042" : t.Typed);
    EXPECT_EQ(key, t.Refused ? k::kEsc : k::kF10);
    CloseForm(state);
    CloseAll();
  }
}

TEST_F(FieldFormTest, TheHookSeesItsEventsAndDoesItsFieldsInput) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Keys;
    uint8_t End;
    std::vector<int16_t> Events;
  };
  const Case cases[] = {
      {"store", {'a', k::kEnter}, k::kF10, {-1, 7, 99}},
      {"cancel", {k::kEsc}, k::kEsc, {-1, 98}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.Name);
    Events.clear();
    MaintContext* c = Section({" C 5 X1 Y10 *NEV", " C 5 X2 Y10 E7 *EXTRA"});
    for (uint8_t key : t.Keys) Keys({key});
    EXPECT_EQ(Run(c, 1, {}, {}, Recorder), t.End);
    std::vector<int16_t> seen;
    for (const auto& e : Events) seen.push_back(e.Event);
    EXPECT_EQ(seen, t.Events);
    CloseForm(state);
    CloseAll();
  }
}

TEST_F(FieldFormTest, AHookThatSaysStayKeepsTheFormRunning) {
  MaintContext* c = Section({" C 5 X1 Y10 *NEV"});
  // The counter is static so the capture-free hook can count; it is reset here because it outlives
  // the test.
  static int stores = 0;
  stores = 0;
  EventHook refuseFirst = [](uint8_t, int16_t event, FieldDef*&, const ui::KeySet&, uint8_t& key,
                             bool&, std::span<const uint8_t>, std::span<uint8_t>) {
    // Setting key to kStayKey on the first store event keeps the form open, so the second F10
    // stores again.
    if (event == 99 && ++stores == 1) key = kStayKey;
  };
  Keys({k::kF10, k::kF10});
  EXPECT_EQ(Run(c, 1, {}, {}, refuseFirst), k::kF10);
  EXPECT_EQ(stores, 2);
}

TEST_F(FieldFormTest, NinePagesAndTheirIndicator) {
  // One field a page (page height 6): rows 1, 7, ..., 49.
  std::initializer_list<std::string> lines = {
      " C 2 X1 Y10 *A1", " C 2 X7 Y10 *A2", " C 2 X13 Y10 *A3", " C 2 X19 Y10 *A4",
      " C 2 X25 Y10 *A5", " C 2 X31 Y10 *A6", " C 2 X37 Y10 *A7", " C 2 X43 Y10 *A8",
      " C 2 X49 Y10 *A9"};
  MaintContext* c = Section(lines);
  // Eight PgDn reach the ninth page, whose field A9 takes bytes 17 and 18.
  Keys({k::kPgDn, k::kPgDn, k::kPgDn, k::kPgDn, k::kPgDn, k::kPgDn, k::kPgDn, k::kPgDn});
  Type("zz");
  Keys({k::kF10});
  EXPECT_EQ(Run(c, 1), k::kF10);
  // The final screen shows the page indicator as 9/9, while an earlier screen showed 1/9.
  EXPECT_NE(ScreenRow(1).find(" 9/9 "), std::string::npos) << ScreenRow(1);
  EXPECT_TRUE(Seen(" 1/9 "));
  EXPECT_EQ(Work(17, 2), "ZZ");
}

TEST_F(FieldFormTest, MovingBetweenFields) {
  // Tab to field 3; Up from the first field to the last positioned one;
  // PgUp to the last field of the page before.
  struct Case {
    const char* Name;
    std::vector<uint8_t> Keys;
    int TypedInto;  // the field whose 2 bytes hold "QQ"
  };
  const Case cases[] = {
      {"tab", {k::kTab}, 3},
      {"up wraps", {k::kUp}, 4},
      {"down", {k::kDown, k::kDown}, 3},
      {"pgdn then pgup", {k::kPgDn, k::kPgUp}, 3},
      {"shift tab from the first", {k::kShiftTab}, 4},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.Name);
    MaintContext* c = Section({" C 2 X1 Y10 G3 *A", " C 2 X2 Y10 *B", " C 2 X3 Y10 G1 *C",
                               " C 2 X8 Y10 *D"});
    for (uint8_t key : t.Keys) Keys({key});
    Type("qq");
    Keys({k::kF10});
    EXPECT_EQ(Run(c, 1), k::kF10);
    // Each field holds 2 bytes, so field n starts at byte 2n - 1; field D at row 8 is on the
    // second page.
    EXPECT_EQ(Work(2 * t.TypedInto - 1, 2), "QQ");
    CloseForm(state);
    CloseAll();
  }
}

TEST_F(FieldFormTest, ViewModeShowsThePagesUntilEsc) {
  MaintContext* c = Section({" C 4 X1 Y10 *A", " C 4 X7 Y10 *B"});
  std::memcpy(work.data(), "ELSOMASO", 8);
  Keys({k::kPgDn, k::kEsc});
  // PgDn shows the second page with MASO, Esc ends the run, and the record is unchanged.
  EXPECT_EQ(Run(c, 0, {}, Set({k::kF9})), k::kEsc);
  EXPECT_TRUE(Seen("Vissza(esc)"));
  EXPECT_TRUE(Seen("MASO"));
  EXPECT_EQ(Work(1, 8), "ELSOMASO");
}

}  // namespace
}  // namespace maint::testing

namespace maint::testing {
namespace {

TEST_F(FieldFormTest, AClickOnABoxMovesToThatField) {
  MaintContext* c = Section({" C 2 X1 Y10 *A", " C 2 X2 Y10 E1 *B", " C 2 X3 Y10 *C"});
  ui::MousePresent = 1;
  ui::SetMousePos(1, 1);
  ui::ShowMouse();
  // The inside starts at (2, 2): field C's box is at column 11 of row 4.
  guard->At(2, ui::testing::Press(11, 4));
  guard->At(2, ui::testing::Release(11, 4));
  Type("qq");
  Keys({console::keys::kF10});
  EXPECT_EQ(Run(c, 1), console::keys::kF10);
  // The click skipped A and the E1 field B, so typing went into C at bytes 5 and 6, and A and B
  // stay blank.
  EXPECT_EQ(Work(1, 6), "    QQ");
}

}  // namespace
}  // namespace maint::testing

namespace maint::testing {
namespace {

TEST_F(FieldFormTest, ADoubleClickDoesNotEndAFormWithOptions) {
  // Option 3 is the code of a double click too. The hook does the input of
  // each field: it reads keys, passing single clicks by, and hands back the
  // key that ended its input. The double click leaves the form on field A;
  // F10 stores.
  MaintContext* c = Section({" C 2 X1 Y10 *A", " C 2 X2 Y10 *B"});
  ui::MousePresent = 1;
  ui::SetMousePos(1, 1);
  ui::ShowMouse();
  // Two clicks at the same spot, 2 ms apart, make a double click.
  for (int i = 0; i < 2; ++i) {
    guard->At(2, ui::testing::Press(30, 6));
    guard->At(2, ui::testing::Release(30, 6));
  }
  Keys({console::keys::kF10});
  static std::vector<uint8_t> read;
  read.clear();
  EventHook input = [](uint8_t, int16_t event, FieldDef*&, const ui::KeySet&, uint8_t& key, bool&,
                       std::span<const uint8_t>, std::span<uint8_t>) {
    // Only event 0, a field's input, reads keys; every other event returns with key untouched.
    if (event != 0) return;
    do key = ui::ReadKey();
    while (key == console::keys::kMouseLeftDown || key == console::keys::kMouseLeftUp ||
           key == console::keys::kMouseLeftHeld);
    read.push_back(key);
  };
  EXPECT_EQ(Run(c, 1, Set({kOptionHookAll}), {}, input), console::keys::kF10);
  // The double click reached the hook as kMouseLeftDouble without ending the form, and F10 then
  // stored the record.
  EXPECT_EQ(read, (std::vector<uint8_t>{console::keys::kMouseLeftDouble, console::keys::kF10}));
}

}  // namespace
}  // namespace maint::testing
