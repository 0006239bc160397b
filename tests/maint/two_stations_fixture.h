// Two stations on the customer files of the record screen tests: the sample
// of two customers (A1 Anna, B2 Béla) written and let go, so that a child
// process opens its own descriptors as another station would, and the one
// change of each kind the tests make of it in the child.
#pragma once

#include <string>
#include <vector>

#include "engine/journal.h"
#include "maint/screen_fixture.h"

namespace maint::testing {

enum class SampleOp { Add, Correct, Remove };

class TwoStationTest : public ScreenTest {
 protected:
  // A1 and B2 (and `more` customers K100..), then every descriptor let go.
  void Prepare(int more = 0) {
    n1_ = Add("A1", "Anna", "Pécs");
    n2_ = Add("B2", "Béla", "Eger");
    for (int i = 0; i < more; ++i) Add("K" + std::to_string(100 + i), "Vevő " + std::to_string(i));
    Leave();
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
  // The change in this process (a child's body), hook heard after each of
  // its steps: C3 added, B2 corrected into B7, or A1 removed.
  void ChangeSample(SampleOp op, void (*hook)(ChangeStep, int)) {
    Reopen();
    ChangeStepHook = hook;
    Work w;
    switch (op) {
      case SampleOp::Add:
        w = Customer("C3", "Cecília", "Győr");
        StoreNewRecordQuiet(w, false);
        break;
      case SampleOp::Correct: {
        c->RecordNo = n2_;
        engine::ReadRecordForUpdate(c->Data, n2_, c->Record.data());
        Work old = Customer("B2", "Béla", "Eger");
        w = Customer("B7", "Bálint", "Eger");
        UpdateRecordQuiet(old, w, false);
        break;
      }
      case SampleOp::Remove:
        c->RecordNo = n1_;
        w = Customer("A1", "Anna", "Pécs");
        RemoveRecordQuiet(w, false);
        break;
    }
  }
  // The live codes in record order with the change made, or without it.
  static std::vector<std::string> CodesAfter(SampleOp op, bool made) {
    if (!made) return {"A1", "B2"};
    switch (op) {
      case SampleOp::Add: return {"A1", "B2", "C3"};
      case SampleOp::Correct: return {"A1", "B7"};
      case SampleOp::Remove: return {"B2"};
    }
    return {};
  }

  int32_t n1_ = 0, n2_ = 0;
};

}  // namespace maint::testing
