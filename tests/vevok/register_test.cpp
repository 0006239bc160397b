// The customer register's own rules: which tax numbers are complete, and the
// restore of a backup folder, which writes nothing unless it holds every
// file of the register alone.
#include "register.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/dos_file.h"
#include "sample.h"
#include "support/temp_drive.h"

namespace vevok {
namespace {

TEST(TaxNumberTest, OnlyCompleteNumbersPass) {
  // 1234567: 9 + 14 + 9 + 4 + 45 + 42 + 21 = 144, check digit 6.
  const struct {
    const char* Digits;
    bool Valid;
  } cases[] = {
      {"00000000000", true},   // no tax number at all
      {"12345676241", true},
      {"12345676251", true},   // area 51
      {"12345676102", true},
      {"12340000000", false},  // "1234" typed, the rest padded with zeros
      {"12345670241", false},  // wrong check digit
      {"12345676041", false},  // VAT code 0
      {"12345676641", false},  // VAT code 6
      {"12345676201", false},  // area 01
      {"12345676245", false},  // area 45
      {"1234567624", false},   // ten digits
      {"1234567624A", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TaxNumberValid(c.Digits), c.Valid) << c.Digits;
  // Every sample customer's number is a complete one.
  SampleMaker maker;
  for (int32_t code = 1; code <= 500; ++code) {
    const std::string tax = maker.Next(code).TaxNumber;
    ASSERT_TRUE(TaxNumberValid(tax)) << code << ": " << tax;
  }
}

class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(drive.Start({"ADAT", "MENT"}, "T:\\ADAT")); }

  void Write(const std::string& folder, const std::string& name, const std::string& content) {
    std::ofstream(drive.Host("/" + folder + "/" + name), std::ios::binary) << content;
  }
  std::string Read(const std::string& folder, const std::string& name) {
    std::ifstream in(drive.Host("/" + folder + "/" + name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The register's files in the data folder by name.
  std::map<std::string, std::string> Data() {
    std::map<std::string, std::string> out;
    for (const char* name : RegisterFiles()) out[name] = Read("ADAT", name);
    return out;
  }
  void FillBoth(bool withSearchFile) {
    std::filesystem::remove(drive.Host("/MENT/VEVO.LDX"));
    for (const char* name : RegisterFiles()) {
      Write("ADAT", name, std::string("old ") + name);
      if (withSearchFile || std::string(name) != "VEVO.LDX")
        Write("MENT", name, std::string("backup of ") + name + std::string(40000, 'x'));
    }
  }

  testing_support::TempDrive drive;
};

TEST_F(RestoreTest, AFolderWithoutTheIndexesIsNoBackup) {
  FillBoth(true);
  std::filesystem::remove(drive.Host("/MENT/VEVONEV.idx"));
  const auto before = Data();
  const RestoreResult r = RestoreRegister("T:\\MENT");
  EXPECT_EQ(r.Outcome, RestoreOutcome::kNotABackup);
  EXPECT_EQ(r.File, "VEVONEV.idx");
  EXPECT_TRUE(Data() == before);

  // A backup file that something is writing is not taken either, and is
  // not reported missing.
  FillBoth(true);
  platform::DosFile writer;
  ASSERT_EQ(platform::OpenFile("T:\\MENT\\VEVO.IDX", platform::Access::ReadWrite, platform::Share::DenyNone,
                               platform::Disposition::OpenExisting, writer),
            platform::io::kOk);
  const RestoreResult busy = RestoreRegister("T:\\MENT");
  EXPECT_EQ(busy.Outcome, RestoreOutcome::kFailed);
  EXPECT_EQ(busy.File, "VEVO.IDX");
  EXPECT_TRUE(Data() == before);
}

// Another station with any file of the register open (shared, as the
// engine opens it, or only reading): nothing is written.
TEST_F(RestoreTest, AFileOpenElsewhereStopsItBeforeAnythingIsWritten) {
  const struct {
    const char* Name;
    platform::Access Access;
  } cases[] = {{"VEVO.DAT", platform::Access::ReadWrite},
               {"VEVOVAR.idx", platform::Access::ReadWrite},
               {"VEVO.LDX", platform::Access::Read}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FillBoth(true);
    const auto before = Data();
    platform::DosFile other;
    ASSERT_EQ(platform::OpenFile(c.Name, c.Access, platform::Share::DenyNone,
                                 platform::Disposition::OpenExisting, other),
              platform::io::kOk);
    const RestoreResult r = RestoreRegister("T:\\MENT");
    EXPECT_EQ(r.Outcome, RestoreOutcome::kInUse);
    EXPECT_EQ(Data(), before);
    other.Close();
  }
}

TEST_F(RestoreTest, EveryFileIsReplacedAndAMissingSearchFileEmptied) {
  for (const bool withSearchFile : {true, false}) {
    SCOPED_TRACE(withSearchFile);
    FillBoth(withSearchFile);
    Write("ADAT", "VEVO.IDX", std::string(100000, 'o'));  // longer than its backup
    const RestoreResult r = RestoreRegister("T:\\MENT\\");
    EXPECT_EQ(r.Outcome, RestoreOutcome::kDone) << r.File;
    for (const char* name : RegisterFiles()) {
      const bool backedUp = withSearchFile || std::string(name) != "VEVO.LDX";
      EXPECT_TRUE(Read("ADAT", name) == (backedUp ? Read("MENT", name) : std::string())) << name;
    }
    // The files are free again afterwards.
    platform::DosFile after;
    EXPECT_EQ(platform::OpenFile("VEVO.DAT", platform::Access::ReadWrite, platform::Share::DenyReadWrite,
                                 platform::Disposition::OpenExisting, after),
              platform::io::kOk);
  }
}

}  // namespace
}  // namespace vevok
