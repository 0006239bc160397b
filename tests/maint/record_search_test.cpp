// Finding records over real files made with `isam load`: search by key
// (between two keys, past the last), by record number, scan orders through
// the search file, the free-text order 999, and pattern scans whose hits
// equal a plain scan of the file's bytes.
#include <stdio.h>

#include <cstring>
#include <functional>
#include <random>

#include "engine/locking.h"
#include "index_commands.h"
#include "maint/field_form_fixture.h"
#include "maint/record_scan.h"
#include "maint/record_search.h"
#include "platform/syscall_count.h"
#include "text/strings.h"

namespace maint::testing {
namespace {

namespace k = console::keys;

// Record of 40 bytes: NEV 1..10 (key 1), VAROS 11..30 (in the search file),
// KOD 31..35; MEGJ is not stored. Orders: Nev (key), Varos and Megj (scans).
class SearchTest : public FieldFormTest {
 protected:
  void SetUp() override {
    FieldFormTest::SetUp();
    ResetRecordScan();
    WriteParam("K.tr4", {"F1 10 40 0", " C 10 P1 X1 Y10 N *NEV", " C 20 P11 X2 Y10 L *VAROS",
                         " C 5 P31 X3 Y10 *KOD", " C 6 X4 Y10 *MEGJ",
                         "L 1 1 60 12 F 1(1) M(2,4) S Nev Varos Megj"});
  }
  // Loads the lines (UTF-8) with isam load and opens the context over them.
  MaintContext* Load(const std::string& lines) {
    std::string in = lines;
    FILE* inFile = fmemopen(in.data(), in.size(), "r");
    char* out = nullptr;
    size_t outLen = 0;
    FILE* outFile = open_memstream(&out, &outLen);
    const int rc = isam_index::Run({"load", Host("ADAT.DAT"), "40", Host("ADAT.IDX"), "10", "1", "10"},
                                   {inFile, outFile, outFile});
    fclose(inFile);
    fclose(outFile);
    EXPECT_EQ(rc, 0) << std::string(out, outLen);
    free(out);
    bool ok = false;
    MaintContext* c = Open("K ADAT", &ok);
    EXPECT_TRUE(ok);
    CurrentContext = c;
    work.assign(static_cast<size_t>(c->WorkLen), 0);
    ClearWorkRecord(c->Fields, work);
    return c;
  }
  static std::string Line(const std::string& nev, const std::string& varos, const std::string& kod) {
    auto pad = [](std::string s, size_t n) {
      // Pad by characters of code page 852 (UTF-8 letters count once).
      size_t chars = 0;
      for (unsigned char ch : s) chars += (ch & 0xC0) != 0x80;
      return s + std::string(n > chars ? n - chars : 0, ' ');
    };
    return pad(nev, 10) + pad(varos, 20) + kod + "\n";
  }
  std::string Nev() const { return std::string(work.begin(), work.begin() + 10); }
};

TEST_F(SearchTest, SearchByKeyLandsOnTheKeyOrTheNextHigherOne) {
  struct Case {
    std::string Typed;
    std::string Lands;  // the record's name as stored
    bool Told;
  };
  const Case cases[] = {
      {"bela", "Bela      ", false},
      {"b", "Bela      ", true},       // between ANNA and BELA
      {"cz", "Denes     ", true},      // between CILI and DENES
      {"zoli", "Anna      ", true},    // past the last: the first key
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.Typed);
    Screens.clear();
    MaintContext* c = Load(Line("Anna", "Pécs", "00001") + Line("Cili", "Eger", "00003") +
                           Line("Bela", "Vác", "00002") + Line("Denes", "Győr", "00004"));
    Keys({k::kEnter});  // the order menu: Nev
    Type(t.Typed);
    Keys({k::kEnter});  // Enter on the only field stores it
    if (t.Told) Keys({k::kEnter});
    EXPECT_TRUE(SearchByKey(work));
    EXPECT_FALSE(guard->Reported);
    EXPECT_EQ(Seen("Nincs ilyen kulcs!"), t.Told);
    EXPECT_EQ(Nev(), t.Lands);
    EXPECT_EQ(c->LastKey, text::UpperOem(t.Lands));
    EXPECT_EQ(c->SearchOrder, 1);
    CloseAll();
    std::filesystem::remove(Host("ADAT.DAT"));
    std::filesystem::remove(Host("ADAT.IDX"));
    std::filesystem::remove(Host("ADAT.LDX"));
  }
}

TEST_F(SearchTest, EscInTheSearchFormKeepsTheCurrentRecord) {
  MaintContext* c = Load(Line("Anna", "Pécs", "00001"));
  c->RecordNo = 1;
  std::memcpy(work.data(), "ANNA      ", 10);
  Keys({k::kEnter});
  Type("x");
  Keys({k::kEsc, k::kEnter});  // the question before dropping the typed text
  EXPECT_FALSE(SearchByKey(work));
  EXPECT_EQ(c->RecordNo, 1);
  EXPECT_EQ(Nev(), "ANNA      ");
}

TEST_F(SearchTest, RecordNumbersOutsideTheFileAreRefused) {
  MaintContext* c = Load(Line("Anna", "Pécs", "00001") + Line("Bela", "Vác", "00002") +
                         Line("Cili", "Eger", "00003"));
  engine::DeleteRecord(c->Data, 2);
  struct Case {
    std::string Typed;
    bool Found;
    std::string Nev;
  };
  const Case cases[] = {{"0", false, ""}, {"4", false, ""}, {"2", false, ""}, {"3", true, "Cili      "}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.Typed);
    Screens.clear();
    Type(t.Typed);
    Keys({k::kEnter});
    if (!t.Found) Keys({k::kEnter});
    EXPECT_EQ(SearchByNumber(work), t.Found);
    EXPECT_EQ(Seen("Nincs ilyen!"), !t.Found);
    if (t.Found) {
      EXPECT_EQ(Nev(), t.Nev);
      EXPECT_EQ(c->RecordNo, 3);
      EXPECT_EQ(c->LastKey, "CILI      ");
    }
  }
  EXPECT_FALSE(guard->Reported);
}

