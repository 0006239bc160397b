#include "engine/external_sort.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/dos_fs.h"
#include "settings/registry_settings.h"

namespace engine {

namespace {

constexpr int64_t kBlock = 128;         // the work file's block
constexpr int kPages = 3;               // page buffers
constexpr int32_t kMaxRecords = 2147483647;
constexpr int kMaxNameTries = 1000;     // alternative work file names tried

int64_t budget = kDefaultSortBudget;

// One page buffer: the logical page it holds and whether it differs from
// the work file's copy.
// A record in the in-memory order of byte-ordered records: its first eight
// bytes as a big-endian number (zeros after a shorter record), and where it
// is.
struct Placed {
  uint64_t Head = 0;
  const uint8_t* Record = nullptr;
};

struct PageBuffer {
  std::unique_ptr<uint8_t[]> Bytes;
  int64_t Page = 0;
  bool Dirty = false;
};

// A run of a streaming sort in the work file: where it starts, how many
// records it holds and how many the merge has taken, and the records read
// ahead of the merge (Buffer[At .. End) bytes).
struct StoredRun {
  int64_t Offset = 0;
  int64_t Count = 0;
  int64_t Read = 0;
  std::vector<uint8_t> Buffer;
  size_t At = 0;
  size_t End = 0;
};

// The state of a streaming sort (StreamSortBytes).
struct Stream {
  int64_t Capacity = 0;          // records of one run
  int64_t MemoryBytes = 0;       // what the run and the merge may hold
  std::vector<uint8_t> Records;  // the run being gathered
  int64_t Gathered = 0;          // records in it
  std::vector<StoredRun> Runs;   // the runs in the work file
  int64_t WorkEnd = 0;           // bytes of the work file written
  std::vector<int> Heap;         // runs with records left, smallest record on top
};

// The state of the running sort.
struct Sort {
  int Size = 0;                // record size
  int64_t PageSize = 0;        // bytes
  int64_t PerPage = 0;         // records per page
  PageBuffer Buf[kPages];
  std::vector<uint8_t> Pivot;  // copy of the pivot record
  std::vector<uint8_t> Swap;   // swap buffer
  int32_t Count = 0;           // records fed
  int32_t Taken = 0;           // records returned
  int Code = 0;
  bool Overflowed = false;     // the work file exists
  platform::DosFile Work;
  const SortCompare* Compare = nullptr;
  bool ByteOrder = false;      // records order by their bytes
  std::vector<Placed> Order;  // the sorted order, when sorted in memory
  Stream* Streaming = nullptr;  // a streaming sort's state, else none
};

Sort* current = nullptr;
std::string workName;

int64_t PageOf(int64_t n) { return n / current->PerPage; }

uint8_t* SlotIn(PageBuffer& b, int64_t n) {
  return b.Bytes.get() + (n % current->PerPage) * current->Size;
}

// Writes a buffer at the place of its logical page.
bool WritePage(PageBuffer& b) {
  if (current->Work.WriteAt(b.Page * current->PageSize, b.Bytes.get(),
                            static_cast<size_t>(current->PageSize)) != platform::io::kOk) {
    current->Code = sort_code::kPageWriteFailed;
    return false;
  }
  b.Dirty = false;
  return true;
}

// Record n, its page brought into a buffer that holds neither m's nor k's
// page (-1: none); null once an error is set.
uint8_t* Access(int64_t n, int64_t m = -1, int64_t k = -1) {
  Sort& s = *current;
  if (s.Code) return nullptr;
  const int64_t page = PageOf(n);
  for (PageBuffer& b : s.Buf)
    if (b.Page == page) return SlotIn(b, n);
  const int64_t pm = m >= 0 ? PageOf(m) : -1, pk = k >= 0 ? PageOf(k) : -1;
  for (PageBuffer& b : s.Buf) {
    if (b.Page == pm || b.Page == pk) continue;
    if (b.Dirty && !WritePage(b)) return nullptr;
    if (s.Work.ReadAt(page * s.PageSize, b.Bytes.get(), static_cast<size_t>(s.PageSize)) !=
        platform::io::kOk) {
      s.Code = sort_code::kPageReadFailed;
      return nullptr;
    }
    b.Page = page;
    b.Dirty = false;
    return SlotIn(b, n);
  }
  return nullptr;  // not reached: three buffers, at most two of them held
}

// Creates the work file under a name no other sort uses.
bool CreateWorkFile() {
  const std::string stem = "SOWK" + settings::StationId();
  for (int n = 0; n < kMaxNameTries; ++n) {
    std::string name = stem + (n ? "-" + std::to_string(n) : std::string()) + ".$$$";
    const platform::IoCode rc =
        platform::OpenFile(name, platform::Access::ReadWrite, platform::Share::DenyNone,
                           platform::Disposition::CreateNew, current->Work);
    if (rc == platform::io::kOk) {
      workName = std::move(name);
      return true;
    }
    // Only a name that is taken leads to the next one; anything else (the
    // folder cannot be written, does not exist) fails at once.
    platform::DirEntry entry;
    if (platform::GetFileInfo(name, entry) != platform::io::kOk) return false;
  }
  return false;
}

// Buffer 2 goes to the work file and takes the next logical page.
void Overflow() {
  Sort& s = *current;
  if (!s.Overflowed) {
    if (!CreateWorkFile()) {
      s.Code = sort_code::kWorkFileFailed;
      return;
    }
    s.Overflowed = true;
    // Pages 0 and 1 stay in their buffers for the whole input; their places
    // in the file are only reserved.
    if (s.Work.SetSize(2 * s.PageSize) != platform::io::kOk) {
      s.Code = sort_code::kPageWriteFailed;
      return;
    }
  }
  if (!WritePage(s.Buf[2])) return;
  s.Buf[2].Page++;
}

bool Before(const uint8_t* a, const uint8_t* b) { return (*current->Compare)(a, b); }

// Iterative quicksort of records 0 .. count - 1 by record number.
void QuickSort() {
  Sort& s = *current;
  std::vector<std::pair<int64_t, int64_t>> stack;
  if (s.Count > 0) stack.emplace_back(0, s.Count - 1);
  while (!stack.empty() && !s.Code) {
    auto [left, right] = stack.back();
    stack.pop_back();
    while (left < right) {
      int64_t i = left, j = right;
      const uint8_t* p = Access((left + right) / 2);
      if (!p) return;
      std::memcpy(s.Pivot.data(), p, s.Size);
      do {
        for (;;) {
          const uint8_t* r = Access(i);
          if (!r) return;
          if (!Before(r, s.Pivot.data())) break;
          ++i;
        }
        for (;;) {
          const uint8_t* r = Access(j);
          if (!r) return;
          if (!Before(s.Pivot.data(), r)) break;
          --j;
        }
        if (i <= j) {
          if (i != j) {
            uint8_t* ri = Access(i, j);
            if (!ri) return;
            uint8_t* rj = Access(j, i);
            if (!rj) return;
            std::memcpy(s.Swap.data(), ri, s.Size);
            std::memcpy(ri, rj, s.Size);
            std::memcpy(rj, s.Swap.data(), s.Size);
            for (PageBuffer& b : s.Buf)
              if (b.Page == PageOf(i) || b.Page == PageOf(j)) b.Dirty = true;
          }
          ++i;
          --j;
        }
      } while (i <= j);
      // The smaller part is sorted first, the larger one waits on the stack,
      // so the stack never holds more than log2(count) ranges.
      if (j - left < right - i) {
        if (i < right) stack.emplace_back(i, right);
        right = j;
      } else {
        if (left < j) stack.emplace_back(left, j);
        left = i;
      }
    }
  }
}

// Byte-ordered records that stayed in the buffers: the table of their heads
// and places, sorted. False (nothing done) when the table does not fit in
// the budget beside the records.
bool SortInMemory() {
  Sort& s = *current;
  const int64_t tableBytes = int64_t{s.Count} * static_cast<int64_t>(sizeof(Placed));
  if (tableBytes + int64_t{s.Count} * s.Size > budget) return false;
  s.Order.resize(static_cast<size_t>(s.Count));
  const int headBytes = s.Size < 8 ? s.Size : 8;
  for (int64_t n = 0; n < s.Count; ++n) {
    const uint8_t* r = SlotIn(s.Buf[PageOf(n)], n);
    uint64_t head = 0;
    for (int i = 0; i < 8; ++i) head = head << 8 | (i < headBytes ? r[i] : 0);
    s.Order[static_cast<size_t>(n)] = {head, r};
  }
  const size_t rest = s.Size > 8 ? static_cast<size_t>(s.Size - 8) : 0;
  std::sort(s.Order.begin(), s.Order.end(), [rest](const Placed& a, const Placed& b) {
    if (a.Head != b.Head) return a.Head < b.Head;
    return rest > 0 && std::memcmp(a.Record + 8, b.Record + 8, rest) < 0;
  });
  return true;
}

bool BytesBefore(const uint8_t* a, const uint8_t* b) {
  return std::memcmp(a, b, static_cast<size_t>(current->Size)) < 0;
}

// Reserves the three page buffers, halving the budget while that fails.
bool Reserve(Sort& s, int recordSize) {
  for (int64_t b = budget;; b /= 2) {
    const SortFigures f = SortFiguresFor(recordSize, b);
    if (f.RecordsPerPage < 1) return false;
    bool ok = true;
    for (PageBuffer& pb : s.Buf) {
      // Not touched here: only the part the records reach becomes real memory.
      pb.Bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(f.PageSize)]);
      if (!pb.Bytes) ok = false;
    }
    if (ok) {
      s.PageSize = f.PageSize;
      s.PerPage = f.RecordsPerPage;
      return true;
    }
    for (PageBuffer& pb : s.Buf) pb.Bytes.reset();
    if (b / 2 < kClassicSortBudget) return false;
  }
}

