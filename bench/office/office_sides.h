// The two offices the load program compares: the register of the suite and
// SQLite. Each side lays out its files with the starting customers (and writes
// the starting log), makes the station of one process, and checks its files at
// the end against the customers the logs give.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "office.h"

namespace office {

// The register in folder: vevok's customer file (VEVO.tr4 beside the program).
void PrepareRegister(const RunSettings& s, const std::filesystem::path& folder,
                     const std::filesystem::path& startLog);
std::unique_ptr<Backend> MakeRegisterStation(const std::filesystem::path& folder);
// The customers in the data file against expected, then every index and the
// search file against the data file, entry by entry (tr4 check, which prints
// its finding). False with the faults added.
bool CheckRegisterFiles(const std::filesystem::path& folder, const Customers& expected,
                        std::vector<std::string>& faults);

// SQLite's database file.
void PrepareSqlite(const RunSettings& s, const std::filesystem::path& file,
                   const std::filesystem::path& startLog);
std::unique_ptr<Backend> MakeSqliteStation(const std::filesystem::path& file);
// The customers in the table against expected, and SQLite's integrity check.
bool CheckSqliteFile(const std::filesystem::path& file, const Customers& expected,
                     std::vector<std::string>& faults);

}  // namespace office
