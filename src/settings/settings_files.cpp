/*
 * Keeps up to four numbered settings stores in memory as lists of lines, where a line starting
 * with '*' opens a section and "key=value" lines belong to the section above them.
 * StartSettingsFiles picks the file names. LoadSettings fills a store (from its file, or from the
 * registry for the console store); ReadSetting, WriteSetting and NextSetting work on the lines in
 * memory; SaveSettings writes them back, and UnloadSettings drops them. Every accessor goes
 * through LoadedStore, so it does nothing on a store that is not loaded. The same module also
 * resolves data files through the program folder and search path, and moves the update record to
 * and from the program store.
 */
#include "settings/settings_files.h"

#include <string>
#include <vector>

#include "platform/dos_dir.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/lifecycle.h"
#include "platform/registry.h"
#include "settings/registry_settings.h"
#include "text/strings.h"

namespace settings {

// Filled by LoadUpdateSettings from the FRISSIT section and written back by SaveUpdateSettings;
// ResetSettingsFiles clears it.
UpdateSettingsRecord UpdateSettings;

namespace {

constexpr int kStoreCount = 4;
constexpr std::string_view kDefaultFace = "Lucida Console";
// The smallest console font height the console window module offers; the
// height saved when the console store holds no size.
constexpr int kMinFontSize = 14;

// Lines are held without their line ends. Loaded tells a store that is not loaded from one that is
// loaded but empty.
struct StoreState {
  std::vector<std::string> Lines;
  bool Loaded = false;
};

// Sized kStoreCount + 1 so that store numbers index the arrays directly; index 0 is never used.
StoreState stores[kStoreCount + 1];
std::string fileNames[kStoreCount + 1];
// The program folder's copies of stores 1 and 2 when fileNames name the
// user's own files instead (empty otherwise): read as the first contents of
// a user's file that does not exist yet.
std::string defaultNames[kStoreCount + 1];
// When set, it replaces platform::FolderWritable in SetSettingsFileNames.
FolderCheck folderWritable = nullptr;
std::string programFile;
std::string programFolder;
std::string dataSearchPath;
// Without a list, IsProgramFile is false for every name. Entries are matched as ";NAME;", so each
// needs a ';' on both sides.
std::optional<std::string> programFileList;
ConsoleFontSource consoleFontSource = nullptr;
SettingsWriteFailure writeFailure = nullptr;

bool ValidStore(int store) { return store >= 1 && store <= kStoreCount; }

// Null for a store number out of range or a store not loaded.
StoreState* LoadedStore(int store) {
  if (!ValidStore(store) || !stores[store].Loaded) return nullptr;
  return &stores[store];
}

// --- Files ------------------------------------------------------------------------

platform::IoCode ReadWholeFile(const std::string& name, std::string& bytes) {
  platform::DosFile file;
  platform::IoCode rc = platform::OpenFile(name, platform::Access::Read, platform::Share::DenyNone,
                                           platform::Disposition::OpenExisting, file);
  if (rc != platform::io::kOk) return rc;
  int64_t size = 0;
  rc = file.Size(size);
  if (rc != platform::io::kOk) return rc;
  // The buffer is sized from the file size, and a shorter read shrinks it to what arrived.
  bytes.assign(static_cast<size_t>(size), '\0');
  size_t done = 0;
  rc = file.Read(bytes.data(), bytes.size(), &done);
  bytes.resize(done);
  file.Close();
  return rc;
}

platform::IoCode WriteWholeFile(const std::string& name, std::string_view bytes) {
  platform::DosFile file;
  // CreateAlways replaces any existing contents.
  platform::IoCode rc = platform::OpenFile(name, platform::Access::Write, platform::Share::DenyNone,
                                           platform::Disposition::CreateAlways, file);
  if (rc != platform::io::kOk) return rc;
  rc = file.Write(bytes.data(), bytes.size());
  const platform::IoCode closed = file.Close();
  // A write error is reported before a close error.
  return rc != platform::io::kOk ? rc : closed;
}

// Lines end at LF or CR LF; the last line needs no end. A CR that is not
// followed by LF belongs to its line, so that every line written comes back
// exactly as it was.
}  // namespace

// Example: "a\r\nb\rc\n" gives "a" and "b\rc". A final LF adds no empty line, and empty input
// gives no lines.
std::vector<std::string> SplitSettingsLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    size_t stop = end;
    // The CR is dropped only when an LF really follows it, so a CR at the very end of the bytes
    // stays in the line.
    if (stop > start && end < bytes.size() && bytes[stop - 1] == '\r') --stop;
    lines.emplace_back(bytes.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

// Every line gets CR LF, the last one included, so splitting the result gives the same lines back,
// as long as no line holds an LF.
std::string JoinSettingsLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

namespace {

// --- Sections -------------------------------------------------------------------

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool IsSectionLine(const std::string& line) { return !line.empty() && line[0] == '*'; }

// The whole line equals "*" + section, ignoring the case of A..Z.
bool IsLineOfSection(const std::string& line, std::string_view section) {
  if (line.size() != section.size() + 1 || line[0] != '*') return false;
  for (size_t i = 0; i < section.size(); ++i)
    if (UpperAscii(line[i + 1]) != UpperAscii(section[i])) return false;
  return true;
}

// The first matching line wins, so a later section with the same name is never found.
int FindSectionIn(const StoreState& s, std::string_view section) {
  for (size_t i = 0; i < s.Lines.size(); ++i)
    if (IsLineOfSection(s.Lines[i], section)) return static_cast<int>(i);
  return -1;
}

// The index of the line that ends the section starting at sectionLine: the
// next section line, or the number of lines.
size_t SectionEnd(const StoreState& s, size_t sectionLine) {
  size_t i = sectionLine + 1;
  while (i < s.Lines.size() && !IsSectionLine(s.Lines[i])) ++i;
  return i;
}

// The index of key's line in the section, -1 when absent.
int FindKeyIn(const StoreState& s, int sectionLine, std::string_view key) {
  if (sectionLine < 0) return -1;
  const size_t end = SectionEnd(s, static_cast<size_t>(sectionLine));
  for (size_t i = static_cast<size_t>(sectionLine) + 1; i < end; ++i) {
    const std::string& line = s.Lines[i];
    const size_t eq = line.find('=');
    if (eq != std::string::npos && std::string_view(line).substr(0, eq) == key)
      return static_cast<int>(i);
  }
  return -1;
}

// A text put into a line: a CR or LF would end the line when the file is
// read again, so it becomes a blank.
std::string OneLine(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// Example: "-32768" passes the loop at 32768 and is negated to -32768; "32768" gives 0, since it
// is above 32767; "12a" gives 0.
int ParseHeight(const std::string& text) {
  // A decimal number (sign allowed, trailing blanks ignored); anything else,
  // or a number beyond 16 bits, is 0.
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  size_t i = 0;
  bool negative = false;
  if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == end) return 0;
  long value = 0;
  for (; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    // Stopping here keeps the long from overflowing while still letting -32768 through.
    if (value > 32768) return 0;
  }
  if (negative) value = -value;
  return (value < -32768 || value > 32767) ? 0 : static_cast<int>(value);
}

// --- Search lists -------------------------------------------------------------

std::vector<std::string_view> ListFolders(std::string_view list) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) out.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Always puts a backslash between the two: "C:\\X" and "f" give "C:\\X\\f".
std::string InFolder(std::string_view folder, std::string_view name) {
  return std::string(folder) + "\\" + std::string(name);
}

// Blank-padded: the value is cut to N characters, and shorter values are filled with blanks.
template <size_t N>
void CopyToField(std::array<char, N>& field, std::string_view value) {
  field.fill(' ');
  for (size_t i = 0; i < N && i < value.size(); ++i) field[i] = value[i];
}

// Keeps all N characters, padding included, so a field written back keeps its trailing blanks.
template <size_t N>
std::string FieldText(const std::array<char, N>& field) {
  std::string out(field.begin(), field.end());
  for (char& c : out)
    if (c == '\0') c = ' ';
  return out;
}

}  // namespace

// --- Program folder and search lists ----------------------------------------------

std::string FolderOf(std::string_view path) {
  const size_t last = path.find_last_of("\\/:");
  if (last == std::string_view::npos) return std::string();
  std::string folder(path.substr(0, last + 1));
  const size_t n = folder.size();
  if ((folder[n - 1] == '\\' || folder[n - 1] == '/') && n > 1 && folder[n - 2] != '\\' &&
      folder[n - 2] != '/' && folder[n - 2] != ':')
    folder.pop_back();
  return folder;
}

void SetProgramFile(std::string_view dosPath) { programFile = std::string(dosPath); }
const std::string& ProgramFile() { return programFile; }

const std::string& ProgramFolder() { return programFolder; }
void SetProgramFolder(std::string_view folder) { programFolder = std::string(folder); }

const std::string& DataSearchPath() { return dataSearchPath; }
void SetDataSearchPath(std::string_view path) { dataSearchPath = std::string(path); }
// The ';' is added even to an empty path, giving ";folder"; ListFolders skips the empty entry.
void AddDataSearchFolder(std::string_view folder) {
  dataSearchPath += ";";
  dataSearchPath += folder;
}

void SetProgramFileList(std::optional<std::string> list) { programFileList = std::move(list); }
const std::optional<std::string>& ProgramFileList() { return programFileList; }

// --- Stores ---------------------------------------------------------------------

void SetSettingsFileNames() {
  // The folder of the program's own file; before the start-up has named the
  // file, the first folder of ProgramFolder.
  std::string folder;
  if (!programFile.empty()) {
    folder = FolderOf(programFile);
  } else {
    const auto folders = ListFolders(programFolder);
    if (!folders.empty()) folder = std::string(folders.front());
  }
  // Adds no backslash after a folder that already ends in a separator or a colon: "C:\\" gives
  // "C:\\prog.res".
  auto inProgramFolder = [&](const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return (last == '\\' || last == '/' || last == ':') ? folder + name : folder + "\\" + name;
  };
  fileNames[ProgramSettings] = inProgramFolder("prog.res");
  // Example: id "AB" gives "userAB.res", and an empty id gives "user.res".
  fileNames[UserSettings] = inProgramFolder("user" + StationId() + ".res");
  // Has no folder, so it is opened relative to the working folder.
  fileNames[DataSettings] = "adat.res";
  // Cleared so that a new call on a writable folder does not keep defaults from an earlier call.
  defaultNames[ProgramSettings].clear();
  defaultNames[UserSettings].clear();

  // An installed program's folder belongs to the system: the user's settings
  // then live in the user's own folder for the program, and the program
  // folder's files are only read, as the defaults.
  if (folder.empty() || !platform::FolderExists(folder)) return;
  const bool writable = folderWritable ? folderWritable(folder) : platform::FolderWritable(folder);
  if (writable) return;
  std::string userFolder;
  const std::string host = platform::UserProgramFolder(ProgramName(programFile));
  // Without a user folder, both stores stay in the program folder even though it cannot be
  // written.
  if (host.empty() || !platform::DosPathOfHost(host, userFolder)) return;
  for (int store : {ProgramSettings, UserSettings}) {
    defaultNames[store] = fileNames[store];
    // When there is no separator, npos + 1 is 0 and the whole name is kept.
    const std::string name = fileNames[store].substr(fileNames[store].find_last_of("\\/:") + 1);
    fileNames[store] = userFolder + (userFolder.back() == '\\' ? "" : "\\") + name;
  }
}

// Example: "C:\\PRG\\Main.EXE" gives "main". A name whose only dot comes first, such as ".rc",
// keeps it. Only A..Z are lowered.
std::string ProgramName(std::string_view programFile) {
  std::string name(programFile.substr(programFile.find_last_of("\\/:") + 1));
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

void SetFolderWritableCheck(FolderCheck check) { folderWritable = check; }

// Only stores 1 to 3 have a file name; any other number gets a shared empty string.
const std::string& SettingsFileName(int store) {
  static const std::string kNone;
  return (store >= 1 && store <= 3) ? fileNames[store] : kNone;
}

void LoadSettings(int store) {
  // A store that is already loaded is left as it is, so edits not yet saved survive a second call.
  if (!ValidStore(store) || stores[store].Loaded) return;
  StoreState& s = stores[store];
  s.Lines.clear();
  // The console store is built from the registry font as three lines, with no file involved.
  if (store == ConsoleSettings) {
    std::string face;
    const int16_t height = ReadConsoleFont(face);
    // The face is empty only when the console key does not exist.
    if (face.empty()) face = std::string(kDefaultFace);
    s.Lines = {"*cmdwindow", "font=" + face, "fontsize=" + std::to_string(height)};
    s.Loaded = true;
    return;
  }
  const std::string& name = fileNames[store];
  if (!platform::FileExists(name)) {
    // A user's own file starts as a copy of the program folder's.
    std::string first;
    if (defaultNames[store].empty() || ReadWholeFile(defaultNames[store], first) != platform::io::kOk)
      first = "User" + StationId() + "\r\n";
    const platform::IoCode rc = WriteWholeFile(name, first);
    // If the new file cannot be written, the store is still loaded from these lines, but only in
    // memory.
    if (rc != platform::io::kOk) {
      if (!writeFailure) platform::StopWithIoError(rc);
      s.Lines = SplitSettingsLines(first);
      s.Loaded = true;
      return;
    }
  }
  std::string bytes;
  // A file that exists but cannot be read leaves the store not loaded, so reads return empty and
  // writes do nothing.
  if (ReadWholeFile(name, bytes) != platform::io::kOk) return;  // stays not loaded
  s.Lines = SplitSettingsLines(bytes);
  s.Loaded = true;
}

// Replaces the lines even of a store that is already loaded, without touching any file.
void LoadSettingsFromBytes(int store, std::string_view bytes) {
  if (!ValidStore(store)) return;
  stores[store].Lines = SplitSettingsLines(bytes);
  stores[store].Loaded = true;
}

bool SaveSettings(int store) {
  StoreState* s = LoadedStore(store);
  // A store that is not loaded counts as saved, and nothing is written.
  if (!s) return true;
  if (store == ConsoleSettings) {
    // When a source is set, the current window font is written into the store first, so what the
    // store says is what gets saved.
    if (consoleFontSource) {
      std::string face;
      int size = 0;
      consoleFontSource(face, size);
      WriteSetting(ConsoleSettings, "cmdwindow", "font", face);
      WriteSetting(ConsoleSettings, "cmdwindow", "fontsize", std::to_string(size));
    }
    int line = -1;
    const std::string sizeText = ReadSetting(ConsoleSettings, "cmdwindow", "fontsize", &line);
    // A missing "fontsize" key saves kMinFontSize; a value that is present but not a number saves
    // 0 (see ParseHeight).
    const int height = line < 0 ? kMinFontSize : ParseHeight(sizeText);
    const std::string face = ReadSetting(ConsoleSettings, "cmdwindow", "font");
    // Whether the registry write succeeds is not checked; the console store always reports
    // success.
    WriteConsoleFont(static_cast<int16_t>(height), face);
    return true;
  }
  // The whole file is replaced with the lines joined by CR LF.
  const platform::IoCode rc = WriteWholeFile(fileNames[store], JoinSettingsLines(s->Lines));
  if (rc == platform::io::kOk) return true;
  if (!writeFailure) platform::StopWithIoError(rc);
  writeFailure(fileNames[store], rc);
  return false;
}

void SetSettingsWriteFailureHandler(SettingsWriteFailure handler) { writeFailure = handler; }

// Unsaved edits are dropped, and shrink_to_fit frees the memory.
void UnloadSettings(int store) {
  if (!ValidStore(store)) return;
  stores[store].Lines.clear();
  stores[store].Lines.shrink_to_fit();
  stores[store].Loaded = false;
}

bool SettingsLoaded(int store) { return LoadedStore(store) != nullptr; }

// lineIndex stays -1 when the key is absent, which tells an absent key from an empty value. The
// value is the text after the first '=', passed through text::CutToCapacity.
std::string ReadSetting(int store, std::string_view section, std::string_view key,
                        int* lineIndex) {
  if (lineIndex) *lineIndex = -1;
  const StoreState* s = LoadedStore(store);
  if (!s) return std::string();
  const int at = FindKeyIn(*s, FindSectionIn(*s, section), key);
  if (at < 0) return std::string();
  if (lineIndex) *lineIndex = at;
  const std::string& line = s->Lines[static_cast<size_t>(at)];
  return text::CutToCapacity(line.substr(line.find('=') + 1));
}

void WriteSetting(int store, std::string_view section, std::string_view key,
                  std::string_view value) {
  StoreState* s = LoadedStore(store);
  if (!s) return;
  const std::string sectionText = OneLine(section);
  const std::string keyText = OneLine(key);
  std::string line = keyText + "=" + OneLine(value);
  const int sectionLine = FindSectionIn(*s, sectionText);
  // The section is found ignoring case, but the key must match exactly.
  const int keyLine = FindKeyIn(*s, sectionLine, keyText);
  if (keyLine >= 0) {
    s->Lines[static_cast<size_t>(keyLine)] = std::move(line);
  } else if (sectionLine < 0) {
    // A missing section is added at the end, together with its first key.
    s->Lines.push_back("*" + sectionText);
    s->Lines.push_back(std::move(line));
  } else {
    // A new key goes at the end of its section. Example: with lines "*A", "x=1", "*B", writing y
    // under A inserts "y=2" at index 2, before "*B".
    const size_t end = SectionEnd(*s, static_cast<size_t>(sectionLine));
    s->Lines.insert(s->Lines.begin() + static_cast<std::ptrdiff_t>(end), std::move(line));
  }
}

int FindSection(int store, std::string_view section) {
  const StoreState* s = LoadedStore(store);
  return s ? FindSectionIn(*s, section) : -1;
}

// Start with index set to FindSection's result; each call moves one line forward before reading.
// Enumeration stops at the next section, at an empty line, or at a line without '='; so a blank
// line inside a section ends it early.
bool NextSetting(int store, int& index, std::string& key, std::string& value) {
  ++index;
  const StoreState* s = LoadedStore(store);
  if (!s || index < 0 || static_cast<size_t>(index) >= s->Lines.size()) return false;
  const std::string& line = s->Lines[static_cast<size_t>(index)];
  if (line.empty() || IsSectionLine(line)) return false;
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = text::CutToCapacity(line.substr(0, eq));
  value = text::CutToCapacity(line.substr(eq + 1));
  return true;
}

int SettingLineCount(int store) {
  const StoreState* s = LoadedStore(store);
  return s ? static_cast<int>(s->Lines.size()) : 0;
}

std::string SettingLine(int store, int index) {
  const StoreState* s = LoadedStore(store);
  if (!s || index < 0 || static_cast<size_t>(index) >= s->Lines.size()) return std::string();
  return s->Lines[static_cast<size_t>(index)];
}

void SetConsoleFontSource(ConsoleFontSource source) { consoleFontSource = source; }

// --- Update settings -----------------------------------------------------------------

void LoadUpdateSettings() {
  // Runs only when the user's file exists. Loading and then unloading the user store drops any
  // edits to it that were not saved.
  if (!platform::FileExists(fileNames[UserSettings])) return;
  LoadSettings(UserSettings);
  UnloadSettings(UserSettings);
  if (!platform::FileExists(fileNames[ProgramSettings])) return;
  LoadSettings(ProgramSettings);
  // The fields are blanked first, and a key that is missing or empty leaves its field blank.
  UpdateSettingsRecord& u = UpdateSettings;
  u.LastUpdate.fill(' ');
  u.LastCheck.fill(' ');
  u.Source.fill(' ');
  u.Version.fill(' ');
  u.Message.fill(' ');
  auto take = [](std::string_view key, auto& field) {
    int line = -1;
    const std::string value = ReadSetting(ProgramSettings, "FRISSIT", key, &line);
    if (line >= 0 && !value.empty()) CopyToField(field, value);
  };
  take("frissdatum", u.LastUpdate);
  take("frissnezdatum", u.LastCheck);
  take("frisshely", u.Source);
  take("netver", u.Version);
  take("uzenet", u.Message);
  // Unloading drops any unsaved program-store edits made before this call, as well as the ones
  // made here.
  UnloadSettings(ProgramSettings);
}

void SaveUpdateSettings() {
  // The user's file is created when missing and saved, together with any edits already held in
  // memory.
  LoadSettings(UserSettings);
  SaveSettings(UserSettings);
  UnloadSettings(UserSettings);
  LoadSettings(ProgramSettings);
  const UpdateSettingsRecord& u = UpdateSettings;
  // Keys missing from the file are added to the FRISSIT section in this order, each with its
  // field's full padded width.
  WriteSetting(ProgramSettings, "FRISSIT", "frissdatum", FieldText(u.LastUpdate));
  WriteSetting(ProgramSettings, "FRISSIT", "frissnezdatum", FieldText(u.LastCheck));
  WriteSetting(ProgramSettings, "FRISSIT", "netver", FieldText(u.Version));
  WriteSetting(ProgramSettings, "FRISSIT", "frisshely", FieldText(u.Source));
  WriteSetting(ProgramSettings, "FRISSIT", "uzenet", FieldText(u.Message));
  SaveSettings(ProgramSettings);
  UnloadSettings(ProgramSettings);
}

// --- Suite files ---------------------------------------------------------------------

bool IsProgramFile(std::string_view name) {
  if (!programFileList) return false;
  std::string n = text::UpperOem(name);
  const size_t slash = n.rfind('\\');
  if (slash != std::string::npos) n.erase(0, slash + 1);
  for (const char* ext : {".DAT", ".IDX", ".PAR"}) {
    const size_t at = n.find(ext);
    if (at != std::string::npos) n.resize(at);
  }
  std::string list = *programFileList;
  for (char& c : list) c = UpperAscii(c);
  for (char& c : n) c = UpperAscii(c);
  return list.find(";" + n + ";") != std::string::npos;
}

std::string ProgramFilePath(std::string_view name) {
  // Only a bare name that is in the list is redirected, relative to the working folder.
  if (name.find('\\') == std::string_view::npos && IsProgramFile(name))
    return "..\\PRG\\" + std::string(name);
  return std::string(name);
}

// The search order is: a name containing a backslash, unchanged; the working folder; programFolder
// taken whole as one folder; each folder of programFolder; each folder of dataSearchPath. When
// nothing is found, the name comes back unchanged.
std::string LocateDataFile(std::string_view name) {
  const std::string given(name);
  if (name.find('\\') != std::string_view::npos) return given;
  if (platform::FileExists(given)) return given;
  if (!programFolder.empty()) {
    const std::string whole = InFolder(programFolder, name);
    if (platform::FileExists(whole)) return whole;
  }
  for (std::string_view list : {std::string_view(programFolder), std::string_view(dataSearchPath)}) {
    for (std::string_view folder : ListFolders(list)) {
      std::string path = InFolder(folder, name);
      if (platform::FileExists(path)) return path;
    }
  }
  return given;
}

void StartSettingsFiles() { SetSettingsFileNames(); }

// Stores are unloaded without being saved, and the file names stay empty until StartSettingsFiles
// runs again.
void ResetSettingsFiles() {
  for (int i = 1; i <= kStoreCount; ++i) UnloadSettings(i);
  for (std::string& n : fileNames) n.clear();
  for (std::string& n : defaultNames) n.clear();
  folderWritable = nullptr;
  programFile.clear();
  programFolder.clear();
  dataSearchPath.clear();
  programFileList.reset();
  consoleFontSource = nullptr;
  writeFailure = nullptr;
  UpdateSettings = UpdateSettingsRecord{};
}

}  // namespace settings
