// listdemo: the record list in a real terminal, and a second station that
// changes the same files meanwhile.
//
//   listdemo make DIR N            LISTA.DAT and LISTA.IDX in DIR with N
//                                  records, keys K000000, K000002, ... (even)
//   listdemo show DIR [FROM [TO]]  the list of the records in key order
//                                  between the key prefixes FROM and TO:
//                                  the cursor keys, PgUp, PgDn, Home, End,
//                                  Left and Right move, the mouse picks,
//                                  Enter shows the chosen record below the
//                                  list, Esc ends
//   listdemo churn DIR SECONDS     another station: deletes and adds records
//                                  at random for SECONDS, then prints how
//                                  many changes it made
//
// The list's record is 40 bytes: its number (bytes 0..3), the live mark,
// its key (5..11) and a name (12..39); the index holds the 7-character keys.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/screen.h"
#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/status.h"
#include "lists/record_list.h"
#include "platform/cp852.h"
#include "platform/dos_path.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "text/literal.h"
#include "ui/console_setup.h"
#include "ui/window.h"
#include "updater/startup.h"

using namespace text::literals;
namespace keys = console::keys;

namespace {

constexpr int kRecLen = 40;
constexpr int kKeyLen = 7;

std::string dataName, indexName;

std::string KeyOf(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%06d", n);
  return buf;
}

std::vector<uint8_t> Record(int32_t number, const std::string& key) {
  std::vector<uint8_t> r(kRecLen, ' ');
  for (int i = 0; i < 4; ++i) r[i] = static_cast<uint8_t>(static_cast<uint32_t>(number) >> (8 * i));
  r[4] = 'L';
  std::memcpy(r.data() + 5, key.data(), kKeyLen);
  const std::string name = "tétel "_cp + std::to_string(std::atoi(key.c_str() + 1));
  std::memcpy(r.data() + 12, name.data(), std::min<size_t>(name.size(), kRecLen - 12));
  return r;
}
int32_t NumberOf(const uint8_t* r) {
  return static_cast<int32_t>(r[0] | r[1] << 8 | r[2] << 16 | static_cast<uint32_t>(r[3]) << 24);
}

// The file names in DIR, as absolute DOS paths.
bool Names(const char* dir) {
  std::error_code ec;
  const auto host = std::filesystem::absolute(dir, ec).lexically_normal();
  std::string dos;
  if (ec || !platform::DosPathOfHost(host.string(), dos)) {
    std::fprintf(stderr, "listdemo: no drive holds %s\n", dir);
    return false;
  }
  if (dos.empty() || dos.back() != '\\') dos += '\\';
  dataName = dos + "LISTA.DAT";
  indexName = dos + "LISTA.IDX";
  return true;
}

// The engine without a screen, for the commands that print.
void StartQuiet() {
  platform::SetTerminal(std::make_unique<platform::HeadlessTerminal>());
  platform::CurrentTerminal().Start();
  platform::ScreenStart();
  engine::StartEngine();
  engine::ResetOpenMode();
}

bool OpenFiles(engine::DataFile& d, engine::IndexFile& ix) {
  engine::OpenDataFile(d, dataName, kRecLen);
  if (!engine::OpOk) return false;
  engine::OpenIndex(ix, indexName, kKeyLen, false);
  return engine::OpOk;
}

int Make(int n) {
  StartQuiet();
  engine::DataFile d;
  engine::IndexFile ix;
  engine::MakeDataFile(d, dataName, kRecLen);
  engine::MakeIndex(ix, indexName, kKeyLen, false);
  if (!engine::OpOk) return 1;
  for (int i = 0; i < n; ++i) {
    std::string key = KeyOf(2 * i);
    int32_t ref = 0;
    auto r = Record(0, key);
    engine::AddRecord(d, ref, r.data());
    engine::ReadRecordForUpdate(d, ref, r.data());
    r = Record(ref, key);
    engine::WriteRecord(d, ref, r.data());
    engine::AddKey(ix, ref, key);
  }
  engine::CloseIndex(ix);
  engine::CloseDataFile(d);
  return 0;
}

int Churn(int seconds) {
  StartQuiet();
  engine::DataFile d;
  engine::IndexFile ix;
  if (!OpenFiles(d, ix)) return 1;
  std::mt19937 random(static_cast<unsigned>(getpid()));
  const int32_t span = std::max<int32_t>(2 * engine::UsedRecords(d), 2);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int changes = 0;
  std::vector<uint8_t> r(kRecLen);
  while (std::chrono::steady_clock::now() < end) {
    std::string key = KeyOf(static_cast<int>(random() % span));
    std::string found = key;  // a search that fails may leave another key here
    int32_t ref = 0;
    engine::FindKey(ix, ref, found);
    if (engine::OpOk) {
      engine::ReadRecordForUpdate(d, ref, r.data());
      engine::DeleteKey(ix, ref, key);
      engine::DeleteRecord(d, ref);
    } else {
      r = Record(0, key);
      engine::AddRecord(d, ref, r.data());
      engine::ReadRecordForUpdate(d, ref, r.data());
      r = Record(ref, key);
      engine::WriteRecord(d, ref, r.data());
      engine::AddKey(ix, ref, key);
    }
    ++changes;
    usleep(2000);
  }
  engine::CloseIndex(ix);
  engine::CloseDataFile(d);
  std::printf("%d changes\n", changes);
  return 0;
}

void Format(std::string& line, int lineNo, int16_t& firstColumn, void* item, int32_t itemNo) {
  if (itemNo == 0) {
    line = lineNo == 1 ? "  Szám Kulcs   Megnevezés"_cp : "";
  } else {
    const auto* r = static_cast<const uint8_t*>(item);
    char number[16];
    std::snprintf(number, sizeof number, "%6d ", NumberOf(r));
    line = number + std::string(reinterpret_cast<const char*>(r) + 5, kKeyLen) + " " +
           std::string(reinterpret_cast<const char*>(r) + 12, kRecLen - 12);
  }
  line.erase(0, std::min<size_t>(line.size(), static_cast<size_t>(firstColumn - 1)));
}

int Show(int argc, char** argv, const std::string& from, const std::string& to) {
  updater::StartProgram(argc, argv);
  ui::TerminalMode = ui::TerminalModeFromEnvironment();
  ui::ConsoleSetup();
  ui::StartToolkitModule();
  engine::DataFile d;
  engine::IndexFile ix;
  if (!OpenFiles(d, ix)) {
    ui::ConsoleShutdown();
    std::fprintf(stderr, "listdemo: the files do not open (make them first)\n");
    updater::EndProgram(1);
  }
  console::FillRect(1, 1, 80, 25, 0xB1, 0x13);
  console::PutText(" listdemo: Enter = választ, Esc = vége "_cp, 1, 2, 0x1E);
  console::SetTextAttr(0x1F);
  ui::Window w(10, 3, 70, 21);
  w.SetTitle("Tételek"_cp);
  w.SetFrameStyle(ui::kSingleFrame);
  w.Draw();
  int16_t firstColumn = 1, highRow = 1;
  int32_t current = 0;
  std::string currentKey;
  uint8_t last = 0;
  std::vector<uint8_t> record(kRecLen);
  ui::KeySet endKeys;
  endKeys.set(keys::kEnter);
  endKeys.set(keys::kEsc);
  do {
    lists::ListRecords(d, &ix, from, to, 1, firstColumn, highRow, current, currentKey,
                       record.data(), "Enter-választ Esc-kilépés"_cp, endKeys, last,
                       ui::FrameSetOf(ui::kSingleFrame), nullptr, Format, nullptr, nullptr);
    if (last == keys::kEnter) {
      char text[60];
      std::snprintf(text, sizeof text, " Választott: %s (%d) ", currentKey.c_str(), current);
      console::FillCells(80, ' ', 25, 1, 0x1E);
      console::PutText(platform::Utf8ToCp852(text), 25, 2, 0x1E);
    }
  } while (last == keys::kEnter);
  w.Done();
  engine::CloseIndex(ix);
  engine::CloseDataFile(d);
  ui::ConsoleShutdown();
  updater::EndProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: listdemo make DIR N | show DIR [FROM [TO]] | churn DIR SECONDS\n");
    return 2;
  }
  const std::string command = argv[1];
  if (!Names(argv[2])) return 1;
  if (command == "make" && argc > 3) return Make(std::atoi(argv[3]));
  if (command == "churn" && argc > 3) return Churn(std::atoi(argv[3]));
  if (command == "show") {
    return Show(argc, argv, argc > 3 ? platform::Utf8ToCp852(argv[3]) : "",
                argc > 4 ? platform::Utf8ToCp852(argv[4]) : "");
  }
  std::fprintf(stderr, "listdemo: unknown command %s\n", command.c_str());
  return 2;
}