TEST_F(SearchTest, AFieldThatIsNotStoredSelectsOrder999) {
  MaintContext* c = Load(Line("Anna", "Pécs", "00001"));
  c->SearchOrder = 3;
  Type("abc");
  Keys({k::kEnter});
  EXPECT_TRUE(SearchForm(work));
  EXPECT_EQ(c->SearchOrder, kFreeTextOrder);
  EXPECT_EQ(c->LastKey, "ABC");
  // The list selects by them: the field and its text.
  EXPECT_EQ(c->FreeTextField, 4);
  EXPECT_EQ(c->FreeText, "ABC");
}

TEST_F(SearchTest, ScanningTheSearchFileOffersTheHits) {
  MaintContext* c = Load(Line("Anna", "Pécs", "00001") + Line("Bela", "Síkfőkút", "00002") +
                         Line("Cili", "Eger", "00003") + Line("Denes", "SIKFOKUT", "00004"));
  ASSERT_TRUE(c->SearchOpen);
  c->SearchOrder = 2;
  Type("sik");
  Keys({k::kEnter});          // the search form
  Keys({k::kDown, k::kEnter});  // the second hit of the pick list
  EXPECT_TRUE(SearchForm(work));
  EXPECT_FALSE(guard->Reported);
  EXPECT_EQ(Nev(), "Denes     ");
  EXPECT_EQ(c->RecordNo, 4);
  EXPECT_EQ(c->SearchOrder, 1);
  EXPECT_TRUE(Seen("SIKFOKUT"));
}

TEST_F(SearchTest, NoHitSaysSo) {
  MaintContext* c = Load(Line("Anna", "Pécs", "00001"));
  c->SearchOrder = 2;
  Type("zzz");
  Keys({k::kEnter, k::kEnter});
  EXPECT_FALSE(SearchForm(work));
  EXPECT_TRUE(Seen("Nincs megfelelö!"));
  EXPECT_FALSE(guard->Reported);
}

