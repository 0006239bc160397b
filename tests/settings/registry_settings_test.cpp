/*
 * Exercises the registry-backed settings on the SettingsTest fixture, whose registry lives in host
 * folders that the cases wipe: Host("/config/vantor") for the current user and Host("/machine")
 * for the machine. Small helpers write and read single values through platform::RegistryKey, so a
 * test can seed the store and inspect what the code under test left. The cases cover the
 * workstation id, per-station console font names and their fallbacks, the semicolon-separated
 * SetupPath and help allow lists, rounding of the default console font size, and IsInList.
 */
#include "settings/registry_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "settings_fixture.h"

namespace settings {
namespace {

using platform::RegistryKey;
using platform::RegistryResult;
using platform::RegistryRoot;

constexpr const char* kConsole = "Software\\Vantor\\Console";

// ASSERT_* here only returns from the helper, so the calling test keeps running after a failed
// write.
void PutNumber(RegistryRoot root, const std::string& key, const std::string& name, uint32_t v) {
  RegistryKey k;
  ASSERT_EQ(k.Open(root, key, true), RegistryResult::Ok);
  ASSERT_EQ(k.WriteNumber(name, v), RegistryResult::Ok);
}

void PutText(RegistryRoot root, const std::string& key, const std::string& name, const std::string& v) {
  RegistryKey k;
  ASSERT_EQ(k.Open(root, key, true), RegistryResult::Ok);
  ASSERT_EQ(k.WriteText(name, v), RegistryResult::Ok);
}

// The text of a value, nullopt when it cannot be read as text.
std::optional<std::string> GetText(RegistryRoot root, const std::string& key, const std::string& name) {
  RegistryKey k;
  std::string s;
  if (k.Open(root, key, false) != RegistryResult::Ok) return std::nullopt;
  if (k.ReadText(name, s) != RegistryResult::Ok) return std::nullopt;
  return s;
}

// nullopt covers both a missing key and a value that cannot be read as a number.
std::optional<uint32_t> GetNumber(RegistryRoot root, const std::string& key, const std::string& name) {
  RegistryKey k;
  uint32_t n = 0;
  if (k.Open(root, key, false) != RegistryResult::Ok) return std::nullopt;
  if (k.ReadNumber(name, n) != RegistryResult::Ok) return std::nullopt;
  return n;
}

using RegistrySettingsTest = SettingsTest;

// The id keeps its first four characters ("ABCDEF" becomes "ABCD"), and StartRegistrySettings
// clears it.
TEST_F(RegistrySettingsTest, StationIdIsCutToFourAndEmptiedAtStart) {
  SetStationId("ABCDEF");
  EXPECT_EQ(StationId(), "ABCD");
  StartRegistrySettings();
  EXPECT_EQ(StationId(), "");
}

// ReadConsoleFont against what the store holds, for a workstation "AB".
TEST_F(RegistrySettingsTest, ReadConsoleFontFallbacks) {
  struct Case {
    const char* What;
    std::vector<std::pair<std::string, uint32_t>> Numbers;
    std::vector<std::pair<std::string, std::string>> Texts;
    int Height;
    std::string Face;
  };
  // Sizes are kept as height << 16, so 18 is stored as 1179648. For station AB only names with the
  // "AB_" prefix and the shared "FontSize" count. A value of the wrong type counts as absent, the
  // low 16 bits are dropped, and a missing own face gives the default face.
  const std::vector<Case> cases = {
      {"own values", {{"AB_FontSize21", 18u << 16}, {"FontSize", 12u << 16}}, {{"AB_FaceName", "Consolas"}}, 18,
       "Consolas"},
      {"values of another station are not ours", {{"FontSize21", 20u << 16}}, {{"FaceName", "Arial"}}, 0,
       "Lucida Console"},
      {"shared FontSize as the fallback", {{"FontSize", 12u << 16}}, {}, 12, "Lucida Console"},
      {"own size of the wrong type", {{"FontSize", 12u << 16}}, {{"AB_FontSize21", "18"}}, 12, "Lucida Console"},
      {"face name of the wrong type", {{"AB_FaceName", 5}}, {}, 0, "Lucida Console"},
      {"low half ignored", {{"AB_FontSize21", (16u << 16) | 9u}}, {}, 16, "Lucida Console"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Wiping the user store folder gives each case an empty registry.
    std::filesystem::remove_all(Host("/config/vantor"));
    for (const auto& [n, v] : c.Numbers) PutNumber(RegistryRoot::CurrentUser, kConsole, n, v);
    for (const auto& [n, v] : c.Texts) PutText(RegistryRoot::CurrentUser, kConsole, n, v);
    SetStationId("AB");
    std::string face = "junk";
    EXPECT_EQ(ReadConsoleFont(face), c.Height);
    EXPECT_EQ(face, c.Face);
  }
}

// With no console key at all the face comes back empty, not the default face the cases above get.
TEST_F(RegistrySettingsTest, ReadConsoleFontWithoutTheKey) {
  std::string face = "junk";
  EXPECT_EQ(ReadConsoleFont(face), 0);
  EXPECT_EQ(face, "");
}

// An empty station id writes the bare names FontSize21 and FaceName. Station "KX" writes
// KX_-prefixed names and leaves the bare ones alone; reading back then falls to the default face
// because no KX_FaceName was written.
TEST_F(RegistrySettingsTest, WriteConsoleFontNamesFollowTheStation) {
  ASSERT_TRUE(WriteConsoleFont(18, "Consolas"));
  EXPECT_EQ(GetNumber(RegistryRoot::CurrentUser, kConsole, "FontSize21"), 18u << 16);
  EXPECT_EQ(GetText(RegistryRoot::CurrentUser, kConsole, "FaceName"), "Consolas");

  SetStationId("KX");
  ASSERT_TRUE(WriteConsoleFont(20, ""));  // an empty face name is not written
  EXPECT_EQ(GetNumber(RegistryRoot::CurrentUser, kConsole, "KX_FontSize21"), 20u << 16);
  EXPECT_EQ(GetText(RegistryRoot::CurrentUser, kConsole, "KX_FaceName"), std::nullopt);
  EXPECT_EQ(GetNumber(RegistryRoot::CurrentUser, kConsole, "FontSize21"), 18u << 16);
  std::string face;
  EXPECT_EQ(ReadConsoleFont(face), 20);
  EXPECT_EQ(face, "Lucida Console");
}

// XDG_CONFIG_HOME names a plain file, so no store folder can be made under it and the write fails.
TEST_F(RegistrySettingsTest, WriteConsoleFontFailsWhenTheStoreCannotBeWritten) {
  WriteHost("/blocker", "x");
  setenv("XDG_CONFIG_HOME", Host("/blocker").c_str(), 1);
  EXPECT_FALSE(WriteConsoleFont(18, "Consolas"));
}

// SetupPath under Software\<name> is a ;-list. A missing key or an empty value starts the list
// with no leading ;, and a folder is appended unless an entry equals it exactly, case included;
// "C:\A" is not found inside "C:\AB".
TEST_F(RegistrySettingsTest, AddSetupPath) {
  struct Case {
    const char* What;
    std::optional<std::string> Before;  // nullopt: the key does not exist
    std::string Folder;
    std::string After;
  };
  const std::vector<Case> cases = {
      {"no key", std::nullopt, "C:\\VANTOR", "C:\\VANTOR"},
      {"empty list: no leading ;", "", "C:\\VANTOR", "C:\\VANTOR"},
      {"new folder appended", "C:\\A", "D:\\B", "C:\\A;D:\\B"},
      {"folder already there", "C:\\A;D:\\B", "C:\\A", "C:\\A;D:\\B"},
      {"entries compared with case", "C:\\A", "c:\\a", "C:\\A;c:\\a"},
      {"part of an entry is not the entry", "C:\\AB", "C:\\A", "C:\\AB;C:\\A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove_all(Host("/config/vantor"));
    if (c.Before) PutText(RegistryRoot::CurrentUser, "Software\\Konyv", "SetupPath", *c.Before);
    EXPECT_TRUE(AddSetupPath("Konyv", c.Folder));
    EXPECT_EQ(ReadSetupPath("Konyv"), c.After);
  }
}

// A SetupPath stored as a number reads as empty, and adding to it fails without replacing the
// number. A key that only lacks the value behaves like an empty list.
TEST_F(RegistrySettingsTest, SetupPathOfTheWrongType) {
  PutNumber(RegistryRoot::CurrentUser, "Software\\Konyv", "SetupPath", 7);
  EXPECT_EQ(ReadSetupPath("Konyv"), "");
  EXPECT_FALSE(AddSetupPath("Konyv", "C:\\X"));
  EXPECT_EQ(GetNumber(RegistryRoot::CurrentUser, "Software\\Konyv", "SetupPath"), 7u);
  // A key without the value: the list starts empty.
  PutText(RegistryRoot::CurrentUser, "Software\\Other", "Else", "x");
  EXPECT_EQ(ReadSetupPath("Other"), "");
  EXPECT_TRUE(AddSetupPath("Other", "E:\\P"));
  EXPECT_EQ(ReadSetupPath("Other"), "E:\\P");
}

constexpr const char* kHH = "SOFTWARE\\Microsoft\\HTMLHelp\\1.x\\HHRestrictions";
constexpr const char* kItss = "SOFTWARE\\Microsoft\\HTMLHelp\\1.x\\ItssRestrictions";

TEST_F(RegistrySettingsTest, AllowHelpFolder) {
  struct Case {
    const char* What;
    std::optional<std::string> Before;  // both keys; nullopt: the keys do not exist
    std::string Folder;
    std::optional<std::string> After;   // nullopt: the keys still do not exist
  };
  const std::vector<Case> cases = {
      {"drive C: needs nothing", std::nullopt, "C:\\HELP", std::nullopt},
      {"drive c: needs nothing", std::nullopt, "\\\\srv\\c:x", std::nullopt},
      {"new keys", std::nullopt, "\\\\SRV\\HELP", "\\\\SRV\\HELP;file://;"},
      {"empty list", "", "H:\\HELP", "H:\\HELP;file://;"},
      {"folder put in front", "X:\\A;file://;", "H:\\HELP", "H:\\HELP;X:\\A;file://;"},
      {"already allowed", "X:\\A;H:\\HELP;file://;", "H:\\HELP", "X:\\A;H:\\HELP;file://;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove_all(Host("/machine"));
    if (c.Before) {
      PutText(RegistryRoot::LocalMachine, kHH, "UrlAllowList", *c.Before);
      PutText(RegistryRoot::LocalMachine, kItss, "UrlAllowList", *c.Before);
    }
    EXPECT_TRUE(AllowHelpFolder(c.Folder));
    EXPECT_EQ(GetText(RegistryRoot::LocalMachine, kHH, "UrlAllowList"), c.After);
    EXPECT_EQ(GetText(RegistryRoot::LocalMachine, kItss, "UrlAllowList"), c.After);
  }
}

// The machine store's folder would sit under a plain file, so any write fails. A drive C folder
// still succeeds because it writes nothing.
TEST_F(RegistrySettingsTest, AllowHelpFolderFailsWithoutTheRightToWrite) {
  WriteHost("/blocker", "x");
  setenv("VANTOR_MACHINE_DIR", Host("/blocker/machine").c_str(), 1);
  EXPECT_FALSE(AllowHelpFolder("H:\\HELP"));
  EXPECT_TRUE(AllowHelpFolder("C:\\HELP"));
}

// With the HHRestrictions list stored as a number, the call fails and the number is left as it
// was.
TEST_F(RegistrySettingsTest, AllowHelpFolderKeepsTheOtherListWhenOneIsUnreadable) {
  PutNumber(RegistryRoot::LocalMachine, kHH, "UrlAllowList", 1);
  EXPECT_FALSE(AllowHelpFolder("H:\\HELP"));
  EXPECT_EQ(GetNumber(RegistryRoot::LocalMachine, kHH, "UrlAllowList"), 1u);
}

// The default size is the high 16 bits rounded by the low half: 0x7FFF keeps 12, 0x8001 makes 13,
// and 0x00100008 gives 16. No Console key, or one without FontSize, gives 0.
TEST_F(RegistrySettingsTest, ConsoleDefaultFontSize) {
  EXPECT_EQ(ConsoleDefaultFontSize(), 0);
  PutText(RegistryRoot::CurrentUser, "Console", "Other", "x");
  EXPECT_EQ(ConsoleDefaultFontSize(), 0);
  const std::pair<uint32_t, int> cases[] = {
      {16u << 16, 16}, {(12u << 16) | 0x7FFF, 12}, {(12u << 16) | 0x8001, 13}, {0x00100008, 16}};
  for (const auto& [stored, height] : cases) {
    PutNumber(RegistryRoot::CurrentUser, "Console", "FontSize", stored);
    EXPECT_EQ(ConsoleDefaultFontSize(), height) << std::hex << stored;
  }
}

// Membership is by whole entry and case-sensitive. An empty list holds nothing, a trailing ; is
// harmless, and a name containing ; never matches.
TEST(IsInList, Table) {
  struct Case {
    const char* Name;
    const char* List;
    bool In;
  };
  const Case cases[] = {
      {"a", "a", true},        {"a", "b;a", true},   {"a", "a;b", true},   {"a", "", false},
      {"a", "A", false},       {"a", "ab;ba", false}, {"a;b", "a;b", false}, {"b", "a;b;", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsInList(c.Name, c.List), c.In) << c.Name << " in " << c.List;
}

}  // namespace
}  // namespace settings
