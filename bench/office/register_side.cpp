// The register's side of the office: vevok's customer file (data file,
// indexes of code, name and town + name, search file of name and town)
// changed and read through the maintenance layer, the list through the list
// layer, as a station of the suite does.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "console/key_codes.h"
#include "console/keyboard.h"
#include "data_commands.h"
#include "engine/data_file.h"
#include "engine/host.h"
#include "engine/index_file.h"
#include "engine/locking.h"
#include "engine/status.h"
#include "maint/field_storage.h"
#include "maint/fields.h"
#include "maint/maint_screen.h"
#include "maint/param_file.h"
#include "maint/record_scan.h"
#include "maint/record_store.h"
#include "office_sides.h"
#include "platform/cp852.h"
#include "platform/dos_path.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "register.h"
#include "sample.h"
#include "settings/registry_settings.h"
#include "settings/settings_files.h"
#include "text/strings.h"
#include "ui/events.h"
#include "ui/window.h"

namespace office {

namespace {

namespace keys = console::keys;

std::string Dos(const std::filesystem::path& host) {
  std::string dos;
  if (!platform::DosPathOfHost(host.lexically_normal().string(), dos)) {
    Fail("no drive holds " + host.string());
  }
  return dos;
}

// Columns from..from + length - 1 of a screen row (code page 852).
std::string ScreenPart(int row, int from, int length) {
  std::string part;
  for (int column = from; column < from + length && column <= platform::kScreenColumns; ++column) {
    part += static_cast<char>(platform::CellChar(platform::CellAt(row, column)));
  }
  return part;
}

// The whole screen, a line a row (UTF-8), for a station's last words.
std::string ScreenText() {
  std::string screen;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    screen += "\n  " + platform::Cp852ToUtf8(text::TrimRight(ScreenPart(row, 1, platform::kScreenColumns)));
  }
  return screen;
}

// A screen that waits for a key nobody typed would stop the station for good.
void NoWaitingForKeys() { Fail("a screen waited for a key:" + ScreenText()); }

// The host of a station nobody watches: the boxes of lock waits are not
// shown (the waits are timed instead); a notice or a question means the
// engine met something it did not expect, which stops the station.
class StationHost : public engine::PlainHost {
 public:
  void Notice(std::string_view text) override { Fail("the engine's notice: " + Lines(text)); }
  int Ask(std::string_view text, std::string_view) override {
    Fail("the engine's question: " + Lines(text));
  }
  void ShowRecordBusy(std::string_view, int32_t) override {}
  void ShowFileBusy(std::string_view, std::string_view) override {}
  void RemoveWaitBox(bool) override {}

 private:
  static std::string Lines(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '\0', ' ');
    return platform::Cp852ToUtf8(out);
  }
};

// The engine as a station with a screen nobody looks at: a headless terminal,
// the toolkit, the station's host. The data folder becomes the current
// folder; the parameter file lies beside the program.
void StartStation(const std::filesystem::path& folder) {
  if (chdir(folder.c_str()) != 0) Fail("cannot enter " + folder.string());
  platform::ResetDosNamespace();
  auto terminal = std::make_unique<platform::HeadlessTerminal>();
  platform::SetTerminal(std::move(terminal));
  platform::CurrentTerminal().Start();
  platform::ScreenStart();
  ui::StartToolkit();
  ui::StartEvents();
  ui::BeforeWaitHook = NoWaitingForKeys;
  static StationHost host;
  engine::SetHost(&host);
  settings::StartRegistrySettings();
  engine::StartEngine();
  settings::SetDataSearchPath(Dos(std::filesystem::canonical("/proc/self/exe").parent_path()));
}

const maint::FieldDef& FieldOf(const maint::MaintContext& c, const char* name) {
  const maint::FieldDef* f = vevok::FieldNamed(c, name);
  if (!f) Fail(std::string("the register has no field ") + name);
  return *f;
}

std::string Text(const maint::MaintContext& c, const char* name, std::span<const uint8_t> work) {
  return text::TrimRight(maint::FieldEditText(FieldOf(c, name), work));
}

