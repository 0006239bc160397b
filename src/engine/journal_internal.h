// What the two halves of the journal share: journal.cpp (the station's own
// slot, the blocks it writes, the guard of index changes) and
// journal_recover.cpp (applying what stopped stations left).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/journal.h"
#include "platform/dos_file.h"

namespace engine::journal {

inline constexpr int64_t kTableBytes = kJournalSlots;
inline constexpr int64_t kRegionsAt = 65536;
inline constexpr int64_t kRegionBytes = 262144;
inline constexpr int64_t kPageBlockAt = 65536;  // within a region
inline constexpr uint8_t kClaimed = 'J';
inline constexpr uint8_t kStateEmpty = 0;
inline constexpr uint8_t kStatePending = 1;
inline constexpr uint8_t kStateDone = 2;

inline int64_t RecordBlockOffset(int slot) { return kRegionsAt + slot * kRegionBytes; }
inline int64_t PageBlockOffset(int slot) { return RecordBlockOffset(slot) + kPageBlockAt; }

// The index header's mark of a change under way: bytes 23..26 hold the
// slot + 1, bytes 27..30 the page block's sequence.
inline constexpr int32_t kMarkAt = 23;
inline constexpr int32_t kMarkEnd = 31;

// The journal file of one folder, as this process has it open.
struct FolderJournal {
  std::string Folder;      // DOS path of the folder, ending in "\"
  std::string HostFolder;  // its host path, ending in "/"
  platform::DosFile File;
  int Slot = -1;           // this station's slot; -1 none claimed
  uint32_t Sequence = 0;   // the last block's sequence
  bool RecordPending = false;  // a record block not yet marked done
};

// The DOS and host folders of an open file.
bool FoldersOf(const platform::DosFile& file, std::string& dosFolder, std::string& hostFolder);
// AttachJournal for a folder (DOS path and host path, both ending in a
// separator).
bool AttachJournalIn(const std::string& dosFolder, const std::string& hostFolder);
// The journal of the folder attached by this process, or null.
FolderJournal* AttachedJournalFor(std::string_view hostFolder);
// Opens the folder's journal file (made when create is set); false when it
// cannot be opened.
bool OpenJournalFile(std::string_view dosFolder, bool create, platform::DosFile& file);

// Reads len bytes at offset (no lock test: the table's bytes carry the
// stations' locks, the regions none). Missing bytes past the end read as zeros.
bool ReadJournal(platform::DosFile& file, int64_t offset, void* buf, size_t len,
                 size_t* got = nullptr);
bool WriteJournal(platform::DosFile& file, int64_t offset, const void* buf, size_t len);
// A whole block at offset: its head, then as much body as the head names.
bool ReadBlockAt(platform::DosFile& file, int64_t offset, std::vector<uint8_t>& bytes);

// A journal name of a file: its name alone when it lies in the journal's
// folder, else its full DOS name.
std::string NameForJournal(std::string_view fileName, const platform::DosFile& handle,
                           std::string_view hostFolder);
// The DOS name a journal name stands for.
std::string ResolveJournalName(std::string_view name, std::string_view dosFolder);

// Applies the blocks of a slot whose station stopped (the caller holds the
// slot's lock). True when nothing of it is left pending; problems receives
// one line per block that cannot be read or applied.
bool RecoverSlot(platform::DosFile& file, std::string_view dosFolder, int slot,
                 std::vector<std::string>* problems);

extern int64_t RecoveredCount;

}  // namespace engine::journal
