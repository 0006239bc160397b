// The engine's hosts: hot keys stay out of the engine's waits and questions,
// the plain host of tools without a screen, and the test host that fails a
// test instead of waiting for a key nobody scripted.
#include <gtest/gtest-spi.h>

#include "console/key_codes.h"
#include "engine/host.h"
#include "engine/locking.h"
#include "engine_fixture.h"
#include "text/literal.h"

namespace engine::testing {
namespace {

using namespace text::literals;

constexpr int kLen = 24;
constexpr uint8_t kHotKeyTag = 9;

int hotKeyRuns = 0;

platform::InputEvent F2() {
  platform::InputEvent e;
  e.Key.Scan = platform::scan::kF1 + 1;
  return e;
}

class HostTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    hotKeyRuns = 0;
    ui::RegisterHotKey(kHotKeyTag, console::keys::kF2, [] { ++hotKeyRuns; });
  }
  void TearDown() override {
    ui::UnregisterHotKeys(kHotKeyTag);
    EngineTest::TearDown();
  }
};

// The wait of a transaction reads the keys typed meanwhile (for Esc). A
// screen's hot key among them must not run its procedure there: it could use
// the engine, inside the engine's own operation. The key is dropped and the
// wait goes on until the other station ends.
TEST_F(HostTest, HotKeyDuringATransactionWaitDoesNotRunInsideTheEngine) {
  DataFile made;
  MakeDataFile(made, "FORRO.DAT", kLen);
  CloseDataFile(made);
  DataFile mine, other;
  OpenDataFile(mine, "FORRO.DAT", kLen);
  OpenDataFile(other, "FORRO.DAT", kLen);
  ASSERT_TRUE(BeginTransaction(other));  // as another station would
  static int polls;
  static DataFile* holder;
  static platform::HeadlessTerminal* term;
  polls = 0;
  holder = &other;
  term = term_;
  // A wait that stopped to read a further key would hang here: it fails and
  // gets an Esc instead.
  ui::BeforeWaitHook = [] {
    ADD_FAILURE() << "the transaction wait waits for a key";
    term->ScriptBytes("\x1b");
  };
  testHost->OnPoll = [] {
    ++polls;
    if (polls == 3) term->ScriptEvent(F2());
    if (polls == 8) EndTransaction(*holder);  // the other station ends
  };
  EXPECT_TRUE(BeginTransaction(mine));
  EXPECT_EQ(hotKeyRuns, 0);
  EXPECT_GE(polls, 8);
  EXPECT_FALSE(platform::KeyWaiting());  // taken and dropped, as other keys are
  EndTransaction(mine);
  testHost->OnPoll = nullptr;
  ui::BeforeWaitHook = nullptr;

  // Outside the engine the same key runs its procedure.
  term_->ScriptEvent(F2());
  PressKeys("z");
  EXPECT_EQ(ui::ReadKey(), 'z');
  EXPECT_EQ(hotKeyRuns, 1);
  CloseDataFile(mine);
  CloseDataFile(other);
}

// The engine's notices and questions hold the hot keys too; the dialog sees
// nothing of the key and is answered by the next one.
TEST_F(HostTest, HotKeyDuringANoticeOrAQuestionIsDropped) {
  term_->ScriptEvent(F2());
  PressKeys("\r");
  testHost->Notice("Túl sok file!"_cp);
  EXPECT_EQ(hotKeyRuns, 0);
  EXPECT_FALSE(platform::KeyWaiting());

  term_->ScriptEvent(F2());
  PressKeys("\r");
  EXPECT_EQ(testHost->Ask("Töröljem?  I/N"_cp, "IN"), 1);
  EXPECT_EQ(hotKeyRuns, 0);
}

// Under the tests a notice, a question or a fatal report that nobody
// scripted a key for fails at once, where the headless terminal would make
// it wait for ever.
TEST_F(HostTest, UnscriptedWaitsFailTheTestAtOnce) {
  EXPECT_NONFATAL_FAILURE(testHost->Notice("Illegális file müvelet!"_cp),
                          "scripted none: Illegális file müvelet!");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(testHost->Ask("Töröljem?  I/N"_cp, "IN"), 0),
                          "a question that waits for a key");
  // With a key scripted the prompt is the toolkit's, answered by the key.
  PressKeys("\x1b");
  EXPECT_EQ(testHost->Ask("Töröljem?  I/N"_cp, "IN"), 0);
  EXPECT_FALSE(platform::KeyWaiting());
}

// A tool without a screen: messages on standard error, no answer to a
// question, Esc never pressed, progress on standard output with each count
// as it stands when its line ends.
TEST_F(HostTest, PlainHostPrintsAndNeverWaits) {
  PlainHost plain;
  ::testing::internal::CaptureStderr();
  plain.Notice("Hibás rekordhossz"_cp + '\0' + "Rekordméret: 7"_cp);
  EXPECT_EQ(plain.Ask("Töröljem?  I/N"_cp, "IN"), 0);
  plain.ShowFileBusy(TransactionRunningLine(), "T:\\DATA\\VEVO.DAT");
  plain.ShowFileBusy(TransactionRunningLine(), "T:\\DATA\\VEVO.DAT");  // one wait, one line
  plain.RemoveWaitBox(false);
  plain.ShowRecordBusy("T:\\DATA\\VEVO.DAT", 12);
  plain.RemoveWaitBox(true);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Hibás rekordhossz\nRekordméret: 7\nTöröljem?  I/N\n"
            "Tranzakció folyik! T:\\DATA\\VEVO.DAT\n"
            "a rekord foglalt ! File: VEVO.DAT Rec.no: 12\n");

  PressKeys("\x1b");
  EXPECT_FALSE(plain.EscPressed());
  EXPECT_TRUE(platform::KeyWaiting());  // the keyboard is not the plain host's

  ::testing::internal::CaptureStdout();
  plain.OpenProgress(" VEVO ", true);
  plain.Write("VEVO beolvasott: ", false);
  plain.MarkCount();
  plain.ShowCount("     1", false);
  plain.ShowCount("     2", true);
  plain.Write("", true);
  plain.Write("VEVO indexelt: ", false);
  plain.MarkCount();
  plain.ShowCount("     2", true);
  plain.CloseProgress();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "VEVO\nVEVO beolvasott:      2\nVEVO indexelt:      2");
}

// Without a host installed the engine has the plain one.
TEST(HostInstallTest, PlainUntilInstalled) {
  Host* before = SetHost(nullptr);
  EXPECT_NE(dynamic_cast<PlainHost*>(&CurrentHost()), nullptr);
  ToolkitHost toolkit;
  EXPECT_EQ(SetHost(&toolkit), nullptr);
  EXPECT_EQ(&CurrentHost(), &toolkit);
  EXPECT_EQ(SetHost(before), &toolkit);
}

}  // namespace
}  // namespace engine::testing
