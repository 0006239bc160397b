#include "screens.h"

#include <memory>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/screen.h"
#include "engine/alone.h"
#include "engine/data_file.h"
#include "files/file_browser.h"
#include "files/folder_ops.h"
#include "maint/backup.h"
#include "maint/field_editor.h"
#include "maint/form.h"
#include "maint/index_rebuild.h"
#include "maint/maint_screen.h"
#include "maint/param_file.h"
#include "maint/password.h"
#include "maint/record_scan.h"
#include "maint/record_store.h"
#include "maint/step_browse.h"
#include "platform/cp852.h"
#include "platform/dos_path.h"
#include "platform/dos_dir.h"
#include "platform/password_hash.h"
#include "platform/lifecycle.h"
#include "register.h"
#include "settings/settings_files.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/dialog.h"
#include "ui/header_line.h"
#include "ui/menu.h"
#include "updater/startup.h"

using namespace text::literals;
namespace keys = console::keys;

namespace vevok {
namespace {

// The program's settings live in this section of its settings file.
constexpr std::string_view kSection = "VEVOK";
constexpr int kStore = settings::ProgramSettings;

std::unique_ptr<ui::Desktop> desktop;
maint::MaintContext* reg = nullptr;

// The settings form unloads the store when it has saved its values: each
// use loads it again (a loaded store is not read twice).
std::string Setting(std::string_view key) {
  settings::LoadSettings(kStore);
  return text::TrimRight(settings::ReadSetting(kStore, kSection, key));
}

// False when the settings file could not be written (the user was told).
bool SaveSetting(std::string_view key, std::string_view value) {
  settings::LoadSettings(kStore);
  settings::WriteSetting(kStore, kSection, key, value);
  return settings::SaveSettings(kStore);
}

void Redraw() {
  console::SetTextWindow(1, 1, 80, 25);
  console::SetTextAttr(0x1F);
  ui::DrawDesktop(*desktop);
  console::RefreshScreen();
}

void Notice(const std::string& text) {
  ui::Prompt(text, "");
  Redraw();
}

// The list order chosen in the settings form: 1 code, 2 name, 3 city and name.
int16_t StartOrder() {
  if (Setting("rendnev") == "1") return 2;
  if (Setting("rendvaros") == "1") return 3;
  return 1;
}

void ApplyStartOrder() {
  reg->SearchOrder = reg->SavedOrder = StartOrder();
  reg->RecordNo = 0;
  reg->LastKey.clear();
}

// Ends the program after a message: shown in a box while the screen is up,
// and again on standard error once the terminal is back, so that the user
// still reads why the program ended. Lines are separated by 0 bytes.
[[noreturn]] void StopAfter(const std::string& text) {
  ui::Prompt(text, "");
  std::string line = text;
  for (char& c : line)
    if (c == '\0') c = ' ';
  platform::SetExitReport(("vevok: " + platform::Cp852ToUtf8(line) + "\n").c_str());
  updater::EndProgram(1);
}

void OpenOrStop() {
  if (!OpenRegister(*reg)) StopAfter("A vevők paraméterfájlja (VEVO.tr4) nem olvasható!"_cp);
}

// Stores the password's stored form (a salted hash; nothing for an empty
// password) and makes the settings file its owner's alone. False when it
// could not be stored (the user was told).
bool SavePassword(const std::string& password) {
  const std::string form = maint::StoredPasswordForm(password);
  if (form.empty() && !text::TrimRight(password).empty()) {
    Notice("A jelszó nem menthető: a rendszer nem adott hozzá kivonatot."_cp);
    return false;
  }
  if (!SaveSetting("jelszo", form)) return false;
  platform::MakeOwnerOnly(settings::SettingsFileName(kStore));
  return true;
}

// Three tries. Ends the program when none succeeded, and when the settings
// file is there but cannot be read (its password could not be asked). A
// password kept as text by an older version is replaced by its hash once it
// has let the user in.
void LogInOrStop() {
  settings::LoadSettings(kStore);
  if (!settings::SettingsLoaded(kStore)) {
    StopAfter("A beállítások nem olvashatók:"_cp + '\0' + settings::SettingsFileName(kStore));
  }
  const std::string stored = Setting("jelszo");
  if (stored.empty()) return;
  for (int i = 0; i < 3; ++i) {
    if (maint::AskStoredPassword(0, 0, stored)) {
      if (!platform::IsPasswordHash(stored)) SavePassword(stored);
      return;
    }
  }
  StopAfter("Háromszor hibás jelszó: a program leáll."_cp);
}

// --- The menu's items ---------------------------------------------------------

void Maintain() {
  maint::CurrentContext = reg;
  maint::ShowMaintScreen(*reg);
  maint::MaintainRecords();
  maint::HideMaintScreen();
}

void Step() {
  maint::CurrentContext = reg;
  const auto listWindow = reg->ListWindow;
  reg->ListWindow = {};
  maint::ShowMaintScreen(*reg);
  maint::StepBrowse();
  maint::HideMaintScreen();
  reg->ListWindow = listWindow;
}

void PatternSearch() {
  std::string pattern;
  {
    maint::Form form("Mintakeresés"_cp, 12, 8, 68, 14, "", nullptr);
    form.AddLabel(2, 2, "Név vagy város része:"_cp);
    form.AddField("minta", 0, 0, 24, 2, 'C', 30, "", {}, false, {}, "", 0);
    form.AddFormButton(22, 5, " Keresés "_cp, keys::kF10);
    const uint8_t key = form.RunForm();
    pattern = text::TrimRight(form.FieldText("minta"));
    form.Done();
    Redraw();
    if (key == keys::kEsc || pattern.empty()) return;
  }
  const maint::FieldDef* name = FieldNamed(*reg, "NEV");
  const maint::FieldDef* city = FieldNamed(*reg, "VAROS");
  if (!name || !city) return;
  // The search file holds the name and the city side by side, in far
  // shorter records than the data file; without it the data file is read.
  const bool searchFile = reg->SearchOpen && name->SearchPos > 0 && city->SearchPos > 0;
  engine::DataFile& file = searchFile ? reg->Search : reg->Data;
  const size_t namePos = static_cast<size_t>((searchFile ? name->SearchPos : name->FilePos) - 1);
  const size_t cityPos = static_cast<size_t>((searchFile ? city->SearchPos : city->FilePos) - 1);
  const size_t nameLen = static_cast<size_t>(name->Width), cityLen = static_cast<size_t>(city->Width);
  const std::string folded = maint::FoldText(pattern);
  auto part = [](std::span<const uint8_t> r, size_t pos, size_t len) {
    if (pos >= r.size()) return std::string();
    len = std::min(len, r.size() - pos);
    return std::string(reinterpret_cast<const char*>(r.data() + pos), len);
  };
  auto test = [&](std::span<const uint8_t> r, int32_t) {
    return maint::FoldText(part(r, namePos, nameLen)).find(folded) != std::string::npos ||
           maint::FoldText(part(r, cityPos, cityLen)).find(folded) != std::string::npos;
  };
  auto line = [&](std::span<const uint8_t> r, int32_t) {
    return part(r, namePos, nameLen) + " " + part(r, cityPos, cityLen);
  };
  maint::CurrentContext = reg;
  std::vector<uint8_t> record;
  int32_t number = 0;
  const bool chosen =
      maint::PatternSearchListWith("Találatok: név, város"_cp, file, line, test, record, number);
  Redraw();
  if (!chosen) return;
  // The list opens on the customer chosen.
  std::vector<uint8_t> work(static_cast<size_t>(reg->WorkLen));
  if (!maint::ReadCurrent(number, work)) return;
  reg->RecordNo = number;
  reg->LastKey = maint::KeyValue(*reg, reg->SearchOrder, work);
  Maintain();
}

void Rebuild() {
  if (ui::Prompt("Újraépíti a vevők indexeit?"_cp, "IN") != 1) return;
  Redraw();
  maint::CurrentContext = nullptr;
  maint::CloseMaintContext(*reg);
  int others = 0;
  const maint::IndexRebuildResult r =
      maint::RebuildIndexes(true, kParamName, kDataName, kIndexNames, nullptr, &others);
  OpenOrStop();
  ApplyStartOrder();
  Redraw();
  if (r == maint::IndexRebuildResult::NotAlone) {
    Notice(engine::NotAloneMessage(others) + '\0' +
           "Az indexek újraépítése csak akkor lehet, ha ott kilépnek a programból."_cp);
    return;
  }
  if (r != maint::IndexRebuildResult::Done) return;
  const std::vector<std::string> faults = CheckRegister(*reg);
  Notice(faults.empty() ? "Az indexek újraépítve és ellenőrizve."_cp
                        : "Index hiba: "_cp + faults.front());
}

void SettingsForm() {
  maint::Form form("Beállítások"_cp, 14, 6, 66, 17, kSection, nullptr);
  form.AddLabel(2, 1, "A lista sorrendje induláskor:"_cp);
  form.AddRadioButton("rendkod", 1, kStore, 4, 2, "Kód szerint"_cp, 1);
  form.AddRadioButton("rendnev", 1, kStore, 4, 3, "Név szerint"_cp, 0);
  form.AddRadioButton("rendvaros", 1, kStore, 4, 4, "Város és név szerint"_cp, 0);
  form.AddLabel(2, 6, "Mentések mappája:"_cp);
  form.AddField("mentes", 2, kStore, 20, 6, 'C', 60, std::string(28, '#'), {}, false, {}, "", 0);
  form.AddLabel(2, 8, "F10-mentés  Esc-elvetés"_cp);
  const uint8_t key = form.RunForm();
  form.Done();
  Redraw();
  if (key == keys::kEsc) return;
  ApplyStartOrder();
}

void NewPassword() {
  const std::string current = Setting("jelszo");
  if (!current.empty() && !maint::AskStoredPassword(0, 0, current)) {
    Redraw();
    return;
  }
  // The same box twice: the line at the bottom says which entry it is.
  std::string first(12, ' '), second(12, ' ');
  ui::SavedRowRef saved;
  ui::StatusMessage(true, "Az új jelszó (üresen hagyva: nem kell jelszó)"_cp, saved);
  bool typed = maint::AskNewPassword(0, 0, first);
  ui::StatusMessage(false, "", saved);
  if (typed) {
    ui::StatusMessage(true, "Írja be még egyszer az új jelszót!"_cp, saved);
    typed = maint::AskNewPassword(0, 0, second);
    ui::StatusMessage(false, "", saved);
  }
  if (!typed) {
    Redraw();
    return;
  }
  first = text::TrimRight(first);
  // The entry upper-cases only ASCII letters and the password is compared
  // ignoring case: "Új" and "új" are one password.
  if (text::UpperOem(first) != text::UpperOem(text::TrimRight(second))) {
    Notice("A két jelszó nem egyezik, a régi marad."_cp);
    return;
  }
  if (!SavePassword(first)) {
    Redraw();
    return;
  }
  Notice(first.empty() ? "A jelszót törölte: induláskor nem kell."_cp
                       : "Az új jelszó érvényes."_cp);
}

// The backup folder the browser starts in: the saved one, which the settings
// form may hold as a path of this computer ("/srv/mentes") as well.
std::string BackupFolder() {
  std::string folder = Setting("mentes");
  std::string dos;
  if (folder.starts_with('/') && platform::DosPathOfHost(folder, dos)) folder = dos;
  return folder;
}

// A folder chosen in the browser from the backup folder (empty on Esc).
std::string ChooseBackupFolder() {
  std::string target = files::BrowseFiles(BackupFolder(), false, 16, "", "", 3, 3, 78, 22);
  Redraw();
  if (target.empty()) return target;
  while (target.size() > 3 && target.back() == '\\') target.pop_back();
  // F10 on the ".." row of a folder takes the folder shown.
  if (target.size() > 3 && target.ends_with("\\..")) target.resize(target.size() - 3);
  if (!files::FolderExists(target)) target = files::ParentFolder(target);
  return target;
}

bool IsDataFolder(const std::string& folder) {
  return folder.empty() || text::UpperOem(folder) == text::UpperOem(platform::CurrentFolder());
}

void Backup() {
  const std::string target = ChooseBackupFolder();
  if (target.empty()) return;
  if (IsDataFolder(target)) {
    Notice("Az adatok mappájába nem lehet menteni."_cp);
    return;
  }
  if (ui::Prompt("Menti a vevők állományait ide?"_cp + '\0' + target, "IN") != 1) {
    Redraw();
    return;
  }
  // The copy is taken at one moment of the files while other stations
  // work, and checked.
  const maint::BackupResult result = maint::BackupContext(*reg, target);
  SaveSetting("mentes", target);
  switch (result.Outcome) {
    case maint::BackupOutcome::kDone:
      Notice("Mentés kész: "_cp + std::to_string(result.Files) + " állomány, az indexek ellenőrizve."_cp +
             '\0' + target);
      return;
    case maint::BackupOutcome::kCheckFailed:
      Notice("A mentés hibás, az ellenőrzés hibát talált:"_cp + '\0' + result.Faults.front() +
             '\0' + target + '\0' + "Mentsen újra!"_cp);
      return;
    case maint::BackupOutcome::kBusy:
      Notice("A mentés nem sikerült: a többi munkahely folyamatosan ír."_cp + '\0' +
             "Próbálja újra!"_cp);
      return;
    case maint::BackupOutcome::kFailed:
      Notice("A mentés nem sikerült: "_cp + result.File + '\0' + target);
      return;
  }
}

void Restore() {
  const std::string source = ChooseBackupFolder();
  if (source.empty()) return;
  if (IsDataFolder(source)) {
    Notice("A mentést nem az adatok mappájából kell visszatölteni."_cp);
    return;
  }
  if (ui::Prompt("Visszatölti a vevők állományait innen?"_cp + '\0' + source + '\0' +
                     "A mostani adatok helyére a mentés kerül!"_cp,
                 "IN") != 1) {
    Redraw();
    return;
  }
  // This station lets the files go; the copy is made while it holds them
  // alone, and the register is opened and checked again afterwards.
  maint::CurrentContext = nullptr;
  maint::CloseMaintContext(*reg);
  const RestoreResult result = RestoreRegister(source);
  OpenOrStop();
  ApplyStartOrder();
  Redraw();
  switch (result.Outcome) {
    case RestoreOutcome::kNotABackup:
      Notice("Ebben a mappában nincs teljes mentés:"_cp + '\0' + result.File + " hiányzik."_cp);
      return;
    case RestoreOutcome::kInUse:
      Notice("A vevők állományait egy másik munkahely is használja:"_cp + '\0' +
             "a visszatöltés csak akkor lehet, ha ott kilépnek a programból."_cp);
      return;
    case RestoreOutcome::kFailed:
      Notice("A visszatöltés nem sikerült: "_cp + result.File + '\0' +
             "Töltse vissza újra a mentést!"_cp);
      return;
    case RestoreOutcome::kDone:
      break;
  }
  const std::vector<std::string> faults = CheckRegister(*reg);
  Notice(faults.empty() ? "Visszatöltés kész, az indexek ellenőrizve."_cp + '\0' + source
                        : "Visszatöltve, de index hiba: "_cp + faults.front() + '\0' +
                              "Építse újra az indexeket!"_cp);
}

}  // namespace

void RunProgram() {
  settings::LoadSettings(kStore);
  // Only the fields whose parameter lines ask for capitals are upper-cased
  // (the typed input switches it on for them).
  maint::UpperInput = false;
  desktop = std::make_unique<ui::Desktop>(1, 1, 80, 25, 0xB1, "Vevő-nyilvántartás"_cp, "");
  Redraw();
  LogInOrStop();
  Redraw();
  auto context = std::make_unique<maint::MaintContext>();
  reg = context.get();
  OpenOrStop();
  ApplyStartOrder();

  const std::vector<std::string> items = {
      "KkKarbantartás (vevőlista)"_cp, "LlLapozás vevőnként"_cp,  "MmMintakeresés név, város"_cp,
      "IiIndexek újraépítése"_cp,      "BbBeállítások"_cp,        "JjJelszó megadása"_cp,
      "AaAdatmentés mappába"_cp,       "TtVisszatöltés mentésből"_cp,
      "VvVége"_cp,
  };
  ui::KeySet exitKeys;
  exitKeys.set(keys::kEsc);
  int current = 1;
  for (;;) {
    Redraw();
    const uint8_t key = ui::Menu(static_cast<int>(items.size()), 26, 6, false, "Főmenü"_cp, 3, 0,
                                 items, exitKeys, current, true);
    if (key == keys::kEsc) {
      if (ui::Prompt("Kilép a programból?"_cp, "IN") == 1) break;
      continue;
    }
    Redraw();
    switch (current) {
      case 1: Maintain(); break;
      case 2: Step(); break;
      case 3: PatternSearch(); break;
      case 4: Rebuild(); break;
      case 5: SettingsForm(); break;
      case 6: NewPassword(); break;
      case 7: Backup(); break;
      case 8: Restore(); break;
      default: break;
    }
    if (current == static_cast<int>(items.size())) break;
  }
  maint::CurrentContext = nullptr;
  maint::CloseMaintContext(*reg);
  reg = nullptr;
  desktop->Done();
  desktop.reset();
}

}  // namespace vevok
