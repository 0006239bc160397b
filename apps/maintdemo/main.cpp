// maintdemo: the record maintenance screen in a real terminal, over a small
// customer file in DIR (made on the first run, with a few records).
//
//   maintdemo DIR
//
// The list shows the customers in the order of their code; Enter corrects
// one, Ins or R enters new ones, T or Del deletes, K searches (by code, by
// name, or by a pattern in the town, which is scanned in the search file),
// F7 sets a filter, Esc ends. The form has typed fields of every storage:
// text, a sum held as a 10-byte real, a date, a yes/no field and a count
// held as a 16-bit integer; the name and the code must not be empty.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "maint/field_storage.h"
#include "maint/maint_screen.h"
#include "maint/param_file.h"
#include "maint/param_lines.h"
#include "maint/record_store.h"
#include "platform/cp852.h"
#include "ui/console_setup.h"
#include "updater/startup.h"

namespace {

// The parameter section (UTF-8 here, code page 852 in the file).
const char* const kSection[] = {
    "*VEVO",
    "F1 5 80 0",
    "F2 20 0 1",
    " C 5 P1 X1 Y14 K N *KOD &A vevő kódja (betűk és számok)",
    " C 20 P6 X2 Y14 K N L *NEV &A vevő neve",
    " C 15 P26 X3 Y14 L *VAROS",
    " SE 10 :2 P41 X4 Y14 $(#######,##) *OSSZEG",
    " D 8 P51 X5 Y14 *DATUM &Dátum: ééééhhnn",
    " B 1 P59 X6 Y14 *AKTIV",
    " SI 5 + P60 X7 Y14 *DB",
    "BW 1 3 80 22",
    "BM KOD NEV VAROS OSSZEG AKTIV",
    "BF ##### #################### ############### #######,## #",
    "B1 Kód  Név                  Város           Összeg     A",
    "L 12 6 68 16 F 1(1) F 2(2) M(3) H( Vevő ) S Kód Név Város",
    "Kód        @1",
    "Név        @2",
    "Város      @3",
    "Összeg     @4",
    "Dátum      @5",
    "Aktív      @6",
    "Darab      @7",
};

struct Customer {
  const char* Kod;
  const char* Nev;
  const char* Varos;
  double Osszeg;
  const char* Datum;
  char Aktiv;
  int Db;
};
const Customer kCustomers[] = {
    {"A001", "Kovács Béla", "Pécs", 12345.5, "20240115", 'I', 3},
    {"A002", "Nagy Éva", "Síkfőkút", 800, "20231201", 'N', -2},
    {"B010", "Szabó Imre", "Győr", 0, "", 'I', 0},
    {"C100", "Tóth Anna", "Eger", 99999.99, "20250630", 'I', 32767},
};

void WriteSection(const std::string& path) {
  std::string bytes;
  for (const char* line : kSection) bytes += maint::EncodeParamLine(platform::Utf8ToCp852(line));
  std::ofstream(path, std::ios::binary) << bytes;
}

void AddSamples(maint::MaintContext& c) {
  std::vector<uint8_t> work(static_cast<size_t>(c.WorkLen));
  for (const Customer& k : kCustomers) {
    maint::ClearWorkRecord(c.Fields, work);
    maint::StoreEditText(c.Fields[0], k.Kod, work);
    maint::StoreEditText(c.Fields[1], platform::Utf8ToCp852(k.Nev), work);
    maint::StoreEditText(c.Fields[2], platform::Utf8ToCp852(k.Varos), work);
    maint::PutExtended(work.data() + c.Fields[3].WorkPos - 1, k.Osszeg);
    maint::StoreEditText(c.Fields[4], k.Datum, work);
    maint::StoreEditText(c.Fields[5], std::string(1, k.Aktiv), work);
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(k.Db));
    work[static_cast<size_t>(c.Fields[6].WorkPos - 1)] = static_cast<uint8_t>(v);
    work[static_cast<size_t>(c.Fields[6].WorkPos)] = static_cast<uint8_t>(v >> 8);
    maint::StoreNewRecordQuiet(work, false);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: maintdemo DIR\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  if (chdir(argv[1]) != 0) {
    std::fprintf(stderr, "maintdemo: cannot enter %s\n", argv[1]);
    return 1;
  }
  const bool fresh = !std::filesystem::exists("VEVO.DAT");
  WriteSection("VEVO.tr4");
  updater::StartProgram(argc, argv);
  ui::TerminalMode = ui::TerminalModeFromEnvironment();
  ui::ConsoleSetup();
  ui::StartToolkitModule();
  auto context = std::make_unique<maint::MaintContext>();
  if (!maint::OpenMaintContext(*context, "VEVO/VEVO VEVO VEVONEV", nullptr, nullptr)) {
    ui::ConsoleShutdown();
    std::fprintf(stderr, "maintdemo: the parameter section does not open\n");
    updater::EndProgram(1);
  }
  maint::CurrentContext = context.get();
  if (fresh) AddSamples(*context);
  console::FillRect(1, 1, 80, 25, 0xB1, 0x13);
  console::SetTextAttr(0x1F);
  maint::ShowMaintScreen(*context);
  maint::MaintainRecords();
  maint::HideMaintScreen();
  maint::CloseMaintContext(*context);
  updater::EndProgram(0);
}
