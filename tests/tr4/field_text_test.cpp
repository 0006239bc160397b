// A field's value in an exchange file and back, kind by kind: what is
// stored for a value, what export writes for it, and the forms that do
// not fit the field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_text.h"

namespace tr4 {
namespace {

// Builds a single field named F at position 1; StoreLen follows storage, 10 bytes for 'E', 2 for
// 'I', 8 for 'R' and otherwise the width, so the test's work buffer has the stored size.
maint::FieldDef Field(char kind, char storage, int width, int decimals, bool sign,
                      const char* picture = "") {
  maint::FieldDef f;
  f.Name = "F";
  f.Kind = kind;
  f.Storage = storage;
  f.Width = static_cast<int16_t>(width);
  f.Decimals = static_cast<int16_t>(decimals);
  f.SignFlag = sign;
  f.Picture = picture;
  f.StoreLen = static_cast<int16_t>(storage == 'E' ? 10 : storage == 'I' ? 2 : storage == 'R' ? 8 : width);
  f.WorkPos = 1;
  f.FilePos = 1;
  return f;
}

struct Case {
  const char* Name;
  maint::FieldDef Field;
  const char* Value;
  const char* Stored;    // the work record's bytes ('C' storage); null: not checked
  const char* Exported;  // what export writes back; null: refused
};

// For 'C' storage of signed numbers the width counts a trailing sign byte: "-12.5" in width 7 with
// 2 decimals stores "001250-", 99.99 fills width 5 as "9999+", and 100.00 needs one digit more and
// is refused.
TEST(FieldTextTest, ValuesAreStoredAndWrittenBackByKind) {
  // Six-digit dates keep two year digits, so 36 reads as 1936 and 35 as 2035; 1935 is refused
  // because its stored digits would read back as 2035.
  const Case cases[] = {
      {"date, 8 digits", Field('D', 'C', 8, 0, false), "2024-02-29", "20240229", "2024-02-29"},
      {"date as its digits", Field('D', 'C', 8, 0, false), "20260213", "20260213", "2026-02-13"},
      {"date, 6 digits, 20th century", Field('D', 'C', 6, 0, false), "1936-01-01", "360101", "1936-01-01"},
      {"date, 6 digits, 21st century", Field('D', 'C', 6, 0, false), "2035-12-31", "351231", "2035-12-31"},
      {"a year a 6-digit date reads otherwise", Field('D', 'C', 6, 0, false), "1935-01-01", nullptr, nullptr},
      {"month, 4 digits", Field('D', 'C', 4, 0, false), "2024-02", "2402", "2024-02"},
      {"empty date", Field('D', 'C', 8, 0, false), "", "        ", ""},
      {"yes as Igen", Field('B', 'C', 1, 0, false), "igen", "I", "I"},
      {"no as false", Field('B', 'C', 1, 0, false), "false", "N", "N"},
      {"signed number", Field('S', 'C', 7, 2, true), "-12.5", "001250-", "-12.50"},
      {"comma as decimal point", Field('S', 'C', 5, 1, false), "12,5", "00125", "12.5"},
      {"negative zero is zero", Field('S', 'C', 4, 0, true), "-0", "000+", "0"},
      {"leading zeros of a number", Field('S', 'C', 4, 0, false), "0042", "0042", "42"},
      {"all places used", Field('S', 'C', 5, 2, true), "99.99", "9999+", "99.99"},
      {"one place too many", Field('S', 'C', 5, 2, true), "100.00", nullptr, nullptr},
      {"a double", Field('S', 'R', 9, 3, false), "0.125", nullptr, "0.125"},
      {"an extended real", Field('S', 'E', 13, 2, true), "-1234567.89", nullptr, "-1234567.89"},
      {"an integer", Field('S', 'I', 5, 0, true), "-32767", nullptr, "-32767"},
      {"digit code by its picture", Field('N', 'C', 6, 0, false, "###-###"), "123-456", "123456", "123456"},
      {"a short digit code fills with zeros", Field('N', 'C', 6, 0, false), "12", "120000", "120000"},
      {"leading zeros of a code stay", Field('N', 'C', 4, 0, false), "0600", "0600", "0600"},
      {"text padded", Field('C', 'C', 5, 0, false), "ab", "ab   ", "ab"},
      {"leading blanks of a text stay", Field('C', 'C', 5, 0, false), "  ab ", "  ab ", "  ab"},
      {"a line break becomes a blank", Field('C', 'C', 5, 0, false), "a\r\nb", "a b  ", "a b"},
      {"accents in code page 852", Field('C', 'C', 3, 0, false), "őű", "\x8B\xFB ", "őű"},
  };
  for (const Case& c : cases) {
    // Filled with 0xEE so a refused value can be shown to leave every byte as it was.
    std::vector<uint8_t> work(static_cast<size_t>(c.Field.StoreLen), 0xEE);
    std::string reason;
    const bool stored = StoreImportedValue(c.Field, c.Value, work, reason);
    EXPECT_EQ(stored, c.Exported != nullptr) << c.Name << ": " << reason;
    // A refused value must come with a reason and leave the buffer untouched.
    if (!stored) {
      EXPECT_FALSE(reason.empty()) << c.Name;
      EXPECT_EQ(work, std::vector<uint8_t>(work.size(), 0xEE)) << c.Name << ": a refused value was stored";
      continue;
    }
    // Bytes are checked only for the cases that give them; binary storages are checked only
    // through the export round trip.
    if (c.Stored) EXPECT_EQ(std::string(work.begin(), work.end()), c.Stored) << c.Name;
    // Export reads the stored bytes back: numbers drop leading zeros ("0042" gives "42") and
    // negative zero gives "0", while digit codes keep theirs and text loses trailing blanks but
    // not leading ones.
    EXPECT_EQ(ExportValue(c.Field, work).Text, c.Exported) << c.Name;
  }
}

}  // namespace
}  // namespace tr4
