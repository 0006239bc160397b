// The customer register's files and the checks over them, shared by the
// screens and the sample writer.
//
// The register lives in the current (data) folder: VEVO.DAT, its index of
// codes VEVO.IDX, its search file VEVO.LDX, and the indexes VEVONEV.idx (name)
// and VEVOVAR.idx (city and name). Its parameter section is the section VEVO
// of VEVO.tr4 in the program's folder.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "maint/fields.h"

namespace vevok {

// The parameter name and the open string of the register.
inline constexpr std::string_view kParamName = "VEVO/VEVO";
inline constexpr std::string_view kDataName = "VEVO";
// The indexes of keys 2 and 3, as the open string names them.
inline constexpr std::string_view kOtherIndexes = "VEVONEV VEVOVAR";
// Every key's index, key 1's first, as the index rebuild takes them.
inline constexpr std::string_view kIndexNames = "VEVO VEVONEV VEVOVAR";

// The files a backup copies, in the data folder.
std::span<const char* const> RegisterFiles();

// Opens the register in the current folder (missing files are made empty)
// and makes it current. False when the parameter section does not open.
bool OpenRegister(maint::MaintContext& context);

// The field called name; null when the section has none.
const maint::FieldDef* FieldNamed(const maint::MaintContext& context, std::string_view name);

// Whether an 11-digit tax number (as the ADOSZAM field keeps it, no
// separators) is a complete one: its eighth digit the check digit of the
// first seven (TaxCheckDigit), its ninth 1..5, its last two 02..44 or 51.
// An all-zero number is no tax number at all and counts as valid (the field
// may stay empty).
bool TaxNumberValid(std::string_view digits);

// The register's hook of the record forms: a new record starts with the next
// free customer code (one above the highest in key 1's index), and a record
// whose tax number is not complete is not stored ("Hibás adószám!", the
// cursor back on the field).
void RegisterEvent(uint8_t mode, int16_t event, maint::FieldDef*& current, const ui::KeySet& keys,
                   uint8_t& key, bool& redraw, std::span<const uint8_t> before,
                   std::span<uint8_t> work);

// How a restore from a backup folder ended.
enum class RestoreOutcome {
  kDone,        // every file copied
  kNotABackup,  // File is missing from the folder: nothing changed
  kInUse,       // another station has the register open: nothing changed
  kFailed,      // File could not be read or written (the copy stopped there)
};
struct RestoreResult {
  RestoreOutcome Outcome = RestoreOutcome::kDone;
  std::string File;  // the file the outcome names
};

// Copies the register's files from the backup folder (a DOS path) over those
// of the current (data) folder. The folder must hold the data file and the
// three indexes; a search file it lacks is emptied here (the register
// builds it again when it opens). Every file of the register is first
// opened allowing no other open at all, the emulated share mode other
// stations' opens conflict with: when one of them is open elsewhere, the
// answer is kInUse and nothing is written. The register must not be open in
// this program either.
RestoreResult RestoreRegister(std::string_view folder);

// The engine's full check of every index of the open register against the
// data file, and of its entry count against the live records: the faults
// found, one line each ("index 2: ..."); empty when all is well.
std::vector<std::string> CheckRegister(maint::MaintContext& context);

}  // namespace vevok
