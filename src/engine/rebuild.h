// Index rebuild: a fresh index for a data file, built from the records
// themselves, with the data file's free chain and header repaired on the way.
//
// The command text is "Datafile Indexfile Rh D Kp Kh [Kp Kh]...": the data
// file's name without ".dat", the index's name without ".idx", the record
// length, 1 for an index with duplicates or 0 for unique keys, and one to five
// key parts, each a 1-based position in the record and a length. The key of a
// record is its parts one after another, cut to 246 characters.
//
// The data file is read in large blocks. The live records are sorted by key
// as the records hold it (engine/external_sort.h, streaming: at most
// kStreamRunBytes of sort records in memory, the rest in runs of the work
// file), equal keys with the highest record number first, and added to the
// new index in that order through the loader (engine/index_load.h). The new
// index is open for this program alone while it is built, so that its
// header stays in memory; its bytes are those that adding the same keys in
// the same order with AddKey to an index open in any mode gives.
// An index that cannot take the next key (five levels, every page on its
// way full: keys coming in order fill pages by half, so this happens from
// about 2.8 million keys on) ends the run with the index's notice; the
// keys up to there stay indexed, Built is false and nothing is offered for
// deletion.
// With unique keys the first of several equal keys wins, so the highest
// record is indexed and the others are refused: they are listed in the error
// file (index name + "_hiba.txt", first line the index name, then one line
// "record number in ten digits" + "  kulcs:" + key each), and the user is
// asked whether to delete them from the data file. An error file of no
// refused records is erased.
//
// The data file is rewritten without locks (locking is suspended for the
// whole run): its free slots are chained anew, the highest first, and its
// header gets the new free chain, its slot count, and zeros everywhere else
// (root page, transaction flag, shared users). No other station may use the
// file meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

inline constexpr int kMaxKeyParts = 5;

// What the last RebuildIndex took from its command (kept until the next).
struct RebuildState {
  std::string DataName;
  std::string IndexName;
  int32_t Rh = 0;
  int32_t D = 0;
  int Parts = 0;
  int32_t Kp[kMaxKeyParts] = {};
  int32_t Kh[kMaxKeyParts] = {};
  int32_t KeyLength = 0;
  // "indexs.txt" until a command has been taken.
  std::string ErrorFileName = "indexs.txt";
  // Records added to the index and refused by it in the last run.
  int32_t Added = 0;
  int32_t Refused = 0;
  // True when the last run built an index to its end.
  bool Built = false;
  // True when the last run stopped because the index could not take more
  // keys (a tree of five levels, full along the way of the next key): the
  // notice said so, the index holds the keys added before, and no record
  // was offered for deletion.
  bool IndexFull = false;
  // How many other opens kept the last run from having the data file and
  // the index alone (0: it was not refused for that).
  int OtherStations = 0;
  // Where the last run's time went, in seconds: reading the data file into
  // the sort, the sort itself, adding the sorted keys to the index (with
  // the error file), and closing the index.
  double ReadSeconds = 0;
  double SortSeconds = 0;
  double AddSeconds = 0;
  double CloseSeconds = 0;
};

const RebuildState& LastRebuild();

// Rebuilds the index that the command text describes (see above). With
// window, the progress appears in a framed window (columns 10..70, rows
// 6..19) that is removed afterwards; without, the title goes on the top row
// of the current text window and the progress flows where the cursor is.
//
// One word prints the usage line and nothing else. A command whose numbers
// are out of range (record length outside 19..10000, D not 0 or 1, no key
// part or more than five, a total key length outside 1..246) and a data file
// that is missing or cannot be opened end the run without a word. So does a
// data file or index that another station has open (engine/alone.h): the
// run then touches nothing, and LastRebuild().OtherStations says how many
// other opens there are. Other stations cannot open either file while the
// run goes on. An odd
// word after the last whole key part is ignored.
void RebuildIndex(bool withWindow, std::string_view command);

// The usage line.
inline constexpr std::string_view kRebuildUsage = "Datafile Indexfile Rh D Kp Kh [Kp Kh]...";

// The memory budget of the rebuild's sort in bytes: the registry's
// "RebuildSortBudget" of the engine in megabytes (settings/registry_settings.h;
// 0 or none gives the default). The sort holds at most kStreamRunBytes of
// records in memory, or this budget (or the sort's own, SetSortBudget) when
// that is smaller; records beyond it go through the sort's work file.
inline constexpr int64_t kDefaultRebuildSortBudget = int64_t{128} << 20;
int64_t RebuildSortBudget();

// Tests: how often the progress counters reach the terminal (every n-th
// record and the last); 1 shows every one.
void SetRebuildRefreshEvery(int n);
int RebuildRefreshEvery();
inline constexpr int kDefaultRebuildRefreshEvery = 1024;

}  // namespace engine