// --- Streaming ---------------------------------------------------------------------

// The records of the run being gathered in byte order: the table of their
// heads and places, sorted.
void OrderRun(Sort& s, Stream& st) {
  s.Order.resize(static_cast<size_t>(st.Gathered));
  const int headBytes = s.Size < 8 ? s.Size : 8;
  for (int64_t n = 0; n < st.Gathered; ++n) {
    const uint8_t* r = st.Records.data() + n * s.Size;
    uint64_t head = 0;
    for (int i = 0; i < 8; ++i) head = head << 8 | (i < headBytes ? r[i] : 0);
    s.Order[static_cast<size_t>(n)] = {head, r};
  }
  const size_t rest = s.Size > 8 ? static_cast<size_t>(s.Size - 8) : 0;
  std::sort(s.Order.begin(), s.Order.end(), [rest](const Placed& a, const Placed& b) {
    if (a.Head != b.Head) return a.Head < b.Head;
    return rest > 0 && std::memcmp(a.Record + 8, b.Record + 8, rest) < 0;
  });
}

// The run gathered so far goes to the end of the work file in its order.
void SpillRun(Sort& s, Stream& st) {
  if (st.Gathered == 0) return;
  if (!s.Overflowed) {
    if (!CreateWorkFile()) {
      s.Code = sort_code::kWorkFileFailed;
      return;
    }
    s.Overflowed = true;
  }
  OrderRun(s, st);
  StoredRun run;
  run.Offset = st.WorkEnd;
  run.Count = st.Gathered;
  // Written through a block of whole records.
  const size_t perBlock = std::max<size_t>(1, (size_t{64} << 10) / static_cast<size_t>(s.Size));
  std::vector<uint8_t> block(perBlock * static_cast<size_t>(s.Size));
  size_t filled = 0;
  auto flush = [&] {
    if (filled == 0) return true;
    if (s.Work.WriteAt(st.WorkEnd, block.data(), filled) != platform::io::kOk) {
      s.Code = sort_code::kPageWriteFailed;
      return false;
    }
    st.WorkEnd += static_cast<int64_t>(filled);
    filled = 0;
    return true;
  };
  for (const Placed& p : s.Order) {
    std::memcpy(block.data() + filled, p.Record, static_cast<size_t>(s.Size));
    filled += static_cast<size_t>(s.Size);
    if (filled == block.size() && !flush()) return;
  }
  if (!flush()) return;
  st.Runs.push_back(std::move(run));
  st.Gathered = 0;
  s.Order.clear();
}

