// SQLite's side of the office: one table of customers with the register's
// indexes (unique code, name, town + name), WAL, one transaction per change
// (BEGIN IMMEDIATE: the station waits for the writer's lock at the start, as
// a station of the register waits for a lock), synchronous OFF as the
// register does not sync either. The busy handler sleeps as SQLite's own busy
// timeout does (1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100 ms, then 100 ms,
// up to 30 s), so that each wait can be timed.
#include <sqlite3.h>

#include <chrono>
#include <map>
#include <memory>
#include <utility>

#include "office_sides.h"
#include "sample.h"
#include "text/strings.h"

namespace office {

namespace {

// The most a single wait for the lock may sleep in total, in milliseconds. Once the planned sleeps
// reach it, Busy returns 0, SQLite gives up with SQLITE_BUSY, and Exec or Step ends in Fail.
constexpr int kBusyTimeoutMs = 30000;
// How many rows a page holds. It must match the LIMIT 20 in the list queries, because ListPages
// uses it to pick the first page's last row.
constexpr int kPageRows = 20;

// Seconds on the steady clock. Only differences are used (the length of a wait), so the epoch does
// not matter.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One connection with its prepared statements and its timed lock waits. Busy marks when a wait
// starts, and Exec or Step closes the wait once SQLite returns. Each wait therefore gives one
// entry in waits_, whether it ended with the lock or with a failure.
class Database {
 public:
  explicit Database(const std::filesystem::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) Fail("sqlite: cannot open " + file.string());
    // The handler gets this so the static Busy can reach waitStart_. Copying is deleted, so the
    // pointer stays valid for the connection's life.
    sqlite3_busy_handler(db_, Busy, this);
    // Synchronous is a setting of the connection, so every open sets it again. WAL is kept in the
    // file and is set once in PrepareSqlite.
    Exec("PRAGMA synchronous=OFF");
  }
  ~Database() {
    // Statements are finalised before the close, because sqlite3_close refuses with SQLITE_BUSY
    // while any are left.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void Exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    // The wait is recorded before rc is checked, so a wait that timed out is still counted.
    EndOfWait();
    if (rc != SQLITE_OK) Fail(std::string("sqlite: ") + sql + ": " + sqlite3_errmsg(db_));
  }
  // The statement, prepared once, reset and with its bindings cleared.
  sqlite3_stmt* Statement(const char* sql) {
    // The cache is keyed by the address of the SQL text, not by its contents. Callers pass string
    // literals, so each literal is prepared on its first use and reused afterwards.
    sqlite3_stmt*& s = statements_[sql];
    if (!s && sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
      Fail(std::string("sqlite: ") + sql + ": " + sqlite3_errmsg(db_));
    }
    // Resetting ends a previous run that stopped early. Clearing turns every parameter back to
    // NULL, so nothing bound by an earlier call leaks in.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return s;
  }
  // One step: true for a row, false when done. A statement whose rows are
  // not all read is reset by its user: an unfinished one would keep its
  // read transaction (and a stale snapshot) open.
  bool Step(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    EndOfWait();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(std::string("sqlite: ") + sqlite3_sql(s) + ": " + sqlite3_errmsg(db_));
  }
  int Changes() { return sqlite3_changes(db_); }
  std::vector<float> TakeWaits() { return std::exchange(waits_, {}); }

