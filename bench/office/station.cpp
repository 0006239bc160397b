// The mix, one station's day, the change log and its replay.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "office.h"
#include "platform/cp852.h"
#include "sample.h"
#include "text/strings.h"

namespace office {

// The weights are percentages and add up to 100, matching the draw over 0..99 in DrawKind. If they
// summed below 100, the rest would fall to look-ups. If they summed above 100, the last kinds in
// the table would lose their share.
const MixEntry kMix[kKinds] = {
    {kList, "list pages", "a list opened on a customer, a page down and back up", 25},
    {kLookUp, "look-ups", "a customer found by code or by the start of a name", 35},
    {kSearch, "pattern searches", "the first ten hits of a part of a name or a town", 10},
    {kPost, "postings", "an amount added to any balance, under the record lock", 12},
    {kCorrect, "corrections", "name and town of an own customer, at times its code", 8},
    {kAdd, "adds", "a new customer", 5},
    {kRemove, "removals", "an own customer added before", 5},
};

Kind DrawKind(std::mt19937& random) {
  int r = static_cast<int>(random() % 100);
  for (const MixEntry& m : kMix) {
    // The draw walks the table, subtracting each weight in turn. For example, r = 62 passes list
    // pages (62 → 37) and look-ups (37 → 2), then stops at pattern searches because 2 < 10.
    if (r < m.Weight) return m.Which;
    r -= m.Weight;
  }
  // With weights summing to 100 and r below 100, the loop always returns first, so this line is
  // not reached.
  return kLookUp;
}

// Starting codes are 1-based and dealt round-robin. With 4 stations, codes 1 and 5 go to station
// 0, and code 2 goes to station 1.
int OwnerOf(const RunSettings& s, int32_t code) { return (code - 1) % s.Stations; }

// Codes for new customers lie above the starting range and are interleaved by station, so two
// stations never take the same one. With 1000 records, 4 stations, station 2 and k = 3, this gives
// 1000 + 1 + 2 + 12 = 1015.
int32_t AddedCode(const RunSettings& s, int station, int k) {
  return s.Records + 1 + station + s.Stations * k;
}

// _exit skips atexit handlers, stdio flushing and destructors, so stderr is flushed by hand and an
// open ChangeLog is not closed here.
void Fail(const std::string& message) {
  std::fprintf(stderr, "bench_office: %s\n", message.c_str());
  std::fflush(stderr);
  _exit(2);
}

// --- The change log ------------------------------------------------------------------------

ChangeLog::ChangeLog(const std::filesystem::path& path) {
  // O_APPEND puts every write at the current end of the file. The descriptor stays open until the
  // destructor.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd_ < 0) Fail("cannot write " + path.string());
}

ChangeLog::~ChangeLog() {
  if (fd_ >= 0) ::close(fd_);
}

// One write per line: the line is whole in the file once the change is.
void ChangeLog::Line(const std::string& line) {
  const std::string l = line + "\n";
  // A short write is not retried: it ends the process, like any other failed write.
  if (::write(fd_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) Fail("log write failed");
}

// Log lines are tab-separated, starting with one letter: A, code, name, town.
void ChangeLog::Added(int32_t code, const std::string& name, const std::string& town) {
  Line("A\t" + std::to_string(code) + "\t" + name + "\t" + town);
}

// M, old code, new code, name, town; the new code equals the old one when only the name and town
// change.
void ChangeLog::Corrected(int32_t code, int32_t newCode, const std::string& name,
                          const std::string& town) {
  Line("M\t" + std::to_string(code) + "\t" + std::to_string(newCode) + "\t" + name + "\t" + town);
}

// P, code, signed amount in cents.
void ChangeLog::Posted(int32_t code, int64_t cents) {
  Line("P\t" + std::to_string(code) + "\t" + std::to_string(cents));
}

void ChangeLog::Removed(int32_t code) { Line("D\t" + std::to_string(code)); }

namespace {

// getline drops an empty last field, so it is added back. "A\t7\tKOVACS\t" gives four fields with
// an empty town; an empty line gives none.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) out.push_back(field);
  if (!line.empty() && line.back() == '\t') out.emplace_back();
  return out;
}

// The whole string must be a decimal number: "12x" fails because end stops at 'x', and an empty
// string fails outright.
bool Number(const std::string& s, int64_t& n) {
  if (s.empty()) return false;
  char* end = nullptr;
  n = std::strtoll(s.c_str(), &end, 10);
  return *end == 0;
}

// Applies one line; false when it is not a line of the log or does not fit.
bool Apply(const std::vector<std::string>& f, Customers& c, std::string& why) {
  int64_t code = 0, other = 0;
  if (f.empty() || f[0].size() != 1 || f.size() < 2 || !Number(f[1], code)) {
    why = "not a line of the log";
    return false;
  }
  const int32_t key = static_cast<int32_t>(code);
  switch (f[0][0]) {
    case 'A':
      // A wrong field count breaks out of the switch to the generic "not a line of the log" fault.
      if (f.size() != 4) break;
      if (c.count(key)) {
        why = "customer " + std::to_string(key) + " added twice";
        return false;
      }
      // A new customer starts with a zero balance.
      c[key] = Customer{f[2], f[3], 0};
      return true;
    case 'M': {
      if (f.size() != 5 || !Number(f[2], other)) break;
      auto it = c.find(key);
      if (it == c.end()) {
        why = "customer " + std::to_string(key) + " corrected while not there";
        return false;
      }
      // The copy keeps the balance and is taken before erase, which invalidates it. Erasing the
      // old code first lets a correction keeping its code (M 5 5) pass the duplicate check below.
      Customer moved = it->second;
      moved.Name = f[3];
      moved.Town = f[4];
      c.erase(it);
      if (c.count(static_cast<int32_t>(other))) {
        why = "customer " + std::to_string(key) + " given the code of another";
        return false;
      }
      c[static_cast<int32_t>(other)] = moved;
      return true;
    }
    case 'P':
      if (f.size() != 3 || !Number(f[2], other)) break;
      if (!c.count(key)) {
        why = "amount posted to customer " + std::to_string(key) + " while not there";
        return false;
      }
      // The amount may be negative; it is added to whatever balance the earlier lines built up.
      c[key].Cents += other;
      return true;
    case 'D':
      if (f.size() != 2) break;
      // erase returns the number of entries removed, so 0 means the code was absent.
      if (c.erase(key) == 0) {
        why = "customer " + std::to_string(key) + " removed while not there";
        return false;
      }
      return true;
    default:
      break;
  }
  // Reached by break: an unknown letter, a wrong field count or a field that is not a number.
  why = "not a line of the log";
  return false;
}

}  // namespace

// Logs are applied in the order given, all into one map, starting from an empty map. A line that
// needs a customer fails unless an earlier line or an earlier log put it there. Bad lines and
// missing files are recorded in faults, and the replay goes on.
Customers Replay(const std::vector<std::filesystem::path>& logs, std::vector<std::string>& faults) {
  Customers c;
  for (const auto& path : logs) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      faults.push_back(path.filename().string() + ": missing");
      continue;
    }
    std::string line, why;
    for (int n = 1; std::getline(in, line); ++n) {
      if (!Apply(Fields(line), c, why)) {
        faults.push_back(path.filename().string() + " line " + std::to_string(n) + ": " + why);
      }
    }
  }
  return c;
}