// Reads the next records of a run into its buffer; false once an error is set.
bool Refill(Sort& s, StoredRun& run) {
  const int64_t left = run.Count - run.Read;
  const int64_t fits = static_cast<int64_t>(run.Buffer.size()) / s.Size;
  const int64_t n = std::min(left, fits);
  const size_t bytes = static_cast<size_t>(n * s.Size);
  if (s.Work.ReadAt(run.Offset + run.Read * s.Size, run.Buffer.data(), bytes) !=
      platform::io::kOk) {
    s.Code = sort_code::kPageReadFailed;
    return false;
  }
  run.Read += n;
  run.At = 0;
  run.End = bytes;
  return true;
}

const uint8_t* Head(const StoredRun& run) { return run.Buffer.data() + run.At; }

bool HeapAfter(const Stream& st, int a, int b, size_t size) {
  return std::memcmp(Head(st.Runs[static_cast<size_t>(a)]),
                     Head(st.Runs[static_cast<size_t>(b)]), size) > 0;
}

// After the input: one run stays in memory in its order; several are merged
// from the work file, the run's memory shared out among their buffers.
void StartOutput(Sort& s, Stream& st) {
  if (st.Runs.empty()) {
    OrderRun(s, st);
    return;
  }
  SpillRun(s, st);
  if (s.Code) return;
  std::vector<uint8_t>().swap(st.Records);
  std::vector<Placed>().swap(s.Order);
  const int64_t share = st.MemoryBytes / static_cast<int64_t>(st.Runs.size());
  const int64_t records = std::clamp<int64_t>(share / s.Size, 1, (int64_t{64} << 10) / s.Size + 1);
  const size_t size = static_cast<size_t>(s.Size);
  for (size_t i = 0; i < st.Runs.size(); ++i) {
    StoredRun& run = st.Runs[i];
    run.Buffer.resize(static_cast<size_t>(records) * size);
    if (!Refill(s, run)) return;
    st.Heap.push_back(static_cast<int>(i));
  }
  auto after = [&st, size](int a, int b) { return HeapAfter(st, a, b, size); };
  std::make_heap(st.Heap.begin(), st.Heap.end(), after);
}