TEST(FoldTest, TheFoldingTable) {
  struct Case {
    uint8_t From, To;
  };
  // a -> A, í -> I, ó -> O, ú -> U, ő -> Ö, ű -> Ü, á -> Á, é -> É, Í -> I,
  // digits and blanks stay.
  const Case cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {0xA1, 'I'}, {0xA2, 'O'},
                        {0xA3, 'U'}, {0x8B, 0x99}, {0xFB, 0x9A}, {0xA0, 0xB5}, {0x82, 0x90},
                        {0xD6, 'I'}, {'5', '5'}, {' ', ' '}, {0xE0, 'O'}, {0x85, 'U'}};
  for (const Case& t : cases) EXPECT_EQ(FoldChar(t.From), t.To) << int(t.From);
}

// The record test on single records: the field's last byte, the sign of a
// 16-bit integer, storage letters typed in either case, free records.
TEST(RecordMatchesTest, FieldBoundsNumbersAndFreeRecords) {
  // A record of 20 bytes: the scanned field is bytes 11..15.
  auto record = [](std::string_view field, int16_t number = 0) {
    std::vector<uint8_t> r(20, ' ');
    r[4] = 1;
    std::memcpy(r.data() + 10, field.data(), std::min<size_t>(field.size(), 5));
    r[15] = 'Z';  // the byte after the field
    if (field.empty()) {
      r[10] = static_cast<uint8_t>(number & 0xFF);
      r[11] = static_cast<uint8_t>((number >> 8) & 0xFF);
    }
    return r;
  };
  const struct {
    const char* Name;
    std::string Pattern;
    std::vector<uint8_t> Record;
    bool Want;
  } cases[] = {
      {"ends on the field's last byte", "de", record("ABCDE"), true},
      {"the whole field", "ABCDE", record("ABCDE"), true},
      {"not past the field", "EZ", record("ABCDE"), false},
      {"starts on the first byte", "abc", record("ABCDE"), true},
      {"a negative 16-bit integer", std::string("-5\xff") + "I####", record("", -5), true},
      {"its positive twin is no hit", std::string("-5\xff") + "I####", record("", 5), false},
      {"the lowest 16-bit integer", std::string("-32768\xff") + "I######", record("", -32768), true},
      {"a lower-case storage letter", std::string("12\xff") + "i@@", record("", 12), true},
      {"and another value", std::string("12\xff") + "i@@", record("", 21), false},
      {"an empty pattern matches", "", record("ABCDE"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetScanPattern(c.Pattern, 11, 5);
    EXPECT_EQ(RecordMatches(c.Record), c.Want);
    std::vector<uint8_t> free = c.Record;
    free[4] = 0;
    EXPECT_FALSE(RecordMatches(free));
  }
  ResetRecordScan();
}

// Hits in the first and the last record are reached in both directions.
TEST_F(SearchTest, StepsThroughHitsReachTheFirstAndTheLastRecord) {
  MaintContext* c = Load(Line("A1", "KECSKEMET", "00000") + Line("A2", "PECS", "00000") +
                         Line("A3", "SZEGED", "00000") + Line("A4", "KECEL", "00000"));
  const struct {
    std::string Pattern;
    std::vector<int32_t> Hits;
  } cases[] = {{"KEC", {1, 4}}, {"ECS", {1, 2}}, {"szeg", {3}}, {"T", {1}}, {"L", {4}}};
  ScanCache cache(c->Data);
  const auto test = [](std::span<const uint8_t> r, int32_t) { return RecordMatches(r); };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Pattern);
    SetScanPattern(t.Pattern, 11, 20);
    std::vector<int32_t> forward, back;
    for (int32_t n = NextHit(cache, 0, test); n > 0; n = NextHit(cache, n, test)) forward.push_back(n);
    for (int32_t n = PreviousHit(cache, cache.Slots(), test); n > 0; n = PreviousHit(cache, n, test))
      back.insert(back.begin(), n);
    EXPECT_EQ(forward, t.Hits);
    EXPECT_EQ(back, t.Hits);
  }
}