// At most limit differences are listed; any beyond that are only counted, and a summary line is
// appended. With limit 3 and 5 differences, the result holds 3 lines plus "and 2 more
// differences".
std::vector<std::string> Compare(const Customers& expected, const Customers& found, size_t limit) {
  std::vector<std::string> out;
  size_t more = 0;
  auto add = [&](const std::string& line) {
    if (out.size() < limit) {
      out.push_back(line);
    } else {
      ++more;
    }
  };
  auto show = [](const Customer& c) {
    char cents[32];
    // Cents print as currency: 12345 gives "123.45" and -50 gives "-0.50".
    std::snprintf(cents, sizeof cents, "%.2f", static_cast<double>(c.Cents) / 100);
    return "\"" + platform::Cp852ToUtf8(c.Name) + "\", \"" + platform::Cp852ToUtf8(c.Town) + "\", " + cents;
  };
  // Codes the log expects but the files lack or hold differently are found first; a second pass
  // finds codes the files hold that no log mentions.
  for (const auto& [code, want] : expected) {
    auto it = found.find(code);
    if (it == found.end()) {
      add("customer " + std::to_string(code) + " (" + show(want) + ") is missing");
    } else if (!(it->second == want)) {
      add("customer " + std::to_string(code) + " holds " + show(it->second) + ", the log gives " +
          show(want));
    }
  }
  for (const auto& [code, have] : found) {
    if (!expected.count(code)) {
      add("customer " + std::to_string(code) + " (" + show(have) + ") is in the files, not in any log");
    }
  }
  if (more > 0) out.push_back("and " + std::to_string(more) + " more differences");
  return out;
}

