// The record list while another station corrects a record: a correction
// changes the record's keys in their indexes first and writes the record
// after them, so for a moment an index holds the new key of a record whose
// file image is still the old one. The list must not show that old image at
// the new key's place (a row out of order); the record is between two
// places then and is shown again once it is written.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "console/key_codes.h"
#include "console/keyboard.h"
#include "engine/journal.h"
#include "maint/screen_fixture.h"
#include "support/headless_screen.h"
#include "ui/events.h"
#include "ui/window.h"

namespace maint::testing {
namespace {

int toParent = -1, toChild = -1;

// The correcting station stops after its change of key 2 (the name) until
// the parent lets it go on.
void PauseAfterNameKey(ChangeStep step, int key) {
  if (step != ChangeStep::KeyWritten || key != 2) return;
  const char s = 's';
  if (write(toParent, &s, 1) != 1) _exit(4);
  char go;
  if (read(toChild, &go, 1) != 1) _exit(5);
}

class ListDuringCorrectionTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ui::StartToolkit();
    ui::StartEvents();
    ui::BeforeWaitHook = [] { ADD_FAILURE() << "the list waited for a key"; console::PushKeys("\x1b"); };
  }
  void TearDown() override {
    ui::BeforeWaitHook = nullptr;
    ScreenTest::TearDown();
  }
  void Leave() {
    CurrentContext = nullptr;
    CloseAll();
    c = nullptr;
    engine::ResetJournal();
  }
  void Reopen() {
    c = Open("screen/VEVO VEVO VEVONEV");
    CurrentContext = c;
  }
  // The list in the order of names from the first record, ended at once
  // with Esc: the names on its rows, top down.
  std::vector<std::string> NamesShown() {
    c->SearchOrder = 2;
    c->RecordNo = 0;
    c->LastKey.clear();
    ShowMaintScreen(*c);
    console::PendingKeyText = std::string(1, static_cast<char>(console::keys::kEsc));
    ui::KeySet end;
    end.set(console::keys::kEsc);
    Work w = Empty();
    ShowList(w, "", end, nullptr, nullptr);
    std::vector<std::string> names;
    // Rows of the list window (frame rows 3 and 18, a header line): the
    // code in columns 2..7, the name in 9..28.
    for (int row = c->ListWindow[1] + 1 + c->ListHeaderCount; row < c->ListWindow[3]; ++row) {
      const std::string name = text::TrimRight(testing_support::ScreenRow(row, 9, 28));
      if (!name.empty()) names.push_back(platform::Cp852ToUtf8(name));
    }
    HideMaintScreen();
    CurrentContext = c;
    return names;
  }
};

TEST_F(ListDuringCorrectionTest, ARecordBetweenItsKeysAndItsWriteIsNotShownAtTheNewPlace) {
  const int32_t anna = Add("A1", "Anna");
  Add("B2", "Béla");
  Add("C3", "Cecília");
  ASSERT_GT(anna, 0);
  const int32_t bela = anna + 1;
  Leave();
  int up[2], down[2];
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    toParent = up[1];
    toChild = down[0];
    Reopen();
    ChangeStepHook = PauseAfterNameKey;
    c->RecordNo = bela;
    engine::ReadRecordForUpdate(c->Data, bela, c->Record.data());
    Work old = Customer("B2", "Béla");
    Work w = Customer("B2", "Zoltán");
    _exit(UpdateRecordQuiet(old, w, false) ? 0 : 6);
  }
  char got = 0;
  ASSERT_EQ(read(up[0], &got, 1), 1);
  // The other station has put "Zoltán" into the name index; the record
  // still reads "Béla".
  Reopen();
  EXPECT_EQ(NamesShown(), (std::vector<std::string>{"Anna", "Cecília"}));
  ASSERT_EQ(write(down[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(NamesShown(), (std::vector<std::string>{"Anna", "Cecília", "Zoltán"}));
  ExpectConsistent();
  for (int fd : {up[0], up[1], down[0], down[1]}) close(fd);
}

}  // namespace
}  // namespace maint::testing
