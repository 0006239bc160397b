// Small numeric helpers of the maintenance screens, and the program search
// list.
#pragma once

#include <cstdint>
#include <string_view>

namespace maint {

// 10^n x round(x / 10^n), half away from zero: RoundToTens(1234.5, 2) is
// 1200, RoundToTens(-25, 1) is -30, RoundToTens(0.125, -2) is 0.13.
long double RoundToTens(long double x, int n);
inline long double MaxReal(long double a, long double b) { return a > b ? a : b; }
inline long double MinReal(long double a, long double b) { return a < b ? a : b; }
inline int32_t MaxInt(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }

// Appends ";" and the folder to ProgramFolder, the list of folders searched
// for program files (settings_files.h).
void AddSearchFolder(std::string_view folder);

}  // namespace maint
