// ResetEngine puts every setting and piece of state a test may change back to
// its start, so that one test's change cannot leak into the next.
#include <functional>

#include "engine/external_sort.h"
#include "engine/index_page.h"
#include "engine/rebuild.h"
#include "engine_fixture.h"

namespace engine::testing {
namespace {

// For each setting, checks the start state, changes it, checks that the change took, resets, and
// checks the start state again.
TEST(ResetEngineTest, EverySettingComesBackToItsStart) {
  // One setting: a name for the failure trace, a change away from its start, and a test of whether
  // it is at its start.
  struct Case {
    const char* What;
    std::function<void()> Change;
    std::function<bool()> AtStart;
  };
  const Case cases[] = {
      {"status", [] { OpOk = true; IoStatus = 5; RecordLive = true; },
       [] { return !OpOk && IoStatus == 0 && !RecordLive; }},
      {"open mode", [] { SetOpenMode(ModeExclusive, 3); },
       [] { return CurrentOpenMode == ModeShared && CurrentMembership == 0; }},
      {"search retries", [] { SearchRetries = 1; }, [] { return SearchRetries == kDefaultSearchRetries; }},
      {"page cache bound", [] { PageCacheLimit = 6000; },
       [] { return PageCacheLimit == kDefaultPageCacheLimit; }},
      {"change count check", [] { CheckChangeCount = false; }, [] { return CheckChangeCount; }},
      {"pages read counter", [] { PagesReadFromDisk = 12; }, [] { return PagesReadFromDisk == 0; }},
      {"damage throws", [] { DamageThrows = true; }, [] { return !DamageThrows; }},
      {"sort budget", [] { SetSortBudget(4096); }, [] { return SortBudget() == kDefaultSortBudget; }},
      {"rebuild refresh", [] { SetRebuildRefreshEvery(1); },
       [] { return RebuildRefreshEvery() == kDefaultRebuildRefreshEvery; }},
      {"locking switches", [] { LockingEnabled = false; LockSuspendDepth = 2; },
       [] { return LockingEnabled && LockSuspendDepth == 0; }},
  };
  // Resets first, so that the first start check does not depend on what earlier tests left behind.
  ResetEngine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_TRUE(c.AtStart());
    c.Change();
    // A change that left the start state standing would let the check after the reset pass without
    // proving anything.
    ASSERT_FALSE(c.AtStart()) << "the change did not take";
    // Also leaves the next case at its start, which its first assertion requires.
    ResetEngine();
    EXPECT_TRUE(c.AtStart());
  }
}

}  // namespace
}  // namespace engine::testing