// Home and End of the pick list of hits reach the first and the last hit of
// the file, also when the hits fill many pages of the list.
TEST_F(SearchTest, HomeAndEndOfThePickListReachTheEndsOfTheHits) {
  std::string lines;
  for (int i = 1; i <= 60; ++i) {
    // Records 1, 2, 59 and 60 do not match; every hit shows its own name.
    const bool hit = i > 2 && i < 59;
    lines += Line("N" + std::to_string(100 + i), hit ? "KECSKEMET" : "PECS", "00000");
  }
  MaintContext* c = Load(lines);
  const auto name = [](std::span<const uint8_t> r, int32_t) {
    return std::string(reinterpret_cast<const char*>(r.data()), 10);
  };
  const struct {
    const char* What;
    std::vector<uint8_t> Keys;
    int32_t Chosen;
  } cases[] = {
      {"End", {k::kEnd, k::kEnter}, 58},
      {"End, then Up", {k::kEnd, k::kUp, k::kEnter}, 57},
      {"End twice", {k::kEnd, k::kEnd, k::kEnter}, 58},
      {"down two pages, then Home", {k::kPgDn, k::kPgDn, k::kHome, k::kEnter}, 3},
      {"End, then Home", {k::kEnd, k::kHome, k::kEnter}, 3},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.What);
    for (uint8_t key : t.Keys) Keys({key});
    std::vector<uint8_t> record;
    int32_t n = 0;
    ASSERT_TRUE(PatternSearchList("Hits", c->Data, name, "kecs", 11, 20, record, n));
    EXPECT_EQ(n, t.Chosen);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "N" + std::to_string(100 + t.Chosen));
  }
  EXPECT_FALSE(guard->Reported);
}

// A record that another station (or this one) added, deleted or rewrote
// between two calls of NextMatch is seen by the second; a walk through the
// hits costs a read of the header words and a short read of records a
// call, not three blocks a call (the bench shows the time).
TEST_F(SearchTest, NextMatchSeesWhatAnotherStationChangedBetweenCalls) {
  std::string lines;
  for (int i = 1; i <= 200; ++i) {
    lines += Line("N" + std::to_string(100 + i), i == 10 || i == 150 ? "KECEL" : "PECS", "00000");
  }
  MaintContext* c = Load(lines);
  engine::DataFile other;  // a second station
  engine::OpenDataFile(other, "ADAT.DAT", 40);
  ASSERT_TRUE(engine::OpOk);
  auto rewrite = [](engine::DataFile& f, int32_t n, const char* varos) {
    std::vector<uint8_t> r(40);
    engine::ReadRecordForUpdate(f, n, r.data());
    std::string v = varos;
    v.resize(20, ' ');
    std::memcpy(r.data() + 10, v.data(), 20);
    engine::WriteRecord(f, n, r.data());
  };
  std::vector<uint8_t> record;
  int32_t n = 0;
  ASSERT_TRUE(FirstMatch(c->Data, "kec", 11, 20, record, n));
  ASSERT_EQ(n, 10);
  const struct {
    const char* What;
    std::function<void()> Change;
    int32_t After, Hit;  // Hit 0: none
  } steps[] = {
      {"nothing changed", [] {}, 10, 150},
      {"another station rewrites a record to match", [&] { rewrite(other, 50, "KECSKEMET"); }, 10, 50},
      {"this station rewrites one", [&] { rewrite(c->Data, 60, "KECSKEMET"); }, 50, 60},
      {"another station rewrites it back", [&] { rewrite(other, 60, "PECS"); }, 50, 150},
      {"another station deletes a hit", [&] { engine::DeleteRecord(other, 150); }, 50, 0},
      {"another station adds one",
       [&] {
         int32_t added = 0;
         std::vector<uint8_t> r(40, ' ');
         std::memcpy(r.data(), "N999      KECEL", 15);
         engine::AddRecord(other, added, r.data());
         EXPECT_EQ(added, 150);  // the freed slot
       },
       50, 150},
  };
  for (const auto& t : steps) {
    SCOPED_TRACE(t.What);
    t.Change();
    n = t.After;
    const bool found = NextMatch(c->Data, "kec", 11, 20, record, n);
    EXPECT_EQ(found, t.Hit != 0);
    if (t.Hit != 0) {
      EXPECT_EQ(n, t.Hit);
      EXPECT_EQ(std::string(record.begin() + 10, record.begin() + 13), "KEC");
    }
  }
  engine::CloseDataFile(other);

  // Every record a hit: a call reads the header words and asks about locks
  // and reads once for the few records after the last hit; it no longer
  // refreshes the whole header slot before.
  const platform::SyscallCounts before = platform::CurrentSyscallCounts();
  int hits = 0;
  for (bool more = FirstMatch(c->Data, "N", 1, 10, record, n); more;
       more = NextMatch(c->Data, "N", 1, 10, record, n))
    ++hits;
  EXPECT_EQ(hits, 200);
  EXPECT_LE((platform::CurrentSyscallCounts() - before).Total(), 3u * 200u + 2u);
  EXPECT_FALSE(guard->Reported);
}

