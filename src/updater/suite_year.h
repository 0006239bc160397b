// The suite year of this build, the suite's default program id, and the
// year arithmetic of the yearly data folders (names that carry a two-digit
// year, "konyv26").
#pragma once

#include <string>
#include <string_view>

namespace updater {

// The two-digit year of this build.
inline constexpr std::string_view SuiteYear = "26";

// The suite's program id: the server folder of the update run when its own
// file name gives no client id. Set at start-up (StartSuiteYear).
const std::string& DefaultProgramId();
void StartSuiteYear();

// The path with its two-digit year raised by one, zero-filled ("konyv26\adat"
// gives "konyv27\adat", "ev09" gives "ev10"). The year is the two characters
// before the path's first "\", or its last two without one. "??" when they
// are not a number.
void NextYearFolder(std::string& result, std::string_view path);

// SuiteYear + 1 as two digits ("27").
void NextSuiteYear(std::string& result);

// The year before a year as four digits ("2026" gives "2025"); empty when
// the text is not a number.
void PreviousYear(std::string& result, std::string_view yearText);

}  // namespace updater
