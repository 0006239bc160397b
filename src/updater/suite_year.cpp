/*
 * Holds the default program id, which stays empty until StartSuiteYear fills it, and the two-digit
 * year arithmetic used on yearly folder names and years.
 */
#include "updater/suite_year.h"

#include "text/picture.h"
#include "text/strings.h"

namespace updater {

namespace {
std::string defaultProgramId;
}

const std::string& DefaultProgramId() { return defaultProgramId; }

void StartSuiteYear() { defaultProgramId = "domva" + std::string(SuiteYear); }

void NextYearFolder(std::string& result, std::string_view path) {
  result = "??";
  const size_t slash = path.find('\\');
  const size_t end = slash == std::string_view::npos ? path.size() : slash;
  if (end < 2) return;
  const size_t at = end - 2;
  int32_t year = 0;
  if (!text::IntValue(path.substr(at, 2), year)) return;
  // Worked case "ev09": end 4, at 2, year 9, result "ev" + "10".
  result = std::string(path.substr(0, at)) + text::FormatNumber("@@", year + 1) +
           std::string(path.substr(end));
}

void NextSuiteYear(std::string& result) {
  result = text::FormatNumber("@@", text::IntOrZero(SuiteYear) + 1);
}

void PreviousYear(std::string& result, std::string_view yearText) {
  int32_t year = 0;
  if (!text::IntValue(yearText, year)) {
    result.clear();
    return;
  }
  result = text::FormatNumber("@@@@", static_cast<long double>(year) - 1);
}

}  // namespace updater