void Put(const maint::MaintContext& c, const char* name, std::span<uint8_t> work,
         const std::string& value) {
  const maint::FieldDef& f = FieldOf(c, name);
  if (!maint::StoreEditText(f, f.Upper ? text::UpperOem(value) : value, work)) {
    Fail(std::string("the field ") + name + " refused its value");
  }
}

std::string CodeText(int32_t code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%07d", static_cast<int>(code));
  return buf;
}

int64_t CentsOf(const maint::MaintContext& c, std::span<const uint8_t> work) {
  const maint::FieldDef& f = FieldOf(c, "EGYENLEG");
  return std::llround(static_cast<double>(maint::GetExtended(work.data() + f.WorkPos - 1) * 100));
}

void PutCents(const maint::MaintContext& c, std::span<uint8_t> work, int64_t cents) {
  const maint::FieldDef& f = FieldOf(c, "EGYENLEG");
  maint::PutExtended(work.data() + f.WorkPos - 1, static_cast<long double>(cents) / 100);
}

std::vector<float>* heardWaits = nullptr;
void HearWait(double seconds) {
  if (heardWaits) heardWaits->push_back(static_cast<float>(seconds));
}

class RegisterStation : public Backend {
 public:
  explicit RegisterStation(std::filesystem::path folder) : folder_(std::move(folder)) {}

  void Open() override {
    StartStation(folder_);
    context_ = std::make_unique<maint::MaintContext>();
    if (!vevok::OpenRegister(*context_)) Fail("the register does not open");
    c().Event = nullptr;  // a station without forms
    maint::ShowMaintScreen(c());
    work_.assign(static_cast<size_t>(c().WorkLen), 0);
    heardWaits = &waits_;
    engine::LockWaitHook = HearWait;
  }

  void Close() override {
    engine::LockWaitHook = nullptr;
    maint::HideMaintScreen();
    maint::CurrentContext = nullptr;
    maint::CloseMaintContext(c());
    engine::StopEngine();
  }

  void ListPages(int order, int32_t code) override {
    const int32_t number = Find(code);
    if (number == 0) Fail("customer " + std::to_string(code) + " was not found for the list");
    c().SearchOrder = static_cast<int16_t>(order);
    c().RecordNo = number;
    c().LastKey = maint::KeyValue(c(), order, work_);
    console::PendingKeyText = {static_cast<char>(keys::kPgDn), static_cast<char>(keys::kPgUp),
                               static_cast<char>(keys::kEsc)};
    ui::KeySet end;
    end.set(keys::kEsc);
    if (maint::ShowList(work_, "", end, nullptr, nullptr) != keys::kEsc) {
      Fail("the list did not end with Esc");
    }
    if (!console::PendingKeyText.empty()) Fail("the list left keys unread");
    CheckShownPage(order);
  }

  bool LookUpCode(int32_t code) override {
    const int32_t number = Find(code);
    return number != 0 && Text(c(), "KOD", work_) == CodeText(code);
  }

  void LookUpName(const std::string& prefix) override {
    int32_t ref = 0;
    std::string key = engine::NormaliseKey(prefix);
    engine::SearchKey(c().Indexes[1], ref, key);
    if (engine::OpOk) maint::ReadCurrent(ref, work_);
  }

  int Search(const std::string& pattern, bool towns) override {
    const maint::FieldDef& f = FieldOf(c(), towns ? "VAROS" : "NEV");
    std::vector<uint8_t> record;
    int32_t number = 0;
    int hits = 0;
    for (bool found = maint::FirstMatch(c().Search, pattern, f.SearchPos, f.Width, record, number);
         found && hits < 10;
         found = maint::NextMatch(c().Search, pattern, f.SearchPos, f.Width, record, number)) {
      ++hits;
    }
    return hits;
  }

  void Post(int32_t code, int64_t cents) override {
    const std::vector<uint8_t> old = ReadForUpdate(code);
    PutCents(c(), work_, CentsOf(c(), work_) + cents);
    if (!maint::UpdateRecordQuiet(old, work_, false)) {
      Fail("the posting to customer " + std::to_string(code) + " was refused");
    }
  }

