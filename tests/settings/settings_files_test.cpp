/*
 * Tests the text settings stores kept in .res files; the SettingsTest fixture maps drive T: onto
 * host folders (T:\PRG is Host("/PRG")), and the current folder is Host("/DATA"). A store is
 * loaded once with LoadSettings, read and changed in memory with ReadSetting, NextSetting and
 * WriteSetting, and reaches disk only through SaveSettings. UnloadSettings drops it, so the next
 * load rereads the file. File names come from the program file and station id and are fixed only
 * when SetSettingsFileNames runs. Later groups cover the fixed-width update record, the data-file
 * search, the program file list and the console store backed by registry font values.
 */
#include "settings/settings_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "settings_fixture.h"
#include "text/literal.h"

namespace settings {
namespace {

using namespace text::literals;
using Lines = std::vector<std::string>;

// Copies a store's lines by index; a store that is not loaded gives none.
Lines StoreLines(int store) {
  Lines out;
  for (int i = 0; i < SettingLineCount(store); ++i) out.push_back(SettingLine(store, i));
  return out;
}

// The last component is dropped. The separator is kept only when the folder is a root, as in "C:\"
// or "\", and a drive-relative or bare name gives "C:" or "".
TEST(FolderOf, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\PRG\\VFRIS.EXE", "C:\\PRG"}, {"C:\\VFRIS.EXE", "C:\\"}, {"C:VFRIS.EXE", "C:"},
      {"VFRIS.EXE", ""},                 {"\\\\srv\\x\\a.exe", "\\\\srv\\x"}, {"\\a.exe", "\\"},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(FolderOf(path), folder) << path;
}

// With station W1 the user store becomes userW1.res. The data store keeps a bare name, so it lives
// in the current folder.
TEST_F(SettingsTest, FileNamesFollowTheProgramFolderAndStation) {
  EXPECT_EQ(SettingsFileName(ProgramSettings), "T:\\PRG\\prog.res");
  EXPECT_EQ(SettingsFileName(UserSettings), "T:\\PRG\\user.res");
  EXPECT_EQ(SettingsFileName(DataSettings), "adat.res");
  SetStationId("W1");
  SetProgramFile("T:\\VFRIS.EXE");
  SetSettingsFileNames();
  EXPECT_EQ(SettingsFileName(ProgramSettings), "T:\\prog.res");
  EXPECT_EQ(SettingsFileName(UserSettings), "T:\\userW1.res");
}

// The name is the last component after / or \, lower-cased and with its extension cut, so
// "VFRIS.EXE" gives "vfris". A leading dot is not taken as an extension.
TEST(ProgramName, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\USR\\LIB\\VANTOR\\VEVOK\\vevok", "vevok"}, {"T:\\PRG\\VFRIS.EXE", "vfris"},
      {"C:TR4", "tr4"}, {"a/b/termek.bin", "termek"}, {".hidden", ".hidden"}, {"", ""},
  };
  for (const auto& [file, name] : cases) EXPECT_EQ(ProgramName(file), name) << file;
}

// An installed program: its folder takes no new file, so the settings of
// stores 1 and 2 live in the user's own folder for the program, and the
// program folder's files only give their first contents.
class ReadOnlyProgramFolderTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // Only T:\PRG answers unwritable; the per-user folder stays writable.
    SetFolderWritableCheck([](std::string_view folder) { return folder != "T:\\PRG"; });
    SetStationId("W1");
    SetSettingsFileNames();
  }
};

