// termek, the product register ("Termék-nyilvántartás"): a small program of
// the suite's kind written on the installed framework, as an example of how
// one is made (docs/writing_a_program.md walks through it).
//
//   termek [FOLDER]   the register in FOLDER (the current folder by default;
//                     missing files are made empty)
//
// The parameter file TERMEK.tr4 (and TERMEK.pr4, which the index rebuild
// reads) lies beside the program; the data files TERMEK.DAT, TERMEK.IDX,
// TERMEK.LDX and TERMEKNEV.idx in the data folder.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/screen.h"
#include "engine/data_file.h"
#include "maint/field_storage.h"
#include "maint/fields.h"
#include "maint/index_rebuild.h"
#include "maint/maint_screen.h"
#include "maint/param_file.h"
#include "maint/pick_lists.h"
#include "maint/record_store.h"
#include "platform/cp852.h"
#include "platform/dos_path.h"
#include "platform/screen.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/header_line.h"
#include "ui/menu.h"
#include "ui/window.h"
#include "updater/program_info.h"
#include "updater/startup.h"

using namespace text::literals;
namespace keys = console::keys;

namespace {

// The section, the data file and the index of key 2, as the open string and
// the index rebuild name them.
constexpr std::string_view kParamName = "TERMEK/TERMEK";
constexpr std::string_view kDataName = "TERMEK";
constexpr std::string_view kNameIndex = "TERMEKNEV";
constexpr std::string_view kIndexNames = "TERMEK TERMEKNEV";

// The event code of the unit field's "E 5" option: the program does its input.
constexpr int16_t kUnitEvent = 5;

std::unique_ptr<ui::Desktop> desktop;
std::unique_ptr<maint::MaintContext> reg;

void Redraw() {
  console::SetTextWindow(1, 1, 80, 25);
  console::SetTextAttr(0x1F);
  ui::DrawDesktop(*desktop);
  console::RefreshScreen();
}

// --- The unit of measure: picked from a list ---------------------------------

const maint::TextList& Units() {
  static const maint::TextList units = [] {
    maint::TextList list;
    for (const std::string& unit : {"db "_cp, "kg "_cp, "g  "_cp, "l  "_cp, "m  "_cp,
                                    "m2 "_cp, "m3 "_cp, "cs "_cp, "pár"_cp, "óra"_cp}) {
      list.Add(unit);
    }
    return list;
  }();
  return units;
}

// The form calls this for the fields whose input the program does. The unit
// field shows its value highlighted: Enter or the space bar opens the list
// of units (Esc there keeps the value), and any key of the form's set moves
// on as it does from a typed field.
void FormEvents(uint8_t, int16_t event, maint::FieldDef*& current, const ui::KeySet& exitKeys,
                uint8_t& key, bool&, std::span<const uint8_t>, std::span<uint8_t> work) {
  if (event != kUnitEvent || current == nullptr) return;
  maint::FieldDef& field = *current;
  const uint8_t attr = console::GetTextAttr();
  for (;;) {
    ui::WriteAt(field.LabelEnd, field.PageRow, maint::FieldEditText(field, work),
                console::SwapColours(attr));
    const uint8_t pressed = ui::ReadKey();
    if (pressed == keys::kEnter || pressed == keys::kSpace) {
      const int column = (platform::WindowTopLeft & 0xFF) + field.LabelEnd;
      const int row = (platform::WindowTopLeft >> 8) + field.PageRow + 1;
      int start = 0;
      Units().Find(maint::FieldEditText(field, work), start);
      const int chosen = maint::PickText("ME"_cp, column, row, 5, Units(), start);
      if (chosen < 0) continue;
      maint::StoreEditText(field, Units()[chosen], work);
      key = keys::kEnter;
      break;
    }
    if (exitKeys.test(pressed)) {
      key = pressed;
      break;
    }
  }
  ui::WriteAt(field.LabelEnd, field.PageRow, maint::FieldEditText(field, work), attr);
}

// --- The menu's items ---------------------------------------------------------

void OpenOrStop() {
  const std::string open = std::string(kParamName) + " " + std::string(kDataName) + " " +
                           std::string(kNameIndex);
  if (!maint::OpenMaintContext(*reg, open, FormEvents, nullptr)) {
    ui::Prompt("A termékek paraméterfájlja (TERMEK.tr4) nem olvasható!"_cp, "");
    updater::EndProgram(1);
  }
  maint::CurrentContext = reg.get();
}

void Maintain() {
  maint::CurrentContext = reg.get();
  maint::ShowMaintScreen(*reg);
  maint::MaintainRecords();
  maint::HideMaintScreen();
}

void Rebuild() {
  if (ui::Prompt("Újraépíti a termékek indexeit?"_cp, "IN") != 1) return;
  Redraw();
  maint::CurrentContext = nullptr;
  maint::CloseMaintContext(*reg);
  maint::RebuildIndexes(true, kParamName, kDataName, kIndexNames);
  OpenOrStop();
}

// A few products to try the register with, stored into an empty register.
struct SampleProduct {
  const char* Code;
  std::string Name;
  std::string Unit;
  long double Price;
  const char* Vat;
  long double Stock;
  const char* StockTaking;
};

void AddSamples() {
  if (engine::UsedRecords(reg->Data) > 0) {
    ui::Prompt("A nyilvántartásban már vannak termékek."_cp, "");
    return;
  }
  const SampleProduct products[] = {
      {"1001000001", "Csavar M6x20"_cp, "db "_cp, 12.5L, "27", 1250, "20261130"},
      {"1001000002", "Alátét M6"_cp, "db "_cp, 3.2L, "27", 4000, "20261130"},
      {"1002000010", "Rézcső 15 mm"_cp, "m  "_cp, 2890, "27", 36.5L, "20261015"},
      {"1003000100", "Festék, fehér"_cp, "l  "_cp, 3490, "27", -4, "20260930"},
      {"2001000001", "Liszt BL55"_cp, "kg "_cp, 289.9L, "18", 320, "20261201"},
      {"2001000002", "Tojás"_cp, "db "_cp, 79, "18", 0, ""},
      {"3001000001", "Szerelés"_cp, "óra"_cp, 9500, "27", 0, ""},
      {"4001000001", "Könyv: Égig érő fa"_cp, "db "_cp, 4200, "5", 12, "20260701"},
  };
  std::vector<uint8_t> work(static_cast<size_t>(reg->WorkLen));
  auto field = [&](const char* name) -> const maint::FieldDef& {
    for (const maint::FieldDef& f : reg->Fields)
      if (f.Name == name) return f;
    return reg->Fields.front();
  };
  int stored = 0;
  for (const SampleProduct& p : products) {
    maint::ClearWorkRecord(reg->Fields, work);
    maint::StoreEditText(field("KOD"), p.Code, work);
    maint::StoreEditText(field("NEV"), text::UpperOem(p.Name), work);
    maint::StoreEditText(field("ME"), p.Unit, work);
    maint::PutExtended(work.data() + field("AR").WorkPos - 1, p.Price);
    maint::StoreEditText(field("AFA"), p.Vat, work);
    maint::PutExtended(work.data() + field("KESZLET").WorkPos - 1, p.Stock);
    maint::StoreEditText(field("LELTAR"), p.StockTaking, work);
    if (maint::StoreNewRecordQuiet(work, false) > 0) ++stored;
  }
  engine::FlushFile(reg->Data);
  // The list opens on the first product again.
  reg->RecordNo = 0;
  reg->LastKey.clear();
  ui::Prompt(std::to_string(stored) + " mintatermék tárolva."_cp, "");
}

void RunProgram() {
  desktop = std::make_unique<ui::Desktop>(1, 1, 80, 25, 0xB1, "Termék-nyilvántartás"_cp, "");
  reg = std::make_unique<maint::MaintContext>();
  OpenOrStop();
  const std::vector<std::string> items = {
      "KkKarbantartás (terméklista)"_cp,
      "MmMintaadatok betöltése"_cp,
      "IiIndexek újraépítése"_cp,
      "VvVége"_cp,
  };
  ui::KeySet exitKeys;
  exitKeys.set(keys::kEsc);
  int current = 1;
  for (;;) {
    Redraw();
    const uint8_t key = ui::Menu(static_cast<int>(items.size()), 26, 8, false, "Főmenü"_cp, 3, 0,
                                 items, exitKeys, current, true);
    if (key == keys::kEsc) break;
    Redraw();
    if (current == 1) Maintain();
    if (current == 2) AddSamples();
    if (current == 3) Rebuild();
    if (current == static_cast<int>(items.size())) break;
  }
  maint::CurrentContext = nullptr;
  maint::CloseMaintContext(*reg);
  reg.reset();
  desktop->Done();
  desktop.reset();
}

}  // namespace

int main(int argc, char** argv) {
  updater::AnswerHelpOrVersion(argc, argv, "termek",
      "usage: termek [FOLDER]\n"
      "The product register: keeps the products of the register in FOLDER (the\n"
      "current folder by default; missing files are made empty) on a full screen.\n"
      "  --help        show this text and exit\n"
      "  --version     show the suite year and the build's version and exit");
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: termek [FOLDER]\n");
    return 2;
  }
  std::error_code ec;
  if (argc == 2 && !std::filesystem::is_directory(argv[1], ec)) {
    std::fprintf(stderr, "termek: no such folder: %s\n", argv[1]);
    return 1;
  }
  updater::StartProgram(argc, argv);
  if (argc == 2) {
    // The program works in the DOS namespace: the folder as a drive path.
    std::string dos;
    const auto host = std::filesystem::absolute(argv[1], ec).lexically_normal();
    if (!platform::DosPathOfHost(host.string(), dos) || platform::ChangeFolder(dos) != 0) {
      ui::Prompt("A mappa nem érhető el: "_cp + platform::Utf8ToCp852(host.string()), "");
      updater::EndProgram(1);
    }
  }
  RunProgram();
  updater::EndProgram(0);
}