// Many records over several blocks: the scan's hits equal a plain scan of
// the data file's bytes, also while another open file holds a record lock.
TEST_F(SearchTest, PatternHitsEqualABruteForceScan) {
  const char* syllables[] = {"ko", "vá", "cs", "ná", "gy", "sí", "mo", "lí", "ré", "ti", "KÍ", "SA"};
  std::mt19937 rng(7);
  std::string lines;
  for (int i = 0; i < 5000; ++i) {
    std::string nev = "N" + std::to_string(100000 + i);
    std::string varos;
    for (int s = 0; s < 5; ++s) varos += syllables[rng() % 12];
    lines += Line(nev, varos, "00000");
  }
  MaintContext* c = Load(lines);
  for (int32_t n = 5; n < 5000; n += 97) engine::DeleteRecord(c->Data, n);

  engine::DataFile other;
  engine::OpenDataFile(other, "ADAT.DAT", 40);
  ASSERT_TRUE(engine::OpOk);
  engine::LockRecord(other, 1234);

  const engine::testing::Bytes file = ReadHost("ADAT.DAT");
  for (const std::string utf8 : {"kí", "SIKO", "vács", "gymo", "réti"}) {
    SCOPED_TRACE(utf8);
    const std::string pattern = platform::Utf8ToCp852(utf8);
    const std::string folded = FoldText(pattern);
    std::vector<int32_t> expected;
    for (size_t n = 1; (n + 1) * 40 <= file.size(); ++n) {
      const uint8_t* r = file.data() + n * 40;
      if (r[4] == 0) continue;
      std::string field(reinterpret_cast<const char*>(r) + 10, 20);
      if (FoldText(field).find(folded) != std::string::npos) expected.push_back(static_cast<int32_t>(n));
    }
    std::vector<int32_t> found;
    std::vector<uint8_t> record;
    int32_t n = 0;
    for (bool more = FirstMatch(c->Data, pattern, 11, 20, record, n); more;
         more = NextMatch(c->Data, pattern, 11, 20, record, n)) {
      found.push_back(n);
      ASSERT_EQ(record.size(), 40u);
      ASSERT_EQ(std::memcmp(record.data(), file.data() + n * 40, 39), 0);
    }
    EXPECT_EQ(found, expected);
    EXPECT_FALSE(expected.empty());
  }
  // Backwards from the end the same hits come in reverse.
  SetScanPattern(platform::Utf8ToCp852("kí"), 11, 20);
  ScanCache cache(c->Data);
  std::vector<int32_t> back;
  for (int32_t n = PreviousHit(cache, cache.Slots(), [](auto r, int32_t) { return RecordMatches(r); });
       n > 0; n = PreviousHit(cache, n, [](auto r, int32_t) { return RecordMatches(r); }))
    back.push_back(n);
  std::vector<int32_t> forward;
  for (int32_t n = NextHit(cache, 0, [](auto r, int32_t) { return RecordMatches(r); }); n > 0;
       n = NextHit(cache, n, [](auto r, int32_t) { return RecordMatches(r); }))
    forward.push_back(n);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, forward);
  engine::UnlockRecord(other, 1234);
  engine::CloseDataFile(other);
}

