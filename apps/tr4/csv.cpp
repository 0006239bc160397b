/*
 * Splits a CSV file held in memory into records, and quotes single fields for writing. The
 * constructor strips a UTF-8 byte order mark and picks the separator before anything is read. Next
 * then walks the bytes using pos_ and line_ as its only state, so records come strictly in order
 * and each call resumes where the last one stopped. CsvField is the writing side and does not
 * depend on the reader.
 */
#include "csv.h"

namespace tr4 {

namespace {

// Callers check pos < s.size() first. CR and LF both match, so CR LF, LF and a lone CR all end a
// line.
bool LineEndAt(std::string_view s, size_t pos) { return s[pos] == '\r' || s[pos] == '\n'; }

}  // namespace

CsvReader::CsvReader(std::string_view bytes) : bytes_(bytes) {
  if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") bytes_.remove_prefix(3);
  // A quote toggles the state, so a doubled quote toggles twice and changes nothing. Example: the
  // first line a;"b,c";d counts 2 semicolons and 0 commas, so ';' wins.
  int commas = 0, semicolons = 0;
  bool quoted = false;
  for (size_t i = 0; i < bytes_.size(); ++i) {
    const char c = bytes_[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    // Only the first record decides, even when quotes carry it over several lines.
    if (c == '\r' || c == '\n') break;
    if (c == ',') ++commas;
    if (c == ';') ++semicolons;
  }
  // A tie, including 0 against 0, gives a comma.
  separator_ = semicolons > commas ? ';' : ',';
}

bool CsvReader::Next(CsvRecord& record, std::string& error) {
  error.clear();
  record.Fields.clear();
  // Empty lines between records are skipped.
  while (pos_ < bytes_.size() && LineEndAt(bytes_, pos_)) {
    // A CR LF pair is one line end, so line_ rises once for it.
    if (bytes_[pos_] == '\r' && pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
  }
  // When only blank lines remain, this returns false with an empty error, which callers read as
  // the end.
  if (pos_ >= bytes_.size()) return false;
  record.Line = line_;
  std::string field;
  while (true) {
    field.clear();
    if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
      // Kept for the error message, because line_ advances over line breaks inside the quotes.
      const int opened = line_;
      ++pos_;
      bool closed = false;
      while (pos_ < bytes_.size()) {
        const char c = bytes_[pos_++];
        if (c == '"') {
          if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
            field += '"';
            ++pos_;
            continue;
          }
          closed = true;
          break;
        }
        // The break stays in the field. An LF, or a CR not followed by LF, counts a line, so CR LF
        // counts once.
        if (c == '\n' || (c == '\r' && (pos_ >= bytes_.size() || bytes_[pos_] != '\n'))) ++line_;
        field += c;
      }
      if (!closed) {
        error = "line " + std::to_string(opened) + ": a quote opened here is never closed";
        // Jumping to the end makes every later call return false with an empty error.
        pos_ = bytes_.size();
        return false;
      }
      // Only a separator, a line end or the end of input may follow; "ab"c is refused.
      if (pos_ < bytes_.size() && bytes_[pos_] != separator_ && !LineEndAt(bytes_, pos_)) {
        error = "line " + std::to_string(line_) + ": text after a closing quote";
        pos_ = bytes_.size();
        return false;
      }
    } else {
      // An unquoted field is taken raw, so a quote inside it is kept as written.
      while (pos_ < bytes_.size() && bytes_[pos_] != separator_ && !LineEndAt(bytes_, pos_))
        field += bytes_[pos_++];
    }
    record.Fields.push_back(field);
    // Input ending without a line end still closes the record. "a," yields the fields "a" and an
    // empty one.
    if (pos_ >= bytes_.size()) break;
    if (bytes_[pos_] == separator_) {
      ++pos_;
      continue;
    }
    // The end of the line ends the record.
    if (bytes_[pos_] == '\r' && pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
    break;
  }
  return true;
}

std::string CsvField(std::string_view text, char separator) {
  // Blanks at either end also force quotes.
  const bool quote = text.find_first_of(std::string{'"', '\r', '\n', separator}) !=
                         std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace tr4