  void Correct(int32_t code, int32_t newCode, std::string& name, std::string& town) override {
    const std::vector<uint8_t> old = ReadForUpdate(code);
    Put(c(), "NEV", work_, name);
    Put(c(), "VAROS", work_, town);
    Put(c(), "KOD", work_, CodeText(newCode));
    name = Text(c(), "NEV", work_);
    town = Text(c(), "VAROS", work_);
    if (!maint::UpdateRecordQuiet(old, work_, false)) {
      Fail("the correction of customer " + std::to_string(code) + " was refused");
    }
  }

  void Add(int32_t code, std::string& name, std::string& town) override {
    vevok::SampleCustomer customer = maker_.Next(code);
    customer.Name = name;
    customer.Town = town;
    customer.BalanceCents = 0;
    vevok::FillWork(c(), customer, work_);
    name = Text(c(), "NEV", work_);
    town = Text(c(), "VAROS", work_);
    if (maint::StoreNewRecordQuiet(work_, false) <= 0) {
      Fail("the add of customer " + std::to_string(code) + " was refused");
    }
  }

  void Remove(int32_t code) override {
    ReadForUpdate(code);
    engine::UnlockRecord(c().Data, c().RecordNo);
    if (!maint::RemoveRecordQuiet(work_, false)) {
      Fail("the removal of customer " + std::to_string(code) + " was refused");
    }
  }

  std::vector<float> TakeWaits() override { return std::exchange(waits_, {}); }

 private:
  maint::MaintContext& c() { return *context_; }

  // The page the list shows last must be in the order of its key (codes
  // rising; names, as the index compares them, never falling) and show no
  // entry twice, whatever the other stations changed meanwhile. (A customer
  // may show twice under two names: the rows are read one by one, and a
  // record corrected in between is met at its old and at its new place.)
  // The list's lines are the columns of the list pictures, one blank apart:
  // the code first, the name second.
  void CheckShownPage(int order) {
    const auto& window = c().ListWindow;  // x1, y1, x2, y2 of the frame
    std::vector<std::string> pictures;
    for (size_t at = 0; at < c().ListPictures.size();) {
      const size_t blank = c().ListPictures.find(' ', at);
      const size_t end = blank == std::string::npos ? c().ListPictures.size() : blank;
      if (end > at) pictures.push_back(c().ListPictures.substr(at, end - at));
      at = end + 1;
    }
    if (pictures.size() < 2) Fail("the list has no code and name columns");
    const int codeColumn = window[0] + 1;
    const int codeLength = static_cast<int>(pictures[0].size());
    const int nameColumn = codeColumn + codeLength + 1;
    const int nameLength = static_cast<int>(pictures[1].size());
    std::string previous;
    std::vector<std::string> rows;
    for (int row = window[1] + 1 + c().ListHeaderCount; row < window[3]; ++row) {
      const std::string code = ScreenPart(row, codeColumn, codeLength);
      if (text::TrimRight(code).empty()) continue;
      const std::string name = text::UpperOem(ScreenPart(row, nameColumn, nameLength));
      const std::string key = order == 1 ? code : name;
      const std::string where = order == 1 ? " in the order of codes" : " in the order of names";
      if (key < previous) {
        Fail("the list shows row " + std::to_string(row) + " out of order" + where + ":" + ScreenText());
      }
      if (std::find(rows.begin(), rows.end(), code + name) != rows.end()) {
        Fail("the list shows customer " + code + " twice" + where + ":" + ScreenText());
      }
      previous = key;
      rows.push_back(code + name);
    }
  }

  // The record of the customer read into the work record (0: none).
  int32_t Find(int32_t code) {
    int32_t ref = 0;
    std::string key = CodeText(code);
    engine::FindKey(c().Indexes[0], ref, key);
    if (!engine::OpOk || !maint::ReadCurrent(ref, work_)) return 0;
    return ref;
  }

