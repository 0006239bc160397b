/*
 * Keeps entries 1..200 with a high-water mark and a count: TakeTableEntry reserves an entry,
 * RegisterFile fills it, FreeTableEntry empties it, and CloseAllFiles closes each registered file
 * by its kind, then resets the table.
 */
#include "engine/open_files.h"

#include <array>

#include "engine/data_file.h"
#include "engine/host.h"
#include "text/literal.h"

namespace engine {

using namespace text::literals;

void (*IndexCloser)(void* owner) = nullptr;

namespace {

std::array<OpenFileEntry, kOpenFileTableSize + 1> entries;  // [0] unused
int highWater = 0;
int fileCount = 0;
OpenFileEntry dummy;

}  // namespace

OpenFileEntry& TableEntry(int n) {
  if (n < 1 || n > kOpenFileTableSize) {
    // Reset on each call, so earlier writes through the dummy never show to the next caller.
    dummy = OpenFileEntry{};
    return dummy;
  }
  return entries[n];
}

int TableHighWater() { return highWater; }
int TableFileCount() { return fileCount; }

int TakeTableEntry() {
  int n = 0;
  for (int i = 1; i <= highWater; ++i) {
    if (entries[i].File == nullptr) {
      n = i;
      break;
    }
  }
  // Mark 3 with entries 1..3 in use gives 4; with all 200 in use, 201 falls through to the notice.
  if (n == 0) n = ++highWater;
  if (n <= kOpenFileTableSize) {
    entries[n] = OpenFileEntry{};
    ++fileCount;
    return n;
  }
  // Undoes that increment, so the mark never passes 200.
  highWater = kOpenFileTableSize;
  CurrentHost().Notice("Túl sok file!"_cpv);
  return 0;
}

void RegisterFile(int n, DataFile* file, FileKind kind, void* owner) {
  if (n < 1 || n > kOpenFileTableSize) return;
  entries[n].File = file;
  entries[n].Kind = kind;
  entries[n].Owner = owner;
}

void FreeTableEntry(int n) {
  if (n < 1 || n > kOpenFileTableSize) return;
  if (fileCount > 0) --fileCount;
  entries[n] = OpenFileEntry{};
}

int OpenFileCount() {
  int count = 0;
  // Counts stored descriptors, which can differ from fileCount while a taken entry is still
  // unregistered.
  for (int i = 1; i <= highWater; ++i) count += entries[i].File != nullptr;
  return count;
}

void CloseAllFiles() {
  for (int i = 1; i <= highWater; ++i) {
    OpenFileEntry e = entries[i];
    if (e.File == nullptr) continue;
    if (e.Kind == KindIndex && IndexCloser && e.Owner) {
      IndexCloser(e.Owner);
    } else {
      CloseDataFile(*e.File);
    }
  }
  ClearOpenFileTable();
}

void ClearOpenFileTable() {
  entries.fill(OpenFileEntry{});
  highWater = 0;
  fileCount = 0;
}

}  // namespace engine