// --- Figures between the processes ------------------------------------------------------

bool WriteFigures(const std::filesystem::path& path, const StationFigures& f) {
  // The layout is the two arrays, a 64-bit count, then the floats, in native sizes and byte order;
  // ReadFigures reads the same sequence back.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const uint64_t n = f.Waits.size();
  out.write(reinterpret_cast<const char*>(f.Counts), sizeof f.Counts);
  out.write(reinterpret_cast<const char*>(f.Seconds), sizeof f.Seconds);
  out.write(reinterpret_cast<const char*>(&n), sizeof n);
  out.write(reinterpret_cast<const char*>(f.Waits.data()),
            static_cast<std::streamsize>(n * sizeof(float)));
  // A stream failure sticks, so this single test covers every write above.
  return static_cast<bool>(out);
}

bool ReadFigures(const std::filesystem::path& path, StationFigures& f) {
  std::ifstream in(path, std::ios::binary);
  uint64_t n = 0;
  in.read(reinterpret_cast<char*>(f.Counts), sizeof f.Counts);
  in.read(reinterpret_cast<char*>(f.Seconds), sizeof f.Seconds);
  in.read(reinterpret_cast<char*>(&n), sizeof n);
  // The count is capped before resize, so a damaged file cannot ask for an unbounded allocation.
  if (!in || n > (uint64_t{1} << 32)) return false;
  f.Waits.resize(n);
  in.read(reinterpret_cast<char*>(f.Waits.data()), static_cast<std::streamsize>(n * sizeof(float)));
  // False when the file holds fewer floats than its count says.
  return static_cast<bool>(in);
}

// --- One station's day --------------------------------------------------------------------

