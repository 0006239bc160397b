// The world of tr4's data command tests: the maintenance tests' drive and
// engine, a customer section with a field of every kind written into
// T:\DATA, and the commands run on temporary files.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "data_commands.h"
#include "maint/maint_fixture.h"

namespace tr4::testing {

// Key 1 the code (unique), key 2 the name (duplicates allowed); NEV, the
// code and the name are mandatory; NEV goes into the search file.
inline constexpr char kOpen[] = "UGYF/UGYF UGYF UGYFNEV";

class Tr4Test : public maint::testing::MaintTest {
 protected:
  void SetUp() override {
    MaintTest::SetUp();
    WriteParam("UGYF.tr4",
               {"*UGYF", "F1 7 100 0", "F2 20 0 1",
                " S 7 P1 X1 Y17 K *KOD", " C 20 P8 X2 Y17 K N L *NEV", " N 4 P28 X3 Y17 *IRSZ",
                " D 8 P32 X4 Y17 *ELSO", " B 1 P40 X5 Y17 *AKTIV",
                " SE 13 :2 + P41 X6 Y17 $(###.###.###,##-) *EGYENLEG",
                " N 11 P51 X7 Y17 $(########-#-##) *ADOSZAM", " SI 5 + P62 X8 Y17 *DARAB",
                " C 30 P64 X9 Y17 *MEGJ", " C 6 P94 X10 Y17 *ROVID",
                "L 8 4 72 16 F 1(1) F 2(2) H(Ügyfél)", "Kód@1", "Név@2"});
  }

  // Runs a command on temporary streams: out and err receive their text.
  template <class Command>
  int Run(Command command) {
    std::FILE* o = std::tmpfile();
    std::FILE* e = std::tmpfile();
    const int rc = command(o, e);
    out = Text(o);
    err = Text(e);
    return rc;
  }
  int Export(ExchangeFormat format = ExchangeFormat::Csv, int order = -1,
             const char* open = kOpen) {
    ExportOptions options;
    options.Open = open;
    options.Format = format;
    options.Order = order;
    return Run([&](std::FILE* o, std::FILE* e) { return ExportRecords(options, o, e); });
  }
  // Imports the bytes (written as DATA\in.csv, or in.jsonl).
  int Import(const std::string& bytes, bool dryRun = false, bool update = false,
             const std::string& name = "in.csv", const char* open = kOpen) {
    WriteBytes(name, bytes);
    ImportOptions options;
    options.Open = open;
    options.Input = Host(name);
    options.DryRun = dryRun;
    options.Update = update;
    return Run([&](std::FILE* o, std::FILE* e) { return ImportRecords(options, o, e); });
  }
  int Check() {
    return Run([&](std::FILE* o, std::FILE* e) { return CheckSection(kOpen, o, e); });
  }
  // The data files' bytes, to show that a command changed nothing.
  std::vector<engine::testing::Bytes> Files() const {
    std::vector<engine::testing::Bytes> files;
    for (const char* name : {"UGYF.DAT", "UGYF.IDX", "UGYFNEV.idx", "UGYF.LDX"})
      files.push_back(std::filesystem::exists(Host(name)) ? ReadHost(name)
                                                           : engine::testing::Bytes{});
    return files;
  }

  std::string out, err;

 private:
  static std::string Text(std::FILE* f) {
    std::string s;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
  }
};

inline constexpr char kHeader[] = "KOD,NEV,IRSZ,ELSO,AKTIV,EGYENLEG,ADOSZAM,DARAB,MEGJ,ROVID\r\n";

}  // namespace tr4::testing
