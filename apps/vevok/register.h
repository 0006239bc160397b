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

// The engine's full check of every index of the open register against the
// data file, and of its entry count against the live records: the faults
// found, one line each ("index 2: ..."); empty when all is well.
std::vector<std::string> CheckRegister(maint::MaintContext& context);

}  // namespace vevok
