// A data folder on a mount that keeps locks on one machine: the first open
// there warns once, naming the option; the registry setting refuses it.
#include "engine/lock_sharing.h"

#include <fstream>

#include "engine/engine_fixture.h"
#include "platform/mounts.h"
#include "platform/registry.h"
#include "text/literal.h"

namespace engine::testing {
namespace {

using namespace text::literals;

constexpr int kLen = 30;

class LockSharingTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    drive_.SetEnv("XDG_CONFIG_HOME", Host("config"));
    drive_.SetEnv("VANTOR_MACHINE_DIR", Host("machine"));
    DataFile f;
    MakeDataFile(f, "KOZOS.DAT", kLen);
    ASSERT_TRUE(OpOk);
    CloseDataFile(f);
  }
  void TearDown() override {
    platform::SetMountConfig({});
    EngineTest::TearDown();
  }
  // A stand-in mount table with the data folder mounted as type and options.
  void MountDataAs(const std::string& type, const std::string& options) {
    const std::string table = root_ + "/mountinfo";
    std::ofstream(table) << "21 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                         << "30 21 0:40 / " << root_ << "/DATA rw - " << type << " srv:/konyv "
                         << options << "\n";
    platform::SetMountConfig({"", table, ""});
    ResetLockSharingCheck();  // the mount table is read once per folder
  }
  void Refuse(uint32_t on) {
    platform::RegistryKey key;
    ASSERT_EQ(key.Open(platform::RegistryRoot::LocalMachine, "Software\\Vantor\\Engine", true),
              platform::RegistryResult::Ok);
    ASSERT_EQ(key.WriteNumber("RefuseLocalLocks", on), platform::RegistryResult::Ok);
  }
  int Warnings() const {
    int n = 0;
    for (const std::string& s : Shown) n += s.find("opcióval csatolták"_cp) != std::string::npos;
    return n;
  }
};

TEST_F(LockSharingTest, FirstOpenInTheFolderWarnsOnce) {
  struct Case {
    const char* Type;
    const char* Options;
    const char* Named;  // the option the warning names; empty: no warning
  };
  for (const Case& c : {Case{"nfs", "rw,vers=3,nolock", "\"nolock\""},
                        Case{"cifs", "rw,nobrl", "\"nobrl\""},
                        Case{"fuse.sshfs", "rw,user_id=0", "\"fuse.sshfs\""},
                        Case{"nfs4", "rw,vers=4.2,local_lock=none", ""}}) {
    SCOPED_TRACE(c.Type);
    MountDataAs(c.Type, c.Options);
    AnswerBoxes();
    DataFile a, b;
    OpenDataFile(a, "KOZOS.DAT", kLen);
    EXPECT_TRUE(OpOk);
    OpenDataFile(b, "KOZOS.DAT", kLen);
    EXPECT_TRUE(OpOk);
    const bool warns = *c.Named != 0;
    EXPECT_EQ(Warnings(), warns ? 1 : 0);
    if (warns) EXPECT_TRUE(ShownOnce(c.Named));
    CloseDataFile(b);
    CloseDataFile(a);
    ui::BeforeWaitHook = nullptr;
  }
}

TEST_F(LockSharingTest, SettingRefusesTheOpen) {
  MountDataAs("nfs", "rw,vers=3,nolock");
  Refuse(1);
  AnswerBoxes();
  DataFile f;
  OpenDataFile(f, "KOZOS.DAT", kLen);
  EXPECT_FALSE(OpOk);
  EXPECT_EQ(IoStatus, 5);
  EXPECT_FALSE(f.Handle.IsOpen());
  EXPECT_TRUE(ShownOnce("Az adatok megnyitása ezért tiltva."_cpv));
  // Refused every time, also in the exclusive mode.
  SetOpenMode(ModeExclusive, 0);
  OpenDataFile(f, "KOZOS.DAT", kLen);
  RestoreOpenMode();
  EXPECT_FALSE(OpOk);
  EXPECT_EQ(Warnings(), 2);
  // 0 goes back to the warning.
  Refuse(0);
  ResetLockSharingCheck();
  OpenDataFile(f, "KOZOS.DAT", kLen);
  EXPECT_TRUE(OpOk);
  CloseDataFile(f);
  EXPECT_EQ(Warnings(), 3);
  ui::BeforeWaitHook = nullptr;
}

}  // namespace
}  // namespace engine::testing