 private:
  // The count argument says how many times the handler has already been called for this wait,
  // starting at 0. For count 3 it sleeps 10 ms after 8 ms. For count 15 it sleeps 100 ms after 228
  // + 100 × 4 = 628 ms. At count 308 the total before is 29928 ms, so the sleep is cut to 72 ms.
  // At count 309 there is nothing left, and it returns 0.
  static int Busy(void* self, int count) {
    static const int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static const int kTotals[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
    constexpr int kSteps = sizeof kDelays / sizeof kDelays[0];
    auto* d = static_cast<Database*>(self);
    // The start is set only on the first call of a wait. EndOfWait resets it to -1.
    if (d->waitStart_ < 0) d->waitStart_ = Now();
    int delay = count < kSteps ? kDelays[count] : kDelays[kSteps - 1];
    const int prior = count < kSteps ? kTotals[count] : kTotals[kSteps - 1] + delay * (count - (kSteps - 1));
    if (prior + delay > kBusyTimeoutMs) {
      delay = kBusyTimeoutMs - prior;
      if (delay <= 0) return 0;
    }
    sqlite3_sleep(delay);
    return 1;
  }
  void EndOfWait() {
    if (waitStart_ < 0) return;
    waits_.push_back(static_cast<float>(Now() - waitStart_));
    waitStart_ = -1;
  }

  sqlite3* db_ = nullptr;
  std::map<const char*, sqlite3_stmt*> statements_;
  double waitStart_ = -1;
  std::vector<float> waits_;
};

// SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string such as std::string(1,
// c.Active) may die right after the call.
void BindText(sqlite3_stmt* s, int i, const std::string& t) {
  sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

// The byte count is read after the text, so it measures the text form. A NULL column gives an
// empty string.
std::string Column(sqlite3_stmt* s, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

// Texts as the register's fields keep them: upper-cased, cut to the width.
std::string Field(const std::string& t, size_t width) {
  // Cuts to the width in bytes, then upper-cases and trims trailing blanks. A 35-byte name keeps
  // its first 30 bytes.
  return text::TrimRight(text::UpperOem(t.substr(0, width)));
}

// Gives back the cut name and town through the references, so the caller logs exactly what the
// table holds. The balance always starts at 0. The caller opens and commits the transaction.
void Insert(Database& db, int32_t code, const vevok::SampleCustomer& c, std::string& name,
            std::string& town) {
  name = Field(c.Name, 30);
  town = Field(c.Town, 20);
  sqlite3_stmt* s = db.Statement(
      "INSERT INTO vevo(kod, nev, irsz, varos, cim, adoszam, elso, aktiv, egyenleg, megj) "
      "VALUES(?, ?, ?, ?, ?, ?, ?, ?, 0, ?)");
  sqlite3_bind_int(s, 1, code);
  BindText(s, 2, name);
  BindText(s, 3, c.Postcode);
  BindText(s, 4, town);
  BindText(s, 5, c.Address);
  BindText(s, 6, c.TaxNumber);
  BindText(s, 7, c.FirstOrder);
  BindText(s, 8, std::string(1, c.Active));
  BindText(s, 9, c.Note);
  // An INSERT yields no row. A failure, for example a code already in the unique index, ends in
  // Fail.
  db.Step(s);
}

class SqliteStation : public Backend {
 public:
  explicit SqliteStation(std::filesystem::path file) : file_(std::move(file)) {}

  void Open() override { db_ = std::make_unique<Database>(file_); }
  void Close() override { db_.reset(); }

  void ListPages(int order, int32_t code) override {
    // The starting customer is read first because pages in name order go on from its name and
    // rowid, not from its code.
    sqlite3_stmt* s = db_->Statement("SELECT nev, rowid FROM vevo WHERE kod = ?");
    sqlite3_bind_int(s, 1, code);
    if (!db_->Step(s)) Fail("customer " + std::to_string(code) + " was not found for the list");
    std::string name = Column(s, 0);
    int64_t row = sqlite3_column_int64(s, 1);
    sqlite3_reset(s);
    // The key starts at the code itself, so the first page in code order begins with that customer
    // (kod >= ?).
    int64_t key = code;
    // The page from the customer on, the page after it, and back.
    const char* const byCode[3] = {
        "SELECT kod, nev, varos, egyenleg FROM vevo WHERE kod >= ? ORDER BY kod LIMIT 20",
        "SELECT kod, nev, varos, egyenleg FROM vevo WHERE kod > ? ORDER BY kod LIMIT 20",
        "SELECT kod, nev, varos, egyenleg FROM vevo WHERE kod < ? ORDER BY kod DESC LIMIT 20"};
    // Names are compared together with rowid, so equal names get a fixed order and no row is
    // skipped or repeated at a page's edge.
    const char* const byName[3] = {
        "SELECT kod, nev, varos, egyenleg, rowid FROM vevo WHERE (nev, rowid) >= (?, ?) "
        "ORDER BY nev, rowid LIMIT 20",
        "SELECT kod, nev, varos, egyenleg, rowid FROM vevo WHERE (nev, rowid) > (?, ?) "
        "ORDER BY nev, rowid LIMIT 20",
        "SELECT kod, nev, varos, egyenleg, rowid FROM vevo WHERE (nev, rowid) < (?, ?) "
        "ORDER BY nev DESC, rowid DESC LIMIT 20"};
    for (int page = 0; page < 3; ++page) {
      s = db_->Statement(order == 1 ? byCode[page] : byName[page]);
      if (order == 1) {
        sqlite3_bind_int64(s, 1, key);
      } else {
        BindText(s, 1, name);
        sqlite3_bind_int64(s, 2, row);
      }
      int rows = 0;
      // Every row is stepped through until DONE, as a screen would read it. That also leaves no
      // statement unfinished.
      while (db_->Step(s)) {
        // The step forward goes on from the page's last row, the step back
        // from the first row of the page after.
        if ((page == 0 && ++rows <= kPageRows) || (page == 1 && rows++ == 0)) {
          key = sqlite3_column_int64(s, 0);
          if (order == 2) {
            name = Column(s, 1);
            row = sqlite3_column_int64(s, 4);
          }
        }
      }
    }
  }

  bool LookUpCode(int32_t code) override {
    sqlite3_stmt* s = db_->Statement("SELECT kod, nev, varos, egyenleg FROM vevo WHERE kod = ?");
    sqlite3_bind_int(s, 1, code);
    // Step gives false when no customer has the code. The statement is then reset, because its
    // rows are not all read.
    const bool found = db_->Step(s) && sqlite3_column_int(s, 0) == code;
    sqlite3_reset(s);
    return found;
  }

  void LookUpName(const std::string& prefix) override {
    sqlite3_stmt* s = db_->Statement(
        "SELECT kod, nev, varos, egyenleg FROM vevo WHERE nev >= ? ORDER BY nev LIMIT 1");
    BindText(s, 1, prefix);
    // Only the first row at or after the prefix is read. Its values are not used.
    db_->Step(s);
    sqlite3_reset(s);
  }

  int Search(const std::string& pattern, bool towns) override {
    sqlite3_stmt* s = db_->Statement(towns ? "SELECT kod FROM vevo WHERE varos LIKE ? LIMIT 10"
                                           : "SELECT kod FROM vevo WHERE nev LIKE ? LIMIT 10");
    // With % on both sides the pattern may occur anywhere in the text. LIMIT 10 keeps the count at
    // 10 or fewer, as the register's Search does.
    BindText(s, 1, "%" + pattern + "%");
    int hits = 0;
    while (db_->Step(s)) ++hits;
    return hits;
  }

  void Post(int32_t code, int64_t cents) override {
    // The immediate transaction takes the writer's lock before the balance is read. Another
    // station cannot then write between the read and the update, so no posting is lost. Any wait
    // for the lock is timed by Busy.
    db_->Exec("BEGIN IMMEDIATE");
    sqlite3_stmt* s = db_->Statement("SELECT egyenleg FROM vevo WHERE kod = ?");
    sqlite3_bind_int(s, 1, code);
    if (!db_->Step(s)) Fail("customer " + std::to_string(code) + " is not there for a posting");
    const int64_t balance = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    s = db_->Statement("UPDATE vevo SET egyenleg = ? WHERE kod = ?");
    sqlite3_bind_int64(s, 1, balance + cents);
    sqlite3_bind_int(s, 2, code);
    db_->Step(s);
    db_->Exec("COMMIT");
  }

  void Correct(int32_t code, int32_t newCode, std::string& name, std::string& town) override {
    name = Field(name, 30);
    town = Field(town, 20);
    db_->Exec("BEGIN IMMEDIATE");
    sqlite3_stmt* s = db_->Statement("UPDATE vevo SET kod = ?, nev = ?, varos = ? WHERE kod = ?");
    sqlite3_bind_int(s, 1, newCode);
    BindText(s, 2, name);
    BindText(s, 3, town);
    sqlite3_bind_int(s, 4, code);
    db_->Step(s);
    // Changes counts the rows changed by the last statement, so 0 means the code was not there. If
    // newCode already belongs to another customer, the unique index makes Step fail instead.
    if (db_->Changes() != 1) Fail("the correction of customer " + std::to_string(code) + " changed nothing");
    db_->Exec("COMMIT");
  }

  void Add(int32_t code, std::string& name, std::string& town) override {
    // maker_ (seed 77) fills the other fields. The caller's name and town replace the sample ones,
    // and Insert hands them back cut.
    vevok::SampleCustomer c = maker_.Next(code);
    c.Name = name;
    c.Town = town;
    db_->Exec("BEGIN IMMEDIATE");
    Insert(*db_, code, c, name, town);
    db_->Exec("COMMIT");
  }

  void Remove(int32_t code) override {
    db_->Exec("BEGIN IMMEDIATE");
    sqlite3_stmt* s = db_->Statement("DELETE FROM vevo WHERE kod = ?");
    sqlite3_bind_int(s, 1, code);
    db_->Step(s);
    if (db_->Changes() != 1) Fail("the removal of customer " + std::to_string(code) + " removed nothing");
    db_->Exec("COMMIT");
  }

  // Hands over the waits since the last call and empties the list. The database must be open.
  std::vector<float> TakeWaits() override { return db_->TakeWaits(); }

 private:
  std::filesystem::path file_;
  std::unique_ptr<Database> db_;
  vevok::SampleMaker maker_{77};
};

}  // namespace

std::unique_ptr<Backend> MakeSqliteStation(const std::filesystem::path& file) {
  return std::make_unique<SqliteStation>(file);
}

void PrepareSqlite(const RunSettings& s, const std::filesystem::path& file,
                   const std::filesystem::path& startLog) {
  Database db(file);
  // WAL is set before the table exists and stays in the file for every later connection.
  db.Exec("PRAGMA journal_mode=WAL");
  // The file must be new: CREATE TABLE fails if vevo already exists.
  db.Exec(
      "CREATE TABLE vevo(kod INTEGER NOT NULL, nev TEXT, irsz TEXT, varos TEXT, cim TEXT, "
      "adoszam TEXT, elso TEXT, aktiv TEXT, egyenleg INTEGER, megj TEXT);"
      "CREATE UNIQUE INDEX vevo_kod ON vevo(kod);"
      "CREATE INDEX vevo_nev ON vevo(nev);"
      "CREATE INDEX vevo_var ON vevo(varos, nev);");
  ChangeLog log(startLog);
  vevok::SampleMaker maker;
  // All starting customers go in one transaction, so they cost one commit instead of one per row.
  db.Exec("BEGIN");
  for (int32_t code = 1; code <= s.Records; ++code) {
    std::string name, town;
    Insert(db, code, maker.Next(code), name, town);
    log.Added(code, name, town);
  }
  db.Exec("COMMIT");
}

bool CheckSqliteFile(const std::filesystem::path& file, const Customers& expected,
                     std::vector<std::string>& faults) {
  Database db(file);
  // The integrity check gives a single row "ok" when it finds nothing. Otherwise each row
  // describes one problem and becomes a fault.
  sqlite3_stmt* s = db.Statement("PRAGMA integrity_check");
  while (db.Step(s)) {
    if (Column(s, 0) != "ok") faults.push_back("sqlite: " + Column(s, 0));
  }
  Customers found;
  s = db.Statement("SELECT kod, nev, varos, egyenleg FROM vevo");
  while (db.Step(s)) {
    found[sqlite3_column_int(s, 0)] = Customer{Column(s, 1), Column(s, 2), sqlite3_column_int64(s, 3)};
  }
  // Returns true only if faults is empty, including any faults the caller had already put in it.
  for (std::string& d : Compare(expected, found)) faults.push_back(std::move(d));
  return faults.empty();
}

}  // namespace office
