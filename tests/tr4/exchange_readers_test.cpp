// The CSV and JSON Lines readers: what spreadsheets and other systems write
// comes apart into the right fields, with the line each record starts on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csv.h"
#include "json_lines.h"

namespace tr4 {
namespace {

// One reader case: the input, the separator the reader must detect, and each record's fields with
// the line it starts on, in reading order.
struct CsvCase {
  const char* Name;
  std::string Input;
  char Separator;
  std::vector<std::vector<std::string>> Records;
  std::vector<int> Lines;
};

TEST(CsvReaderTest, SplitsRecordsAsSpreadsheetsWriteThem) {
  const CsvCase cases[] = {
      {"commas, LF, no end", "a,b\n1,2", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"semicolons, CR LF, BOM", "\xEF\xBB\xBF" "a;b\r\n1,5;2\r\n", ';', {{"a", "b"}, {"1,5", "2"}}, {1, 2}},
      {"quoted separator, quotes and line break", "a,b\r\n\"x,\"\"y\"\"\r\nz\",2\r\n3,4\r\n", ',',
       {{"a", "b"}, {"x,\"y\"\r\nz", "2"}, {"3", "4"}}, {1, 2, 4}},
      {"empty lines skipped, empty fields kept", "a,b\n\n,\n\r\n1,\n", ',', {{"a", "b"}, {"", ""}, {"1", ""}},
       {1, 3, 5}},
      {"a lone CR ends a line", "a\r1\r", ',', {{"a"}, {"1"}}, {1, 2}},
      {"a separator inside quotes does not count for the choice", "\"a;b;c\",d\n", ',', {{"a;b;c", "d"}}, {1}},
  };
  for (const CsvCase& c : cases) {
    // The separator is fixed from the input when the reader is built, so it is checked before any
    // record is read; text inside quotes such as "a;b;c" plays no part in the choice.
    CsvReader reader(c.Input);
    EXPECT_EQ(reader.Separator(), c.Separator) << c.Name;
    std::vector<std::vector<std::string>> records;
    std::vector<int> lines;
    CsvRecord r;
    std::string error;
    // Next fills r and returns true for each record; at the end it returns false, and a clean
    // input must leave error empty.
    while (reader.Next(r, error)) {
      records.push_back(r.Fields);
      lines.push_back(r.Line);
    }
    EXPECT_EQ(error, "") << c.Name;
    EXPECT_EQ(records, c.Records) << c.Name;
    EXPECT_EQ(lines, c.Lines) << c.Name;
  }
}

TEST(CsvReaderTest, ReportsBrokenQuotesWithTheirLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\n1\n\"open\n", "line 3: a quote opened here is never closed"},
      {"a\n\"x\"y\n", "line 2: text after a closing quote"},
  };
  for (const auto& [input, expected] : cases) {
    CsvReader reader(input);
    CsvRecord r;
    std::string error;
    // Read to the end; only the error left by the last call matters.
    while (reader.Next(r, error)) {
    }
    EXPECT_EQ(error, expected) << input;
  }
}

// Writing fields with CsvField and reading the line back must give each field unchanged, including
// the empty one, outer blanks, a separator, quotes and a CR LF.
TEST(CsvReaderTest, FieldsWrittenComeBackAsTheyWere) {
  const std::vector<std::string> fields = {"plain", "", "a,b", "say \"hi\"", "two\r\nlines", " pad "};
  std::string line;
  // A comma goes before every field but the first.
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + CsvField(fields[i]);
  const std::string input = line + "\r\n";
  CsvReader reader(input);
  CsvRecord r;
  std::string error;
  // ASSERT stops here if the line cannot be read, so fields are not compared after a failure.
  ASSERT_TRUE(reader.Next(r, error)) << error;
  EXPECT_EQ(r.Fields, fields);
}

TEST(JsonLinesTest, ReadsFlatObjectsAndRefusesTheRest) {
  std::vector<JsonMember> m;
  std::string error;
  // Members come back in order with text values: strings unescaped, numbers exactly as written,
  // true as its word and null as an empty string.
  ASSERT_TRUE(ParseJsonLine(R"({"A":"x\"y","B":-12.50,"C":true,"D":null,"E":7})", m, error)) << error;
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[0].Value, "x\"y");
  EXPECT_EQ(m[1].Value, "-12.50");  // the number as written, not as a double prints it
  EXPECT_EQ(m[2].Value, "true");
  EXPECT_EQ(m[3].Value, "");
  EXPECT_EQ(m[4].Value, "7");
  const std::pair<std::string, std::string> bad[] = {
      {R"({"A":1,"A":2})", "the member \"A\" is given twice"},
      {R"({"A":{"B":1}})", "the value of \"A\" is an object"},
      {R"({"A":[1]})", "the value of \"A\" is an array"},
      {R"([1,2])", "the line is an array, not an object"},
      {R"("text")", "the line is not an object"},
      {"{\"A\":\"\xE9\"}", "not valid JSON"},
      {R"({"A":1} x)", "not valid JSON"},
  };
  // Every bad line must be refused; only the start of the error is compared, so the message may go
  // on with detail.
  for (const auto& [line, expected] : bad) {
    EXPECT_FALSE(ParseJsonLine(line, m, error)) << line;
    EXPECT_EQ(error.substr(0, expected.size()), expected) << line << ": " << error;
  }
  EXPECT_EQ(JsonString("a\"b\\c\n\x01"), R"("a\"b\\c\n\u0001")");
}

}  // namespace
}  // namespace tr4