// The next record of the merge.
void TakeMerged(Sort& s, Stream& st, void* record) {
  const size_t size = static_cast<size_t>(s.Size);
  auto after = [&st, size](int a, int b) { return HeapAfter(st, a, b, size); };
  std::pop_heap(st.Heap.begin(), st.Heap.end(), after);
  const int top = st.Heap.back();
  StoredRun& run = st.Runs[static_cast<size_t>(top)];
  std::memcpy(record, Head(run), size);
  run.At += size;
  if (run.At == run.End) {
    if (run.Read == run.Count) {
      st.Heap.pop_back();
      std::vector<uint8_t>().swap(run.Buffer);
      return;
    }
    if (!Refill(s, run)) return;
  }
  std::push_heap(st.Heap.begin(), st.Heap.end(), after);
}

}  // namespace

void SetSortBudget(int64_t bytes) { budget = bytes; }
int64_t SortBudget() { return budget; }

SortFigures SortFiguresFor(int recordSize, int64_t budgetBytes) {
  SortFigures f;
  if (recordSize < 1) return f;
  f.Work = budgetBytes - 2 * int64_t{recordSize} - 2000;
  if (f.Work < 0) return f;
  f.PageUnits = f.Work / kBlock / kPages;
  if (f.PageUnits > 20) f.PageUnits -= f.PageUnits % 4;
  f.PageSize = kBlock * f.PageUnits;
  f.RecordsPerPage = f.PageSize / recordSize;
  return f;
}

