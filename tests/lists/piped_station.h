// The second station of the interleaving tests: a forked process with its
// own opens of LISTA.DAT and LISTA.IDX (equal keys allowed) and so its own
// locks, which makes one step of a change per order read from a pipe and
// answers each on another pipe.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/errors.h"
#include "engine/status.h"
#include "lists/record_fixture.h"

namespace lists::testing {

// One step of a change, as a station makes it: a removal holds the record,
// removes its key, then frees the slot (the free chain is a stack: the next
// add takes it again); an add writes the record with number 0, then its
// number under its lock, then adds its key.
enum class Op : int32_t {
  kOpen = 1,
  kClose,
  kRemoveKey,
  kFreeSlot,
  kAddSlot,
  kWriteNumber,
  kAddKey
};

struct Order {
  Op What;
  int32_t Ref;  // 0 in kWriteNumber and kAddKey: the slot the last kAddSlot took
  char Key[12];
};
struct Answer {
  int32_t Ref;
  int32_t Ok;
};

// Runs in the child: opens, changes and closes the files as ordered until the
// pipe closes.
inline int OtherStation(int orders, int answers) {
  engine::testing::testHost->OnStop = [](int code) {
    std::fprintf(stderr, "the changing station was stopped by a fatal report, code %d\n", code);
    _exit(100);
  };
  engine::DataFile data;
  engine::IndexFile index;
  Order o{};
  int32_t added = 0;
  while (read(orders, &o, sizeof o) == static_cast<ssize_t>(sizeof o)) {
    Answer a{0, 1};
    std::string key = o.Key;
    const int32_t ref = o.Ref != 0 ? o.Ref : added;
    Bytes r(kRecLen);
    switch (o.What) {
      case Op::kOpen:
        engine::OpenDataFile(data, "LISTA.DAT", kRecLen);
        a.Ok = engine::OpOk;
        engine::OpenIndex(index, "LISTA.IDX", kKeyLength, true);
        a.Ok = a.Ok && engine::OpOk;
        break;
      case Op::kClose:
        engine::CloseIndex(index);
        engine::CloseDataFile(data);
        break;
      case Op::kRemoveKey: {
        engine::ReadRecordForUpdate(data, ref, r.data());
        int32_t gone = ref;
        engine::DeleteKey(index, gone, key);
        a.Ok = engine::OpOk;
        break;
      }
      case Op::kFreeSlot:
        engine::DeleteRecord(data, ref);
        break;
      case Op::kAddSlot:
        r = MakeRecord(0, key);
        engine::AddRecord(data, added, r.data());
        a.Ref = added;
        break;
      case Op::kWriteNumber:
        engine::ReadRecordForUpdate(data, ref, r.data());
        r = MakeRecord(ref, key);
        engine::WriteRecord(data, ref, r.data());
        break;
      case Op::kAddKey:
        engine::AddKey(index, ref, key);
        a.Ok = engine::OpOk;
        break;
    }
    if (write(answers, &a, sizeof a) != static_cast<ssize_t>(sizeof a)) break;
  }
  return 0;
}

}  // namespace lists::testing
