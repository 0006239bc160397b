// An office of many stations on one customer register: what the load
// program's parts share.
//
// The customers. The register is filled with customers 1 .. Records before
// the run. Every customer has an owner station ((code - 1) mod Stations):
// only the owner corrects its name and town, and customers 1 .. Records are
// never removed nor given another code. Any station posts amounts to their
// balances (a correction of the balance under the record's lock, so two
// stations posting to one customer at once must both be kept). A station
// adds customers of its own (codes Records + 1 + station + Stations x k),
// corrects their name, town and code, and removes them again.
//
// The change log. Each station appends one line to a log of its own after
// each change has returned (never before): the checker replays the starting log and
// every log and compares what that gives, customer by customer, with the
// files at the end. Lines (tab-separated, texts in code page 852):
//   A code name town           a customer added (balance 0)
//   M code newcode name town   a correction of name, town and code
//   P code cents               an amount posted to the balance
//   D code                     a customer removed
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace office {

// The kinds of work of the mix.
enum Kind { kList, kLookUp, kSearch, kPost, kCorrect, kAdd, kRemove, kKinds };

struct MixEntry {
  Kind Which;
  const char* Name;
  const char* What;
  int Weight;  // out of 100
};
extern const MixEntry kMix[kKinds];
// One kind drawn by the weights of the mix.
Kind DrawKind(std::mt19937& random);

struct RunSettings {
  int Stations = 20;
  double Seconds = 30;
  int Records = 5000;
  std::filesystem::path Work;  // the scratch folder of the run
};

// The owner station of a starting customer, and the k-th code a station adds.
int OwnerOf(const RunSettings& s, int32_t code);
int32_t AddedCode(const RunSettings& s, int station, int k);

// A customer as the check compares it. Texts are right-trimmed.
struct Customer {
  std::string Name;
  std::string Town;
  int64_t Cents = 0;
  bool operator==(const Customer&) const = default;
};
using Customers = std::map<int32_t, Customer>;

// The append-only log of one station's finished changes.
class ChangeLog {
 public:
  explicit ChangeLog(const std::filesystem::path& path);
  ~ChangeLog();
  ChangeLog(const ChangeLog&) = delete;
  ChangeLog& operator=(const ChangeLog&) = delete;
  void Added(int32_t code, const std::string& name, const std::string& town);
  void Corrected(int32_t code, int32_t newCode, const std::string& name, const std::string& town);
  void Posted(int32_t code, int64_t cents);
  void Removed(int32_t code);

 private:
  void Line(const std::string& line);
  int fd_ = -1;
};

// The customers the starting log and the stations' logs give, replayed in this
// order. A line that the customers before it cannot take (a correction of a
// customer that is not there, an add of one that is) is a fault: its
// description is added to faults.
Customers Replay(const std::vector<std::filesystem::path>& logs, std::vector<std::string>& faults);
// The differences between the customers the logs give and those the files
// hold, one line each (at most limit lines, then a count of the rest).
std::vector<std::string> Compare(const Customers& expected, const Customers& found,
                                 size_t limit = 12);

// What a station did: its operations by kind, the time they took, and the
// length of every lock wait (seconds). Kept in a file of the station's own between the processes.
struct StationFigures {
  int64_t Counts[kKinds] = {};
  double Seconds[kKinds] = {};  // spent in the operations of each kind
  std::vector<float> Waits;
};
bool WriteFigures(const std::filesystem::path& path, const StationFigures& f);
bool ReadFigures(const std::filesystem::path& path, StationFigures& f);

// The register's side and SQLite's side of one office. Each lays out its
// files in folder, runs a station there, and reads the customers back.
class Backend {
 public:
  virtual ~Backend() = default;
  // Opens the files in the station's process (the fork came before).
  virtual void Open() = 0;
  virtual void Close() = 0;
  // A list in the order of code (order 1) or name (order 2), opened on the
  // customer with code, then a page forward and a page back.
  virtual void ListPages(int order, int32_t code) = 0;
  // The customer with code; false when there is none.
  virtual bool LookUpCode(int32_t code) = 0;
  // The first customer whose name starts at or after prefix.
  virtual void LookUpName(const std::string& prefix) = 0;
  // The first hits (at most 10) of a pattern search in the names (or the
  // towns); returns how many.
  virtual int Search(const std::string& pattern, bool towns) = 0;
  // Each change stops the station with a message when it is refused.
  virtual void Post(int32_t code, int64_t cents) = 0;
  // A correction of name and town (and code); name and town receive the
  // texts as stored.
  virtual void Correct(int32_t code, int32_t newCode, std::string& name, std::string& town) = 0;
  // An add of a sample customer with balance 0 (name and town: as above).
  virtual void Add(int32_t code, std::string& name, std::string& town) = 0;
  virtual void Remove(int32_t code) = 0;
  // The lock waits heard since the last call (seconds).
  virtual std::vector<float> TakeWaits() = 0;
};

// Stops a station (or the checker) with a message on standard error.
[[noreturn]] void Fail(const std::string& message);

// One station: waits until startFd is closed (the start of the run), then
// works the mix until the run's time is up, logging every finished change,
// and leaves its figures in figures. Runs in the station's own process.
void RunStation(Backend& backend, const RunSettings& s, int station, int startFd,
                const std::filesystem::path& log, const std::filesystem::path& figures);

}  // namespace office