namespace {

int Run(int recordSize, const SortInput& input, const SortCompare& compare, bool byteOrder,
        const SortOutput& output) {
  if (recordSize < 2) return sort_code::kRecordTooSmall;
  if (SortFiguresFor(recordSize, budget).RecordsPerPage < 1) return sort_code::kPageTooSmall;
  Sort s;
  if (!Reserve(s, recordSize)) return sort_code::kPageTooSmall;
  s.Size = recordSize;
  s.Pivot.resize(recordSize);
  s.Swap.resize(recordSize);
  for (int i = 0; i < kPages; ++i) s.Buf[i].Page = i;
  s.Compare = &compare;
  s.ByteOrder = byteOrder;
  current = &s;
  workName.clear();

  if (input) input();
  if (!s.Code) {
    for (PageBuffer& b : s.Buf) b.Dirty = true;
    if (!s.ByteOrder || s.Overflowed || !SortInMemory()) QuickSort();
    s.Taken = 0;
    if (!s.Code && output) output();
  }

  if (s.Overflowed) {
    s.Work.Close();
    platform::DeleteFile(workName);
  }
  workName.clear();
  current = nullptr;
  return s.Code;
}

}  // namespace

int ExternalSort(int recordSize, const SortInput& input, const SortCompare& compare,
                 const SortOutput& output) {
  return Run(recordSize, input, compare, false, output);
}

int ExternalSortBytes(int recordSize, const SortInput& input, const SortOutput& output) {
  return Run(recordSize, input, BytesBefore, true, output);
}

int StreamSortBytes(int recordSize, int64_t runBytes, const SortInput& input,
                    const SortOutput& output) {
  if (recordSize < 2) return sort_code::kRecordTooSmall;
  if (SortFiguresFor(recordSize, budget).RecordsPerPage < 1) return sort_code::kPageTooSmall;
  Stream st;
  st.MemoryBytes = std::max<int64_t>(std::min(runBytes, budget), recordSize);
  st.Capacity = std::max<int64_t>(
      1, st.MemoryBytes / (recordSize + static_cast<int64_t>(sizeof(Placed))));
  Sort s;
  s.Size = recordSize;
  s.ByteOrder = true;
  s.Streaming = &st;
  current = &s;
  workName.clear();

  if (input) input();
  if (!s.Code) StartOutput(s, st);
  s.Taken = 0;
  if (!s.Code && output) output();

  if (s.Overflowed) {
    s.Work.Close();
    platform::DeleteFile(workName);
  }
  workName.clear();
  current = nullptr;
  return s.Code;
}

void SortPut(const void* record) {
  if (!current || current->Code) return;
  Sort& s = *current;
  if (s.Count == kMaxRecords) {
    s.Code = sort_code::kTooManyRecords;
    return;
  }
  if (Stream* st = s.Streaming) {
    if (st->Gathered == st->Capacity) {
      SpillRun(s, *st);
      if (s.Code) return;
    }
    // The run's memory grows with the records gathered, up to one run.
    const size_t end = static_cast<size_t>((st->Gathered + 1) * s.Size);
    if (st->Records.size() < end) {
      st->Records.resize(std::min(std::max(end, st->Records.size() * 2),
                                  static_cast<size_t>(st->Capacity * s.Size)));
    }
    std::memcpy(st->Records.data() + st->Gathered * s.Size, record, static_cast<size_t>(s.Size));
    ++st->Gathered;
    ++s.Count;
    return;
  }
  const int64_t page = PageOf(s.Count);
  if (s.Count % s.PerPage == 0 && page >= kPages) {
    Overflow();
    if (s.Code) return;
  }
  PageBuffer& b = page < kPages ? s.Buf[page] : s.Buf[2];
  std::memcpy(SlotIn(b, s.Count), record, s.Size);
  s.Count++;
}

void SortGet(void* record) {
  if (!current || current->Code || current->Taken >= current->Count) return;
  if (Stream* st = current->Streaming; st && !st->Runs.empty()) {
    TakeMerged(*current, *st, record);
    if (!current->Code) current->Taken++;
    return;
  }
  const uint8_t* r = current->Order.empty()
                         ? Access(current->Taken)
                         : current->Order[static_cast<size_t>(current->Taken)].Record;
  if (!r) return;
  std::memcpy(record, r, current->Size);
  current->Taken++;
}

bool SortDone() { return !current || current->Code || current->Taken >= current->Count; }

const std::string& SortWorkFileName() { return workName; }

}  // namespace engine
