// Export, import and check over a section with a field of every kind: the
// round trip, what import refuses (each refusal with its line and field,
// nothing changed), the dry run, the update, and a wrong index key that
// only the content check finds.
#include <gtest/gtest.h>

#include "engine/index_check.h"
#include "engine/index_file.h"
#include "tr4/tr4_fixture.h"

namespace tr4::testing {
namespace {

// Two lines in reverse key order. The first fills every field: a negative balance, a tax number
// with hyphens, and a quoted remark holding a comma and doubled quotes. The second leaves the
// date, tax number and remark empty.
const std::string kTwo = std::string(kHeader) +
                         "2,Szabó Béla,1011,2024-02-29,I,-1234.50,12345678-1-23,-17,\"Hívja, ha \"\"sürgős\"\"\",\r\n"
                         "1,Kovács Anna,0600,,N,0.00,,3,,abc\r\n";

TEST_F(Tr4Test, ExportedRecordsImportIntoAnEmptyFolderAndExportTheSame) {
  // Import returns 0 when no line is refused, and its report goes to out.
  ASSERT_EQ(Import(kTwo), 0) << out;
  EXPECT_EQ(out, "2 lines: 2 added, 0 corrected, 0 refused\n");
  // Export needs the data files that this import made.
  ASSERT_EQ(Export(), 0) << err;
  // Key order; names upper-cased as typed input does; a picture's form taken
  // as its digits; an empty date and an empty digit code empty.
  const std::string csv = std::string(kHeader) +
                          "1,KOVÁCS ANNA,0600,,N,0.00,,3,,abc\r\n"
                          "2,SZABÓ BÉLA,1011,2024-02-29,I,-1234.50,12345678123,-17,\"Hívja, ha "
                          "\"\"sürgős\"\"\",\r\n";
  EXPECT_EQ(out, csv);
  ASSERT_EQ(Export(ExchangeFormat::JsonLines), 0);
  const std::string json = out;
  EXPECT_NE(json.find("{\"KOD\":2,\"NEV\":\"SZABÓ BÉLA\",\"IRSZ\":\"1011\",\"ELSO\":\"2024-02-29\","
                      "\"AKTIV\":true,\"EGYENLEG\":-1234.50,\"ADOSZAM\":\"12345678123\",\"DARAB\":-17,"
                      "\"MEGJ\":\"Hívja, ha \\\"sürgős\\\"\",\"ROVID\":\"\"}\n"),
            std::string::npos)
      << json;
  EXPECT_EQ(Check(), 0) << out;

  // The same through JSON Lines into a second, empty folder.
  std::filesystem::create_directory(Host("B"));
  // The second folder needs the same parameter file, so that it describes the same section.
  std::filesystem::copy_file(Host("UGYF.tr4"), Host("B/UGYF.tr4"),
                             std::filesystem::copy_options::overwrite_existing);
  WriteBytes("all.jsonl", json);
  // The import below runs in folder B, whose data files do not exist yet.
  ASSERT_EQ(platform::ChangeFolder("T:\\DATA\\B"), 0);
  ImportOptions options;
  options.Open = kOpen;
  options.Input = Host("all.jsonl");
  // ImportRecords is called directly with the JSON Lines file as its input. Both later exports
  // must match the first folder's byte for byte.
  ASSERT_EQ(Run([&](std::FILE* o, std::FILE* e) { return ImportRecords(options, o, e); }), 0) << out;
  ASSERT_EQ(Export(), 0);
  EXPECT_EQ(out, csv);
  ASSERT_EQ(Export(ExchangeFormat::JsonLines), 0);
  EXPECT_EQ(out, json);
  EXPECT_EQ(Check(), 0) << out;
}

TEST_F(Tr4Test, ExportFollowsTheOrderAskedFor) {
  ASSERT_EQ(Import(std::string(kHeader) + "1,Zoltán,,,,,,,,\r\n2,Ádám,,,,,,,,\r\n3,Béla,,,,,,,,\r\n"), 0);
  // Collects the first byte of each line after the header; every code here is a single digit. The
  // loop ends because the export ends with CR LF: after the last line, p equals out.size().
  auto codes = [&] {
    std::string s;
    for (size_t p = out.find("\r\n") + 2; p < out.size(); p = out.find("\r\n", p) + 2)
      s += out[p];
    return s;
  };
  // The second argument picks the order: 1 by code, 2 by the name index. 0 also gives 123 here,
  // which is the order the lines were added in.
  ASSERT_EQ(Export(ExchangeFormat::Csv, 1), 0);
  EXPECT_EQ(codes(), "123");
  ASSERT_EQ(Export(ExchangeFormat::Csv, 2), 0);
  // Names in the index's byte order: "BÉLA" before "ZOLTÁN" before "ÁDÁM".
  EXPECT_EQ(codes(), "312");
  ASSERT_EQ(Export(ExchangeFormat::Csv, 0), 0);
  EXPECT_EQ(codes(), "123");
  // A key number the section does not have makes Export fail with exit code 1.
  EXPECT_EQ(Export(ExchangeFormat::Csv, 3), 1);
  EXPECT_NE(err.find("no key 3"), std::string::npos);
}

TEST_F(Tr4Test, ASectionWithoutKeysExportsInRecordOrderAndChecksItsSearchFile) {
  // A section whose parameters define one text field and no index.
  WriteParam("JEGYZET.tr4", {"*JEGYZET", "F1 0 30 0", " C 30 P1 X1 Y17 L *SZOVEG", "L 8 4 72 16"});
  const char* open = "JEGYZET/JEGYZET JEGYZET";
  ASSERT_EQ(Import("SZOVEG\r\nharmadik\r\nelső\r\n", false, false, "in.csv", open), 0) << out << err;
  ASSERT_EQ(Export(ExchangeFormat::Csv, -1, open), 0) << err;
  // With -1 the records come back in the order they were imported, not sorted.
  EXPECT_EQ(out, "SZOVEG\r\nharmadik\r\nelső\r\n");
  EXPECT_EQ(Run([&](std::FILE* o, std::FILE* e) { return CheckSection(open, o, e); }), 0) << out;
  // The check still compares the search file even though there is no index.
  EXPECT_EQ(out, "ok: 2 records; 0 indexes and the search file agree with the data file\n");
}

// The header "NÉV" is accepted for the field NEV.
TEST_F(Tr4Test, ASpreadsheetsCsvImports) {
  // Semicolons, CR LF, a byte order mark, quoted fields holding the
  // separator, quotes and a line break, accented names, "," decimals.
  const std::string csv =
      "\xEF\xBB\xBFKOD;NÉV;EGYENLEG;MEGJ\r\n"
      "7;Árvíztűrő Tükör Kft;-12,5;\"első; \"\"második\"\"\r\nharmadik\"\r\n";
  ASSERT_EQ(Import(csv), 0) << out;
  ASSERT_EQ(Export(), 0);
  // The line break inside the quoted field comes back as a blank. Columns the input lacks take
  // their empty forms (N, 0), and -12,5 becomes -12.50.
  EXPECT_EQ(out, std::string(kHeader) +
                     "7,ÁRVÍZTŰRŐ TÜKÖR KFT,,,N,-12.50,,0,\"első; \"\"második\"\" harmadik\",\r\n");
}

struct BadLine {
  const char* Name;
  // The line from the report that names the refusal.
  std::string Line;      // after the header
  const char* Expected;  // the report's line
};

TEST_F(Tr4Test, BadLinesAreRefusedWithTheirLineAndFieldAndChangeNothing) {
  // One existing record, so that the duplicate case has a key to collide with.
  ASSERT_EQ(Import(std::string(kHeader) + "1,Kovács Anna,,,,,,,,\r\n"), 0);
  const BadLine cases[] = {
      {"letter in a number", "2,Név,,,,12a.00,,,,", "line 2, field EGYENLEG: \"12a.00\" is not a number"},
      {"number too wide", "2,Név,,,,12345678901.00,,,,",
       "line 2, field EGYENLEG: more than 10 digits before the decimal point"},
      {"wider than the picture", "2,Név,,,,1234567890.00,,,,",
       "line 2, field EGYENLEG: more than the 9 digits its picture shows"},
      {"too many decimals", "2,Név,,,,1.234,,,,", "line 2, field EGYENLEG: more than 2 decimals"},
      {"integer field beyond 32767", "2,Név,,,,,,32768,,", "line 2, field DARAB: more than 32767"},
      {"a fraction in an integer field", "2,Név,,,,,,1.5,,", "line 2, field DARAB: a whole number is wanted"},
      {"negative without a sign place", "-2,Név,,,,,,,,",
       "line 2, field KOD: a negative number in a field without a sign"},
      {"duplicate code in the file", "1,Más Név,,,,,,,,",
       "line 2, field KOD: the key \"0000001\" exists in the file (record 1)"},
      {"impossible date", "2,Név,,2026-02-30,,,,,,", "line 2, field ELSO: \"2026-02-30\" is no real day"},
      {"not a date", "2,Név,,30.02.2026,,,,,,",
       "line 2, field ELSO: \"30.02.2026\" is not a date (YYYY-MM-DD)"},
      {"missing mandatory value", "2,,,,,,,,,", "line 2, field NEV: a value is mandatory"},
      {"too many fields", "2,Név,,,,,,,,,x", "line 2: 11 fields where the header names 10"},
      {"too few fields", "2,Név", "line 2: 2 fields where the header names 10"},
      {"invalid UTF-8", "2,N\xE9v,,,,,,,,", "line 2, field NEV: bytes that are not UTF-8"},
      {"not in code page 852", "2,Név €,,,,,,,,",
       "line 2, field NEV: the character \"€\", which code page 852 lacks"},
      {"text too long", "2,Név,,,,,,,,abcdefg", "line 2, field ROVID: longer than 6 characters"},
      {"letter in a digit code", "2,Név,10a1,,,,,,,", "line 2, field IRSZ: \"10a1\" is not a digit code"},
      {"digit code too long", "2,Név,10111,,,,,,,", "line 2, field IRSZ: more than 4 digits"},
      {"neither yes nor no", "2,Név,,,talán,,,,,", "line 2, field AKTIV: \"talán\" is neither I nor N"},
      {"a control character", "2,Név\x01,,,,,,,,", "line 2, field NEV: a control character (code 1)"},
  };
  // Snapshot of every file. Each refused import must leave all of them byte for byte the same.
  const auto before = Files();
  for (const BadLine& c : cases) {
    // A single refused line makes the exit code 1.
    EXPECT_EQ(Import(std::string(kHeader) + c.Line + "\r\n"), 1) << c.Name;
    EXPECT_NE(out.find(std::string(c.Expected) + "\n"), std::string::npos) << c.Name << ": " << out;
    EXPECT_NE(out.find("1 lines: 0 added, 0 corrected, 1 refused"), std::string::npos) << c.Name;
    EXPECT_EQ(Files(), before) << c.Name;
  }
}

TEST_F(Tr4Test, AKeyRepeatedWithinTheInputIsRefusedOnItsSecondLine) {
  // Only the second line with code 5 is refused; the other two are added even though the exit code
  // is 1.
  EXPECT_EQ(Import(std::string(kHeader) + "5,Első,,,,,,,,\r\n5,Második,,,,,,,,\r\n6,Harmadik,,,,,,,,\r\n"), 1);
  EXPECT_NE(out.find("line 3, field KOD: the key \"0000005\" repeats line 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("3 lines: 2 added, 0 corrected, 1 refused"), std::string::npos) << out;
  // After this partial import the indexes still agree with the data.
  EXPECT_EQ(Check(), 0) << out;
}

TEST_F(Tr4Test, AnUnknownColumnImportsNothing) {
  // A column unknown to the section stops the whole import before any line is added.
  EXPECT_EQ(Import("KOD,NEV,SZULETETT\r\n1,Név,2000\r\n"), 1);
  EXPECT_NE(out.find("line 1, field SZULETETT: no such field in the section\n"), std::string::npos) << out;
  EXPECT_NE(out.find("nothing imported"), std::string::npos);
  // With a .jsonl name the input is read as JSON Lines, where an unknown key is refused the same
  // way.
  EXPECT_EQ(Import("{\"KOD\":1,\"NEV\":\"Név\",\"KOR\":3}\n", false, false, "in.jsonl"), 1);
  EXPECT_NE(out.find("line 1: field KOR: no such field in the section\n"), std::string::npos) << out;
  EXPECT_EQ(Import("{\"KOD\":1,\"NEV\":\"Név\"\n", false, false, "in.jsonl"), 1);
  EXPECT_NE(out.find("line 1: not valid JSON"), std::string::npos) << out;
  // The data files exist now (the import opened them), empty.
  ASSERT_EQ(Export(), 0);
  EXPECT_EQ(out, kHeader);
}

TEST_F(Tr4Test, ADryRunReportsAndChangesNothing) {
  // Into an empty folder: no file is made.
  EXPECT_EQ(Import(kTwo, true), 0) << err;
  // A dry run into an empty folder reports what would happen and creates no data file.
  EXPECT_EQ(out, "2 lines: 2 would be added, 0 would be corrected, 0 refused (dry run: nothing changed)\n");
  EXPECT_FALSE(std::filesystem::exists(Host("UGYF.DAT")));
  ASSERT_EQ(Import(kTwo), 0);
  const auto before = Files();
  // A dry run still checks keys against the existing file and returns 1 on any refusal.
  EXPECT_EQ(Import(std::string(kHeader) + "3,Új,,,,,,,,\r\n1,Kovács Anna,,,,,,,,\r\n", true), 1);
  EXPECT_NE(out.find("line 3, field KOD: the key \"0000001\" exists in the file"), std::string::npos) << out;
  EXPECT_NE(out.find("2 lines: 1 would be added, 0 would be corrected, 1 refused"), std::string::npos) << out;
  EXPECT_EQ(Files(), before);
}

TEST_F(Tr4Test, UpdateCorrectsTheRecordOfKeyOneAndKeepsColumnsTheLineLacks) {
  ASSERT_EQ(Import(kTwo), 0);
  // The third argument turns on update. The line with code 1 replaces only NEV and EGYENLEG; code
  // 3 is new and gets the empty forms of the other columns.
  ASSERT_EQ(Import("KOD,NEV,EGYENLEG\r\n1,Kovács Anikó,99.90\r\n3,Új Ügyfél,1\r\n", false, true), 0) << out;
  EXPECT_EQ(out, "2 lines: 1 added, 1 corrected, 0 refused\n");
  ASSERT_EQ(Export(), 0);
  EXPECT_NE(out.find("1,KOVÁCS ANIKÓ,0600,,N,99.90,,3,,abc\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("3,ÚJ ÜGYFÉL,,,N,1.00,,0,,\r\n"), std::string::npos) << out;
  EXPECT_EQ(Check(), 0) << out;
  // Without --update the same code is a duplicate.
  EXPECT_EQ(Import("KOD,NEV\r\n1,Kovács Anikó\r\n"), 1);
}

TEST_F(Tr4Test, CheckFindsAnIndexEntryWithAWrongKeyThatTheEngineCheckPasses) {
  ASSERT_EQ(Import(kTwo), 0);
  ASSERT_EQ(Check(), 0) << out;
  EXPECT_EQ(out, "ok: 2 records; 2 indexes and the search file agree with the data file\n");
  {
    // Record 1 (SZABÓ BÉLA) gets the name key of someone else.
    engine::IndexFile ix;
    // The name index, whose keys are 20 bytes, as the padded key below shows.
    engine::OpenIndex(ix, "UGYFNEV.idx", 20, true);
    ASSERT_TRUE(engine::OpOk);
    int32_t ref = 1;
    // The key is stored padded with blanks and in code page 852, so it must be built the same way
    // for DeleteKey to find it.
    std::string key = "SZABÓ BÉLA          ";
    key = platform::Utf8ToCp852(key);
    engine::DeleteKey(ix, ref, key);
    ASSERT_TRUE(engine::OpOk);
    std::string wrong = "NAGY PÉTER";
    wrong = platform::Utf8ToCp852(wrong);
    // The same record number is put back under another name, so the index stays well formed.
    engine::AddKey(ix, 1, wrong);
    ASSERT_TRUE(engine::OpOk);
    engine::DataFile data;
    engine::OpenDataFile(data, "UGYF.DAT", 100);
    // The engine's own check finds no fault, because the structure is sound and only the content
    // is wrong.
    EXPECT_TRUE(engine::CheckIndex(ix, &data).Faults.empty());
    engine::CloseDataFile(data);
    engine::CloseIndex(ix);
  }
  // Check rebuilds each record's key and compares it with the index entry.
  EXPECT_EQ(Check(), 1);
  EXPECT_EQ(out, "UGYFNEV.idx: the entry of record 1 reads \"NAGY PÉTER\", the record's key is "
                 "\"SZABÓ BÉLA          \"\n")
      << out;
}

TEST_F(Tr4Test, CheckFindsASearchRecordOutOfStep) {
  ASSERT_EQ(Import(kTwo), 0);
  engine::testing::Bytes ldx = ReadHost("UGYF.LDX");
  // The search record of record 2 (20 bytes of NEV, no padding) gets a letter changed.
  ldx[2 * 20 + 1] ^= 0x01;
  WriteHost("UGYF.LDX", ldx);
  EXPECT_EQ(Check(), 1);
  EXPECT_EQ(out, "UGYF.LDX: record 2 differs from its data record\n") << out;
}

TEST_F(Tr4Test, ReadOnlyCommandsRefuseMissingAndCutFilesAndMakeNothing) {
  // Export and Check refuse a folder without data files, with exit code 1.
  EXPECT_EQ(Export(), 1);
  EXPECT_NE(err.find("UGYF.DAT: no such file"), std::string::npos) << err;
  EXPECT_EQ(Check(), 1);
  // Check did not create the missing file.
  EXPECT_FALSE(std::filesystem::exists(Host("UGYF.DAT")));
  ASSERT_EQ(Import(kTwo), 0);
  engine::testing::Bytes dat = ReadHost("UGYF.DAT");
  // Cutting 3 bytes leaves a size that is not a multiple of the 100-byte record, and both Export
  // and Import refuse it.
  dat.resize(dat.size() - 3);
  WriteHost("UGYF.DAT", dat);
  EXPECT_EQ(Export(), 1);
  EXPECT_NE(err.find("are not whole records of 100 bytes"), std::string::npos) << err;
  EXPECT_EQ(Import(kTwo), 1);
  EXPECT_NE(err.find("are not whole records of 100 bytes"), std::string::npos) << err;
}

}  // namespace
}  // namespace tr4::testing