void RunStation(Backend& backend, const RunSettings& s, int station, int startFd,
                const std::filesystem::path& logPath, const std::filesystem::path& figuresPath) {
  // Fixed seeds per station make each station's sequence of work repeat from run to run: station 0
  // seeds 4099, and station 1 seeds 12018.
  std::mt19937 random(static_cast<unsigned>(4099 + station * 7919));
  vevok::SampleMaker maker(static_cast<uint32_t>(31 + station));
  ChangeLog log(logPath);
  // A station corrects only its own starting customers and removes only customers it added itself.
  // It posts to any starting code.
  std::vector<int32_t> ownStarting, ownAdded;
  // With 10 records and 3 stations, station 1 owns codes 2, 5 and 8.
  for (int32_t code = 1; code <= s.Records; ++code)
    if (OwnerOf(s, code) == station) ownStarting.push_back(code);
  // Counts the codes taken from AddedCode, by adds and by code-changing corrections alike, so no
  // code is handed out twice.
  int nextAdded = 0;
  // Any station's starting code, from 1 to s.Records; s.Records must be positive for the modulo.
  auto anyStarting = [&] { return static_cast<int32_t>(1 + random() % static_cast<unsigned>(s.Records)); };
  auto sample = [&] { return maker.Next(static_cast<int32_t>(1 + random() % 9999999)); };

  // The run starts for every station at once: when the parent closes the pipe.
  char ch = 0;
  // read returns 0 once the write end is closed. Any bytes sent are swallowed, and an error also
  // ends the wait.
  while (::read(startFd, &ch, 1) > 0) {
  }
  ::close(startFd);
  StationFigures figures;
  // The deadline is set after the common start, so every station gets the same span of work.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(s.Seconds);
  // Each operation's start is the previous one's end, so the timings add up without gaps. The last
  // operation, begun before the deadline, may run past it.
  for (auto began = std::chrono::steady_clock::now(); began < end;) {
    Kind kind = DrawKind(random);
    // A removal needs an own added customer; without one it becomes an add and is counted as an
    // add.
    if (kind == kRemove && ownAdded.empty()) kind = kAdd;
    switch (kind) {
      case kList:
        backend.ListPages(1 + static_cast<int>(random() % 2), anyStarting());
        break;
      case kLookUp:
        if (random() % 2) {
          const int32_t code = anyStarting();
          // Starting codes are never removed and keep their codes when corrected, so a miss here
          // ends the station with status 2.
          if (!backend.LookUpCode(code)) Fail("customer " + std::to_string(code) + " was not found");
        } else {
          backend.LookUpName(text::UpperOem(sample().Name.substr(0, 3)));
        }
        break;
      case kSearch: {
        const bool towns = random() % 2;
        const vevok::SampleCustomer c = sample();
        const std::string& from = towns ? c.Town : c.Name;
        // The pattern is three characters, taken from the second character when the text is longer
        // than five: "BUDAPEST" gives "UDA", "PECS" gives "PEC".
        backend.Search(from.substr(from.size() > 5 ? 1 : 0, 3), towns);
        break;
      }
      case kPost: {
        const int32_t code = anyStarting();
        // Whole units from 1 to 500, that is 100 to 50000 cents; about one in four is negative.
        int64_t cents = (1 + static_cast<int64_t>(random() % 500)) * 100;
        if (random() % 4 == 0) cents = -cents;
        backend.Post(code, cents);
        // The log line follows the backend call, so it is written only once Post has returned.
        log.Posted(code, cents);
        break;
      }
      case kCorrect: {
        const bool added = !ownAdded.empty() && random() % 2;
        std::vector<int32_t>& from = added ? ownAdded : ownStarting;
        const size_t at = random() % from.size();
        const int32_t code = from[at];
        // Only added customers may get a new code, about one time in three, which keeps the
        // starting codes fixed for LookUpCode.
        const int32_t newCode = added && random() % 3 == 0 ? AddedCode(s, station, nextAdded++) : code;
        const vevok::SampleCustomer c = sample();
        std::string name = c.Name, town = c.Town;
        backend.Correct(code, newCode, name, town);
        log.Corrected(code, newCode, name, town);
        // The station's own list follows the new code, so later corrections and removals use it.
        from[at] = newCode;
        break;
      }
      case kAdd: {
        const int32_t code = AddedCode(s, station, nextAdded++);
        const vevok::SampleCustomer c = sample();
        std::string name = c.Name, town = c.Town;
        backend.Add(code, name, town);
        log.Added(code, name, town);
        ownAdded.push_back(code);
        break;
      }
      case kRemove: {
        // ownAdded is not empty here, because of the substitution above the switch.
        const size_t at = random() % ownAdded.size();
        backend.Remove(ownAdded[at]);
        log.Removed(ownAdded[at]);
        ownAdded.erase(ownAdded.begin() + static_cast<long>(at));
        break;
      }
      // kKinds is never drawn; the case only keeps the switch complete.
      case kKinds:
        break;
    }
    const auto ended = std::chrono::steady_clock::now();
    // Counted under the kind actually run, after a removal has been turned into an add.
    ++figures.Counts[kind];
    figures.Seconds[kind] += std::chrono::duration<double>(ended - began).count();
    began = ended;
    for (float w : backend.TakeWaits()) figures.Waits.push_back(w);
  }
  backend.Close();
  if (!WriteFigures(figuresPath, figures)) Fail("cannot write " + figuresPath.string());
}

}  // namespace office
