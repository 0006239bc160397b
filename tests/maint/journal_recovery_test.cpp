// A station that stops in the middle of a change: a child process makes the
// change through its own descriptors and ends with _exit at one step (its
// locks go with it, as with a kill); the next station that opens the files
// finishes or undoes the change, and every index and the search file agree
// with the data file. A station that still runs keeps its change.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/journal.h"
#include "engine/locking.h"
#include "maint/two_stations_fixture.h"

namespace maint::testing {
namespace {

using Op = SampleOp;

struct StopCase {
  const char* Name;
  Op Operation;
  ChangeStep Step;
  int Key;         // for KeyWritten: the key after which the station stops
  bool Finished;   // the files show the change after the recovery
};

ChangeStep stopAt;
int stopKey = 0;
int stopPipe = -1;  // >= 0: the child waits on it instead of ending

void StopHere(ChangeStep step, int key) {
  if (step != stopAt || (step == ChangeStep::KeyWritten && key != stopKey)) return;
  if (stopPipe >= 0) {
    // A station that still runs: it tells the parent and waits.
    const char c = 's';
    if (write(stopPipe, &c, 1) != 1) _exit(4);
    char go;
    if (read(stopPipe + 1, &go, 1) != 1) _exit(5);
    return;
  }
  _exit(0);
}

using JournalRecoveryTest = TwoStationTest;

class StoppedStationTest : public JournalRecoveryTest,
                           public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedStationTest, TheNextStationFinishesOrUndoesTheChange) {
  const StopCase& t = GetParam();
  Prepare();
  stopAt = t.Step;
  stopKey = t.Key;
  stopPipe = -1;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ChangeSample(t.Operation, StopHere);
    _exit(3);  // the step never came
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the station did not stop at the step";
  Reopen();
  ExpectConsistent();
  EXPECT_EQ(Codes(), CodesAfter(t.Operation, t.Finished));
  std::string why;
  std::vector<engine::PendingBlock> pending;
  ASSERT_TRUE(engine::FindPendingBlocks("T:\\DATA", pending, why));
  EXPECT_TRUE(pending.empty()) << "left pending: " << pending.front().FileName;
  // The next change goes on from agreeing files.
  EXPECT_GT(Add("D4", "Dénes"), 0);
  ExpectConsistent();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StoppedStationTest,
    ::testing::Values(
        StopCase{"AddBeforeTheDataWrite", Op::Add, ChangeStep::Journaled, 0, false},
        StopCase{"AddBeforeTheSearchRecord", Op::Add, ChangeStep::DataWritten, 0, true},
        StopCase{"AddBeforeTheFirstKey", Op::Add, ChangeStep::SearchWritten, 0, true},
        StopCase{"AddBetweenTwoKeys", Op::Add, ChangeStep::KeyWritten, 1, true},
        StopCase{"AddBeforeItIsMarkedDone", Op::Add, ChangeStep::Written, 0, true},
        StopCase{"CorrectBeforeAnyKey", Op::Correct, ChangeStep::Journaled, 0, false},
        StopCase{"CorrectBetweenTwoKeys", Op::Correct, ChangeStep::KeyWritten, 1, false},
        StopCase{"CorrectBeforeTheDataWrite", Op::Correct, ChangeStep::KeyWritten, 2, false},
        StopCase{"CorrectBeforeTheSearchRecord", Op::Correct, ChangeStep::DataWritten, 0, true},
        StopCase{"CorrectBeforeItIsMarkedDone", Op::Correct, ChangeStep::Written, 0, true},
        StopCase{"RemoveBeforeAnyKey", Op::Remove, ChangeStep::Journaled, 0, false},
        StopCase{"RemoveBetweenTwoKeys", Op::Remove, ChangeStep::KeyWritten, 1, false},
        StopCase{"RemoveBeforeTheDataWrite", Op::Remove, ChangeStep::SearchWritten, 0, false},
        StopCase{"RemoveBeforeItIsMarkedDone", Op::Remove, ChangeStep::Written, 0, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(JournalRecoveryTest, AStationThatStillRunsKeepsItsChange) {
  Prepare();
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  stopAt = ChangeStep::KeyWritten;
  stopKey = 1;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // StopHere writes to stopPipe and reads from stopPipe + 1: a pair of
    // descriptors made to sit next to each other.
    const int w = dup2(toParent[1], 100);
    const int r = dup2(toChild[0], 101);
    if (w != 100 || r != 101) _exit(6);
    stopPipe = 100;
    ChangeSample(Op::Add, StopHere);
    _exit(0);
  }
  char got = 0;
  ASSERT_EQ(read(toParent[0], &got, 1), 1);
  // The station is in the middle of its add (record and code key written,
  // name key and search record not): the next station leaves it alone.
  Reopen();
  std::string why;
  std::vector<engine::PendingBlock> pending;
  ASSERT_TRUE(engine::FindPendingBlocks("T:\\DATA", pending, why));
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(Codes(), (std::vector<std::string>{"A1", "B2", "C3"}));
  int32_t ref = 0;
  std::string key = KeyValue(*c, 2, Customer("C3", "Cecília", "Győr"));
  engine::FindKey(c->Indexes[1], ref, key);
  EXPECT_FALSE(engine::OpOk) << "the running station's name key was touched";
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectConsistent();
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

}  // namespace
}  // namespace maint::testing