TEST_F(SearchTest, NumericPatternsCompareTheFormattedValue) {
  WriteParam("R.tr4", {"F1 6 40 0", " C 6 P1 X1 Y10 *KOD", " SE 8 :2 P11 X2 Y10 $(#####.##) *OSSZEG",
                       "L 1 1 60 12 F 1(1) M(2) S Kod Osszeg"});
  bool ok = false;
  MaintContext* c = Open("R NUM", &ok);
  ASSERT_TRUE(ok);
  CurrentContext = c;
  const long double values[] = {123.45L, 5.0L, 123.45L, -123.45L, 1123.45L};
  for (long double v : values) {
    std::vector<uint8_t> r(40, ' ');
    std::memcpy(r.data(), "K0001 ", 6);
    PutExtended(r.data() + 10, v);
    int32_t n = 0;
    engine::AddRecord(c->Data, n, r.data());
  }
  std::vector<uint8_t> w(static_cast<size_t>(c->WorkLen), 0);
  const FieldDef& f = c->Fields[1];
  PutExtended(w.data() + f.WorkPos - 1, 123.45L);
  const std::string pattern = ScanPatternOf(f, w);
  EXPECT_EQ(pattern, std::string("00123.45\xff" "E@@@@@.@@"));
  std::vector<int32_t> found;
  std::vector<uint8_t> record;
  int32_t n = 0;
  for (bool more = FirstMatch(c->Data, pattern, 11, 10, record, n); more;
       more = NextMatch(c->Data, pattern, 11, 10, record, n))
    found.push_back(n);
  // Only the records that show "00123.45": 1123.45 shows as "01123.45"
  // and -123.45 as "-0123.45" (the sign takes the first place).
  EXPECT_EQ(found, (std::vector<int32_t>{1, 3}));
}

}  // namespace
}  // namespace maint::testing

namespace maint::testing {
namespace {

TEST_F(SearchTest, DuplicateKeysAreFoundInTheIndex) {
  MaintContext* c = Load(Line("Anna", "Pécs", "00001") + Line("Bela", "Vác", "00002"));
  std::vector<uint8_t> old = work;
  struct Case {
    uint8_t Mode;
    std::string OldNev, Nev;
    int Key;
  };
  const Case cases[] = {
      {1, "", "bela", 1},  {1, "", "zoli", 0},          // a new record
      {0, "bela", "bela", 0},                          // a key left as it was
      {0, "anna", "bela", 1}, {0, "anna", "Anna", 0},  // changed to another's
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.Nev);
    std::memcpy(old.data(), (t.OldNev + std::string(10 - t.OldNev.size(), ' ')).data(), 10);
    std::memcpy(work.data(), (t.Nev + std::string(10 - t.Nev.size(), ' ')).data(), 10);
    std::string text;
    EXPECT_EQ(HasDuplicateKey(t.Mode, old, work, text), t.Key);
    if (t.Key) {
      EXPECT_EQ(text, "BELA      ");
    }
  }
  (void)c;
}

TEST_F(SearchTest, TheMaintenanceHookRefusesADuplicateKeyAndStaysInTheForm) {
  MaintContext* c = Load(Line("Anna", "Pécs", "00001") + Line("Bela", "Vác", "00002"));
  static int events = 0;
  events = 0;
  c->Event = [](uint8_t, int16_t event, FieldDef*&, const ui::KeySet&, uint8_t&, bool&,
                std::span<const uint8_t>, std::span<uint8_t>) {
    if (event == 99) ++events;
  };
  Type("bela");
  Keys({k::kF10});
  Keys({k::kEnter});  // the message
  Type("z");          // a new text for the first field
  Keys({k::kF10});
  EXPECT_EQ(Run(c, 1, {}, {}, MaintFormHook), k::kF10);
  EXPECT_TRUE(Seen("Ismétlödö kulcs!"));
  EXPECT_TRUE(Seen("BELA"));
  EXPECT_EQ(Nev(), "Z         ");
  EXPECT_EQ(events, 1);  // the context's own hook only for the record stored
}

}  // namespace
}  // namespace maint::testing