  // The customer's record read under its lock into the work record (the
  // station waits while another holds it); returns its image before the change.
  std::vector<uint8_t> ReadForUpdate(int32_t code) {
    int32_t ref = 0;
    std::string key = CodeText(code);
    engine::FindKey(c().Indexes[0], ref, key);
    if (!engine::OpOk) Fail("customer " + std::to_string(code) + " is not in the code index");
    engine::ReadRecordForUpdate(c().Data, ref, c().Record.data());
    if (!engine::RecordLive) Fail("the record of customer " + std::to_string(code) + " is free");
    maint::LoadFromFileRecord(c().Fields, c().Record, work_);
    if (Text(c(), "KOD", work_) != CodeText(code)) {
      Fail("the code index leads customer " + std::to_string(code) + " to another record");
    }
    c().RecordNo = ref;
    return work_;
  }

  std::filesystem::path folder_;
  std::unique_ptr<maint::MaintContext> context_;
  std::vector<uint8_t> work_;
  std::vector<float> waits_;
  vevok::SampleMaker maker_{77};
};

}  // namespace

std::unique_ptr<Backend> MakeRegisterStation(const std::filesystem::path& folder) {
  return std::make_unique<RegisterStation>(folder);
}

void PrepareRegister(const RunSettings& s, const std::filesystem::path& folder,
                     const std::filesystem::path& startLog) {
  std::filesystem::create_directories(folder);
  StartStation(folder);
  auto context = std::make_unique<maint::MaintContext>();
  if (!vevok::OpenRegister(*context)) Fail("the register does not open");
  maint::MaintContext& c = *context;
  c.Event = nullptr;
  ChangeLog log(startLog);
  vevok::SampleMaker maker;
  std::vector<uint8_t> work(static_cast<size_t>(c.WorkLen));
  for (int32_t code = 1; code <= s.Records; ++code) {
    vevok::SampleCustomer customer = maker.Next(code);
    customer.BalanceCents = 0;
    vevok::FillWork(c, customer, work);
    if (maint::StoreNewRecordQuiet(work, false) <= 0) Fail("customer " + std::to_string(code) + " was not stored");
    log.Added(code, Text(c, "NEV", work), Text(c, "VAROS", work));
  }
  maint::CurrentContext = nullptr;
  maint::CloseMaintContext(c);
  engine::StopEngine();
}

bool CheckRegisterFiles(const std::filesystem::path& folder, const Customers& expected,
                        std::vector<std::string>& faults) {
  StartStation(folder);
  Customers found;
  {
    auto context = std::make_unique<maint::MaintContext>();
    if (!vevok::OpenRegister(*context)) Fail("the register does not open");
    maint::MaintContext& c = *context;
    c.Event = nullptr;
    std::vector<uint8_t> work(static_cast<size_t>(c.WorkLen));
    const int32_t slots = engine::FileLength(c.Data);
    for (int32_t n = 1; n < slots; ++n) {
      engine::ReadRecord(c.Data, n, c.Record.data());
      if (!engine::RecordLive) continue;
      maint::LoadFromFileRecord(c.Fields, c.Record, work);
      const int32_t code = static_cast<int32_t>(std::strtol(Text(c, "KOD", work).c_str(), nullptr, 10));
      if (found.count(code)) faults.push_back("customer " + std::to_string(code) + " is in the data file twice");
      found[code] = Customer{Text(c, "NEV", work), Text(c, "VAROS", work), CentsOf(c, work)};
    }
    maint::CurrentContext = nullptr;
    maint::CloseMaintContext(c);
  }
  for (std::string& d : Compare(expected, found)) faults.push_back(std::move(d));
  // Every index and the search file against the data file, entry by entry
  // (tr4 check).
  const std::string open = std::string(vevok::kParamName) + " " + std::string(vevok::kDataName) +
                           " " + std::string(vevok::kOtherIndexes);
  if (tr4::CheckSection(open, stdout, stderr) != 0) {
    faults.push_back("the indexes or the search file do not agree with the data file (above)");
  }
  engine::StopEngine();
  return faults.empty();
}

}  // namespace office