// The per-user folder is T:\config\vantor plus the program name, made with owner-only permissions
// (0700) when the names are set.
TEST_F(ReadOnlyProgramFolderTest, SettingsFilesLieInTheUsersFolderForTheProgram) {
  EXPECT_EQ(SettingsFileName(ProgramSettings), "T:\\config\\vantor\\vfris\\prog.res");
  EXPECT_EQ(SettingsFileName(UserSettings), "T:\\config\\vantor\\vfris\\userW1.res");
  EXPECT_EQ(SettingsFileName(DataSettings), "adat.res");
  EXPECT_TRUE(std::filesystem::is_directory(Host("/config/vantor/vfris")));
  EXPECT_EQ(std::filesystem::status(Host("/config/vantor/vfris")).permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

// The first load copies the program folder's file. Saving then writes only the per-user copy and
// leaves the shipped bytes untouched.
TEST_F(ReadOnlyProgramFolderTest, TheProgramFoldersFileIsTheDefaultAndIsNeverWritten) {
  const std::string shipped = "User\r\n*VEVOK\r\nrendnev=1\r\n";
  WriteHost("/PRG/prog.res", shipped);
  LoadSettings(ProgramSettings);
  EXPECT_EQ(ReadSetting(ProgramSettings, "VEVOK", "rendnev"), "1");
  WriteSetting(ProgramSettings, "VEVOK", "jelszo", "titok");
  SaveSettings(ProgramSettings);
  EXPECT_EQ(ReadHost("/PRG/prog.res"), shipped);
  EXPECT_EQ(ReadHost("/config/vantor/vfris/prog.res"), "User\r\n*VEVOK\r\nrendnev=1\r\njelszo=titok\r\n");

  // Once the user has a file of his own, the program folder's is not read.
  WriteHost("/PRG/prog.res", "User\r\n*VEVOK\r\nrendnev=2\r\n");
  // Reloading after the shipped file changed still shows rendnev=1, so the per-user file is the
  // one read.
  UnloadSettings(ProgramSettings);
  LoadSettings(ProgramSettings);
  EXPECT_EQ(ReadSetting(ProgramSettings, "VEVOK", "rendnev"), "1");
  EXPECT_EQ(ReadSetting(ProgramSettings, "VEVOK", "jelszo"), "titok");
}

// With no default in the program folder, the per-user file is created holding just "User" plus the
// station id, and nothing is written to T:\PRG.
TEST_F(ReadOnlyProgramFolderTest, WithoutADefaultTheFileStartsWithTheUserLine) {
  LoadSettings(UserSettings);
  EXPECT_EQ(ReadHost("/config/vantor/vfris/userW1.res"), "UserW1\r\n");
  EXPECT_FALSE(ExistsHost("/PRG/userW1.res"));
}

// A plain file where the per-user folder should go makes the names fall back to T:\PRG.
TEST_F(ReadOnlyProgramFolderTest, AUserFolderThatCannotBeMadeKeepsTheProgramFolder) {
  std::filesystem::remove_all(Host("/config/vantor"));
  WriteHost("/config/vantor", "a file in the folder's place");
  SetSettingsFileNames();
  EXPECT_EQ(SettingsFileName(ProgramSettings), "T:\\PRG\\prog.res");
  EXPECT_EQ(SettingsFileName(UserSettings), "T:\\PRG\\userW1.res");
}

// Loading a missing store creates its file with the single line "User" + station id, and this
// holds for the data store too.
TEST_F(SettingsTest, MissingFileIsCreatedWithTheUserLine) {
  SetStationId("W1");
  SetSettingsFileNames();
  LoadSettings(UserSettings);
  LoadSettings(DataSettings);
  EXPECT_EQ(ReadHost("/PRG/userW1.res"), "UserW1\r\n");
  EXPECT_EQ(ReadHost("/DATA/adat.res"), "UserW1\r\n");
  EXPECT_EQ(StoreLines(UserSettings), Lines{"UserW1"});
}

// Every way of ending lines reads as the same lines, and writing always gives
// CR LF.
TEST_F(SettingsTest, LineEndsReadTheSameAndAreWrittenAsCrLf) {
  // 251 x's between "k=" and "=y" make a 255-byte line. ReadSetting splits only at the first =, so
  // the value keeps the trailing "=y".
  const std::string longValue(255 - 4, 'x');
  const std::string longLine = "k=" + longValue + "=y";  // 255 bytes
  ASSERT_EQ(longLine.size(), 255u);
  const Lines expected = {"*S", longLine, "", "a=1"};
  const std::string crlf = "*S\r\n" + longLine + "\r\n\r\na=1\r\n";
  const std::pair<const char*, std::string> forms[] = {
      {"CR LF", crlf},
      {"LF only", "*S\n" + longLine + "\n\na=1\n"},
      {"no end on the last line", "*S\r\n" + longLine + "\r\n\r\na=1"},
      {"mixed", "*S\n" + longLine + "\r\n\na=1"},
  };
  // Each form unloads first, because LoadSettings keeps a store that is already loaded.
  for (const auto& [what, bytes] : forms) {
    SCOPED_TRACE(what);
    UnloadSettings(ProgramSettings);
    WriteHost("/PRG/prog.res", bytes);
    LoadSettings(ProgramSettings);
    EXPECT_EQ(StoreLines(ProgramSettings), expected);
    EXPECT_EQ(ReadSetting(ProgramSettings, "S", "k"), longValue + "=y");
    SaveSettings(ProgramSettings);
    EXPECT_EQ(ReadHost("/PRG/prog.res"), crlf);
  }
}

// Only LF ends a line. A CR stays unless it sits just before an LF, a NUL byte stays, an empty
// input gives no lines, and a final LF adds no empty line; joining and splitting again gives the
// same lines.
TEST(SettingsLines, CarriageReturnsWithoutLineFeedStayInTheLine) {
  const std::pair<std::string, Lines> cases[] = {
      {"", {}},
      {"\r\n", {""}},
      {"a\rb\r\n", {"a\rb"}},
      {"a\r\r\n", {"a\r"}},
      {"a\r", {"a\r"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const auto& [bytes, lines] : cases) {
    EXPECT_EQ(SplitSettingsLines(bytes), lines);
    EXPECT_EQ(SplitSettingsLines(JoinSettingsLines(lines)), lines);
  }
}

// Line indices are 0 UserX, 1 a=..., 2 *Forms, 3 Name, 4 eq, 5 trail, 6 the line without =, 7
// Empty=, 8 *Other, 9 Name=other and 10 *Forms2.
const std::string kSample =
    "UserX\r\n"
    "a=before any section\r\n"
    "*Forms\r\n"
    "Name=Kovács\r\n"
    "eq=a=b=c\r\n"
    "trail=x  \r\n"
    "no setting here\r\n"
    "Empty=\r\n"
    "*Other\r\n"
    "Name=other\r\n"
    "*Forms2\r\n"_cp;

// Section names match whole and ignore case, while keys match with case. Lines before the first
// section belong to no section, and a miss gives "" with line -1.
TEST_F(SettingsTest, ReadSetting) {
  WriteHost("/PRG/prog.res", kSample);
  LoadSettings(ProgramSettings);
  struct Case {
    const char* What;
    const char* Section;
    const char* Key;
    std::string Value;
    int Line;
  };
  const Case cases[] = {
      {"found", "Forms", "Name", "Kovács"_cp, 3},
      {"section ignores case", "FORMS", "Name", "Kovács"_cp, 3},
      {"key keeps case", "Forms", "name", "", -1},
      {"value holding =", "Forms", "eq", "a=b=c", 4},
      {"trailing blanks kept", "Forms", "trail", "x  ", 5},
      {"line without =", "Forms", "no setting here", "", -1},
      {"empty value", "Forms", "Empty", "", 7},
      {"same key in the next section", "Other", "Name", "other", 9},
      {"line before any section", "Forms", "a", "", -1},
      {"whole line compared", "Form", "Name", "", -1},
      {"missing section", "None", "Name", "", -1},
      {"empty last section", "forms2", "Name", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Starting from 99 shows the line index is written on a miss as well.
    int line = 99;
    EXPECT_EQ(ReadSetting(ProgramSettings, c.Section, c.Key, &line), c.Value);
    EXPECT_EQ(line, c.Line);
  }
  // FindSection answers the index of the *-line itself, 8 for *Other.
  EXPECT_EQ(FindSection(ProgramSettings, "other"), 8);
  EXPECT_EQ(FindSection(ProgramSettings, "Nothing"), -1);
}

TEST_F(SettingsTest, NextSettingWalksOneSection) {
  WriteHost("/PRG/prog.res", kSample);
  LoadSettings(ProgramSettings);
  int i = FindSection(ProgramSettings, "forms");
  std::vector<std::pair<std::string, std::string>> got;
  std::string k, v;
  while (NextSetting(ProgramSettings, i, k, v)) got.emplace_back(k, v);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"Name", "Kovács"_cp}, {"eq", "a=b=c"}, {"trail", "x  "}}));
  EXPECT_EQ(i, 6) << "stops at the line without =";
  i = FindSection(ProgramSettings, "Other");
  ASSERT_TRUE(NextSetting(ProgramSettings, i, k, v));
  EXPECT_FALSE(NextSetting(ProgramSettings, i, k, v)) << "the next section's line ends the walk";
  i = 10;
  EXPECT_FALSE(NextSetting(ProgramSettings, i, k, v));
  EXPECT_EQ(i, 11);
}

// A key already in the section is replaced in place. A new key goes just before the next section's
// line (after any blank line) or at the end, and an unknown section is appended. CR and LF in a
// value become blanks, so "1\r\n*B" is stored as "1  *B".
TEST_F(SettingsTest, WriteSetting) {
  struct Case {
    const char* What;
    const char* Section;
    const char* Key;
    const char* Value;
    Lines After;
  };
  const Lines start = {"User", "*A", "x=1", "", "*B", "y=2"};
  const Case cases[] = {
      {"existing key replaced", "A", "x", "9", {"User", "*A", "x=9", "", "*B", "y=2"}},
      {"section found ignoring case", "a", "x", "9", {"User", "*A", "x=9", "", "*B", "y=2"}},
      {"new key before the next section", "A", "n", "5", {"User", "*A", "x=1", "", "n=5", "*B", "y=2"}},
      {"key of other case is another key", "A", "X", "5", {"User", "*A", "x=1", "", "X=5", "*B", "y=2"}},
      {"new key in the last section", "B", "n", "5", {"User", "*A", "x=1", "", "*B", "y=2", "n=5"}},
      {"new section appended", "C", "n", "a=b", {"User", "*A", "x=1", "", "*B", "y=2", "*C", "n=a=b"}},
      {"line breaks in a value", "A", "x", "1\r\n*B", {"User", "*A", "x=1  *B", "", "*B", "y=2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    UnloadSettings(DataSettings);
    WriteHost("/DATA/adat.res", JoinSettingsLines(start));
    LoadSettings(DataSettings);
    WriteSetting(DataSettings, c.Section, c.Key, c.Value);
    EXPECT_EQ(StoreLines(DataSettings), c.After);
    EXPECT_EQ(ReadHost("/DATA/adat.res"), JoinSettingsLines(start)) << "nothing written before saving";
  }
}

// Every call on a store that was never loaded is a no-op: the write is dropped, reads give "" and
// -1, and saving creates no file.
TEST_F(SettingsTest, StoreThatIsNotLoaded) {
  WriteSetting(ProgramSettings, "A", "x", "1");
  int line = 5;
  EXPECT_EQ(ReadSetting(ProgramSettings, "A", "x", &line), "");
  EXPECT_EQ(line, -1);
  EXPECT_EQ(SettingLineCount(ProgramSettings), 0);
  EXPECT_EQ(FindSection(ProgramSettings, "A"), -1);
  SaveSettings(ProgramSettings);
  EXPECT_FALSE(ExistsHost("/PRG/prog.res")) << "saving a store that is not loaded writes nothing";
}

// A second LoadSettings keeps the unsaved x=2 over the file's x=3; only after UnloadSettings does
// a load read the file again.
TEST_F(SettingsTest, LoadedOnceUntilUnloaded) {
  WriteHost("/PRG/prog.res", "*A\r\nx=1\r\n");
  LoadSettings(ProgramSettings);
  WriteSetting(ProgramSettings, "A", "x", "2");
  WriteHost("/PRG/prog.res", "*A\r\nx=3\r\n");
  LoadSettings(ProgramSettings);
  EXPECT_EQ(ReadSetting(ProgramSettings, "A", "x"), "2");
  UnloadSettings(ProgramSettings);
  EXPECT_FALSE(SettingsLoaded(ProgramSettings));
  LoadSettings(ProgramSettings);
  EXPECT_EQ(ReadSetting(ProgramSettings, "A", "x"), "3");
}

// The failing load ends the process, so EXPECT_EXIT runs it in a child. A folder in the file's
// place gives code 5, and a missing folder, in the next test, gives code 3.
TEST_F(SettingsTest, FolderInTheWayOfTheFileStopsTheProgram) {
  std::filesystem::create_directories(Host("/DATA/adat.res"));
  // A folder is not a file, so loading tries to create the file and cannot.
  EXPECT_EXIT(LoadSettings(DataSettings), ::testing::ExitedWithCode(5), "Runtime error 5");
}

TEST_F(SettingsTest, FileThatCannotBeCreatedStopsTheProgram) {
  SetProgramFile("T:\\MISSING\\VFRIS.EXE");
  SetSettingsFileNames();
  EXPECT_EXIT(LoadSettings(ProgramSettings), ::testing::ExitedWithCode(3), "Runtime error 3");
}

// With a write-failure handler (a program with a screen) a settings file that
// cannot be made or written is reported, with its name and the code, and the
// program goes on with the store in memory; the save answers false.
TEST_F(SettingsTest, FileThatCannotBeWrittenGoesToTheHandler) {
  // The handler lambda captures nothing, so the record of reports is a static that the lambda can
  // reach. Clearing it keeps a rerun from seeing old reports.
  static std::vector<std::pair<std::string, int>> reported;
  reported.clear();
  SetSettingsWriteFailureHandler(
      [](const std::string& name, platform::IoCode code) { reported.emplace_back(name, code); });
  SetProgramFile("T:\\MISSING\\VFRIS.EXE");
  SetSettingsFileNames();
  // With a handler, loading a file that cannot be created leaves an empty store in memory instead
  // of ending the process.
  LoadSettings(ProgramSettings);
  ASSERT_TRUE(SettingsLoaded(ProgramSettings));
  EXPECT_EQ(ReadSetting(ProgramSettings, "A", "x"), "");
  EXPECT_TRUE(reported.empty());  // nothing asked to be written yet
  WriteSetting(ProgramSettings, "A", "x", "1");
  EXPECT_FALSE(SaveSettings(ProgramSettings));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, SettingsFileName(ProgramSettings));
  EXPECT_EQ(reported[0].second, 3);
  EXPECT_EQ(ReadSetting(ProgramSettings, "A", "x"), "1");  // kept in memory
  // A file that can be written (the data folder's) answers true and
  // reports nothing.
  LoadSettings(DataSettings);
  WriteSetting(DataSettings, "A", "x", "2");
  EXPECT_TRUE(SaveSettings(DataSettings));
  EXPECT_EQ(reported.size(), 1u);
  // Removing the handler brings back the exiting behaviour for later tests.
  SetSettingsWriteFailureHandler(nullptr);
}

// --- Update settings ---------------------------------------------------------

template <size_t N>
void Fill(std::array<char, N>& field, const std::string& s) {
  // Fields are blank-padded to N and cut at N bytes, the form the update record holds.
  field.fill(' ');
  std::copy(s.begin(), s.begin() + std::min(s.size(), N), field.begin());
}

template <size_t N>
std::string Text(const std::array<char, N>& field) {
  return std::string(field.begin(), field.end());
}

// The field widths follow from the padding: LastUpdate, LastCheck and Version are 20, Source 200
// and Message 80, so a 4-character Version gets 16 blanks. SaveUpdateSettings appends a *FRISSIT
// section to prog.res, creates user.res with the line "User", and leaves both stores unloaded.
TEST_F(SettingsTest, UpdateSettingsPaddedWrittenAndReadBack) {
  Fill(UpdateSettings.LastUpdate, "2026.01.15");
  Fill(UpdateSettings.LastCheck, "2026.02.01");
  Fill(UpdateSettings.Source, "ftp://frissites");
  Fill(UpdateSettings.Version, "26.3");
  Fill(UpdateSettings.Message, "Új verzió érhető el"_cp);
  WriteHost("/PRG/prog.res", "User\r\n*Mas\r\nk=v\r\n");
  SaveUpdateSettings();
  EXPECT_EQ(ReadHost("/PRG/user.res"), "User\r\n") << "the user's file is created";
  const std::string pad20 = std::string(10, ' ');
  EXPECT_EQ(ReadHost("/PRG/prog.res"),
            "User\r\n*Mas\r\nk=v\r\n*FRISSIT\r\n"
            "frissdatum=2026.01.15" + pad20 + "\r\n"
            "frissnezdatum=2026.02.01" + pad20 + "\r\n"
            "netver=26.3" + std::string(16, ' ') + "\r\n"
            "frisshely=ftp://frissites" + std::string(200 - 15, ' ') + "\r\n"
            "uzenet=" + "Új verzió érhető el"_cp + std::string(80 - 19, ' ') + "\r\n");
  EXPECT_FALSE(SettingsLoaded(ProgramSettings));
  EXPECT_FALSE(SettingsLoaded(UserSettings));

  // Clearing the record before loading shows that every field comes back from the file.
  const UpdateSettingsRecord written = UpdateSettings;
  UpdateSettings = UpdateSettingsRecord{};
  LoadUpdateSettings();
  EXPECT_EQ(Text(UpdateSettings.LastUpdate), Text(written.LastUpdate));
  EXPECT_EQ(Text(UpdateSettings.LastCheck), Text(written.LastCheck));
  EXPECT_EQ(Text(UpdateSettings.Source), Text(written.Source));
  EXPECT_EQ(Text(UpdateSettings.Version), Text(written.Version));
  EXPECT_EQ(Text(UpdateSettings.Message), Text(written.Message));
  EXPECT_FALSE(SettingsLoaded(ProgramSettings));
}

// The section name ignores case and a 25-digit value is cut to 20. An empty or missing value
// leaves the field blank, replacing the earlier "old".
TEST_F(SettingsTest, LoadUpdateSettingsCutsAndSkipsEmptyValues) {
  WriteHost("/PRG/user.res", "User\r\n");
  WriteHost("/PRG/prog.res",
            "*frissit\r\nfrissdatum=" + std::string(25, '7') + "\r\nnetver=\r\nuzenet=hi\r\n");
  Fill(UpdateSettings.Version, "old");
  LoadUpdateSettings();
  EXPECT_EQ(Text(UpdateSettings.LastUpdate), std::string(20, '7'));
  EXPECT_EQ(Text(UpdateSettings.Version), std::string(20, ' '));
  EXPECT_EQ(Text(UpdateSettings.LastCheck), std::string(20, ' '));
  EXPECT_EQ(Text(UpdateSettings.Message), "hi" + std::string(78, ' '));
}

// A record that was never loaded holds zero bytes, and these stay when either file is missing;
// neither missing file gets created.
TEST_F(SettingsTest, LoadUpdateSettingsStopsEarly) {
  const std::string zeros(20, '\0');
  // Without the user's file nothing is read, not even the program's.
  WriteHost("/PRG/prog.res", "*FRISSIT\r\nnetver=9\r\n");
  LoadUpdateSettings();
  EXPECT_EQ(Text(UpdateSettings.Version), zeros);
  EXPECT_FALSE(ExistsHost("/PRG/user.res"));
  // With the user's file but without the program's, nothing either.
  std::filesystem::remove(Host("/PRG/prog.res"));
  WriteHost("/PRG/user.res", "User\r\n");
  LoadUpdateSettings();
  EXPECT_EQ(Text(UpdateSettings.Version), zeros);
  EXPECT_FALSE(ExistsHost("/PRG/prog.res"));
}

// Saving turns those zero bytes into blanks, so no NUL reaches the file.
TEST_F(SettingsTest, NeverLoadedUpdateSettingsAreSavedAsBlanks) {
  SaveUpdateSettings();
  const std::string bytes = ReadHost("/PRG/prog.res");
  EXPECT_EQ(bytes.find('\0'), std::string::npos);
  EXPECT_NE(bytes.find("frissdatum=" + std::string(20, ' ') + "\r\n"), std::string::npos);
}

// --- Suite files --------------------------------------------------------------

TEST_F(SettingsTest, LocateDataFileSearchOrder) {
  // LIB.DAT.NOT in T:\PRG checks that a longer name does not count as LIB.DAT.
  for (const char* f : {"/DATA/BOTH.DAT", "/PRG/BOTH.DAT", "/PRG/PRG.DAT", "/LIB/LIB.DAT",
                        "/PRG/LIB.DAT.NOT", "/ROOT.DAT"})
    WriteHost(f, "x");
  std::filesystem::create_directories(Host("/OTHER"));
  WriteHost("/OTHER/OTHER.DAT", "x");
  struct Case {
    const char* What;
    const char* ProgramFolder;
    const char* DataPath;
    const char* Name;
    const char* Found;
  };
  // The search goes to the current folder, then each folder of ProgramFolder, then each of
  // DataSearchPath. Names match ignoring case but keep the caller's spelling, and a name holding a
  // folder is returned as given. Empty list entries are skipped, and a miss returns the name
  // unchanged.
  const Case cases[] = {
      {"current folder first", "T:\\PRG", "", "BOTH.DAT", "BOTH.DAT"},
      {"then the program folder", "T:\\PRG", "", "PRG.DAT", "T:\\PRG\\PRG.DAT"},
      {"names compared ignoring case", "T:\\PRG", "", "prg.dat", "T:\\PRG\\prg.dat"},
      {"each folder of ProgramFolder", "T:\\PRG;T:\\LIB", "", "LIB.DAT", "T:\\LIB\\LIB.DAT"},
      {"then DataSearchPath", "T:\\PRG", "T:\\PRG;T:\\OTHER", "OTHER.DAT", "T:\\OTHER\\OTHER.DAT"},
      {"ProgramFolder before DataSearchPath", "T:\\PRG;T:\\LIB", "T:\\OTHER", "LIB.DAT",
       "T:\\LIB\\LIB.DAT"},
      {"nowhere", "T:\\PRG", "T:\\LIB", "NONE.DAT", "NONE.DAT"},
      {"a path is not searched", "T:\\PRG", "", "..\\PRG\\PRG.DAT", "..\\PRG\\PRG.DAT"},
      {"a missing path is not searched", "T:\\PRG", "", "X\\PRG.DAT", "X\\PRG.DAT"},
      {"empty lists do not mean the root", "", ";", "ROOT.DAT", "ROOT.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    SetProgramFolder(c.ProgramFolder);
    SetDataSearchPath(c.DataPath);
    EXPECT_EQ(LocateDataFile(c.Name), c.Found);
  }
}

// The folder is appended after a ; and is searched at once.
TEST_F(SettingsTest, AddDataSearchFolder) {
  SetDataSearchPath("T:\\PRG");
  AddDataSearchFolder("T:\\OTHER");
  EXPECT_EQ(DataSearchPath(), "T:\\PRG;T:\\OTHER");
  std::filesystem::create_directories(Host("/OTHER"));
  WriteHost("/OTHER/X.PAR", "x");
  EXPECT_EQ(LocateDataFile("X.PAR"), "T:\\OTHER\\X.PAR");
}

TEST_F(SettingsTest, ProgramFiles) {
  EXPECT_FALSE(IsProgramFile("JOG.DAT")) << "no list, no program files";
  EXPECT_EQ(ProgramFilePath("JOG.DAT"), "JOG.DAT");
  // The list is ;-delimited. A file belongs to the program when the part of its name before the
  // first dot equals an entry, ignoring case and including accented letters, so JOG.DAT.IDX counts
  // but JOGOK.DAT does not. Such a bare name is prefixed with ..\PRG\, while a name with a path
  // stays as given.
  SetProgramFileList(";JOG;ÜGYFÉL;PARAM;"_cp);
  struct Case {
    std::string Name;
    bool Own;
    std::string Path;
  };
  const Case cases[] = {
      {"JOG.DAT", true, "..\\PRG\\JOG.DAT"},
      {"jog.idx", true, "..\\PRG\\jog.idx"},
      {"Param.par", true, "..\\PRG\\Param.par"},
      {"ügyfél.dat"_cp, true, "..\\PRG\\ügyfél.dat"_cp},
      {"JOG", true, "..\\PRG\\JOG"},
      {"JO.DAT", false, "JO.DAT"},
      {"JOGOK.DAT", false, "JOGOK.DAT"},
      {"VEVO.DAT", false, "VEVO.DAT"},
      {"C:\\X\\JOG.DAT", true, "C:\\X\\JOG.DAT"},  // own file, but a path stays as it is
      {"JOG.DAT.IDX", true, "..\\PRG\\JOG.DAT.IDX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsProgramFile(c.Name), c.Own);
    EXPECT_EQ(ProgramFilePath(c.Name), c.Path);
  }
}

// --- The console store --------------------------------------------------------

using platform::RegistryKey;
using platform::RegistryResult;
using platform::RegistryRoot;

TEST_F(SettingsTest, ConsoleStoreComesFromTheRegistry) {
  LoadSettings(ConsoleSettings);
  // Loading builds a *cmdwindow section with font and fontsize lines. With nothing in the registry
  // these hold the default face and 0; after WriteConsoleFont for P1 they hold the stored face and
  // size.
  EXPECT_EQ(StoreLines(ConsoleSettings), (Lines{"*cmdwindow", "font=Lucida Console", "fontsize=0"}));
  UnloadSettings(ConsoleSettings);
  SetStationId("P1");
  ASSERT_TRUE(WriteConsoleFont(18, "Consolas"));
  LoadSettings(ConsoleSettings);
  EXPECT_EQ(ReadSetting(ConsoleSettings, "cmdwindow", "font"), "Consolas");
  EXPECT_EQ(ReadSetting(ConsoleSettings, "CMDWINDOW", "fontsize"), "18");
}

// The font source gives a fixed face and size, so the save below has known values.
void FontInUse(std::string& face, int& size) {
  face = "Terminus";
  size = 22;
}

TEST_F(SettingsTest, ConsoleStoreGoesBackToTheRegistry) {
  SetStationId("P1");
  LoadSettings(ConsoleSettings);
  SetConsoleFontSource(FontInUse);
  // Saving asks the font source and puts its size into the store. It also writes the size to the
  // registry under the station's name, P1_FontSize21 = 22 << 16.
  SaveSettings(ConsoleSettings);
  EXPECT_EQ(ReadSetting(ConsoleSettings, "cmdwindow", "fontsize"), "22");
  std::string face;
  EXPECT_EQ(ReadConsoleFont(face), 22);
  EXPECT_EQ(face, "Terminus");
  RegistryKey key;
  uint32_t n = 0;
  ASSERT_EQ(key.Open(RegistryRoot::CurrentUser, "Software\\Vantor\\Console", false), RegistryResult::Ok);
  ASSERT_EQ(key.ReadNumber("P1_FontSize21", n), RegistryResult::Ok);
  EXPECT_EQ(n, 22u << 16);
}

TEST_F(SettingsTest, ConsoleStoreWithoutSizeSavesTheSmallestFont) {
  LoadSettings(ConsoleSettings);
  // The store's own values are saved when no console module tells the font;
  // a store without "fontsize" saves the smallest size.
  LoadSettingsFromBytes(ConsoleSettings, "*cmdwindow\r\nfont=Fixed\r\n");
  SaveSettings(ConsoleSettings);
  std::string face;
  // With no fontsize line the saved height is 14, which ReadConsoleFont then returns along with
  // the store's face.
  EXPECT_EQ(ReadConsoleFont(face), 14);
  EXPECT_EQ(face, "Fixed");
}

}  // namespace
}  // namespace settings
