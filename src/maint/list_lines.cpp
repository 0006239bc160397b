// What the record list shows and lets through: its lines, its filter, the
// status line on its frame and the mark of the current row.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/screen.h"
#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/locking.h"
#include "engine/status.h"
#include "maint/edit_text.h"
#include "maint/maint_screen.h"
#include "maint/record_scan.h"
#include "maint/record_search.h"
#include "platform/screen.h"
#include "text/literal.h"
#include "text/picture.h"
#include "text/strings.h"

namespace maint {

using namespace text::literals;

namespace {

// The mark byte follows a nonblank XSZIN column value and survives the horizontal shift.
constexpr char kRowMark = 1;

// A text value of the record and of the filter, as the filter compares
// them: upper-cased, trailing blanks and zero bytes removed.
std::string Comparable(std::string_view s) {
  std::string u = text::UpperOem(s);
  while (!u.empty() && (u.back() == ' ' || u.back() == '\0')) u.pop_back();
  return u;
}

// Both '0' and zero bytes count, and an empty string also passes.
bool AllZeros(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char ch) { return ch == '0' || ch == '\0'; });
}

bool TextMatches(const FieldDef& f, std::string_view filterText, std::string_view recordText) {
  const std::string want = Comparable(filterText);
  const std::string have = Comparable(recordText);
  // For a D field, a filter made only of zeros, an empty one included, matches only record values
  // that are empty or all zeros.
  if (f.Kind == 'D' && AllZeros(filterText)) return have.empty() || AllZeros(have);
  // A filter with "?" is a positional pattern: each other character must equal the record's
  // character in the same place, and longer record text is allowed. "A?C" matches "ABCD" but not
  // "AB".
  if (want.find('?') != std::string::npos) {
    for (size_t i = 0; i < want.size(); ++i) {
      if (want[i] == '?') continue;
      if (i >= have.size() || have[i] != want[i]) return false;
    }
    return true;
  }
  // Without "?", the filter may match anywhere in the record text, so an empty filter matches
  // every record.
  return have.find(want) != std::string::npos;
}

bool FieldMatches(const FieldDef& f, std::span<const uint8_t> filter,
                  std::span<const uint8_t> work) {
  // For a numeric field, a filter value of 0 matches any record; any other value must be equal.
  if (f.Storage == 'C') return TextMatches(f, FieldEditText(f, filter), FieldEditText(f, work));
  const long double want = FieldNumericValue(f, filter);
  return want == 0 || FieldNumericValue(f, work) == want;
}

// Only as many key characters as the bound has are compared. Key "ABCDE" against bound "ABC" gives
// 0, inside the range, while key "AB" compares as lower.
int ComparePrefix(const std::string& key, const std::string& bound) {
  return std::string_view(key).substr(0, bound.size()).compare(bound);
}

// The value of a list column.
std::string ColumnText(const ListColumn& column, std::span<const uint8_t> work) {
  const FieldDef& f = *column.Field;
  if (f.Kind == 'S') return text::FormatNumber(column.Picture, FieldNumericValue(f, work));
  const std::string edit = FieldEditText(f, work);
  if (f.Kind == 'B') {
    return DisplayText(edit, f.Kind, f.Width, f.Decimals, f.SignFlag != 0, column.Picture);
  }
  // Without fixed columns, a C field whose picture length differs from its Width is shown through
  // Width "#" characters, so the column keeps the field's width; a negative Width gives an empty
  // picture.
  if (!FixedColumns && f.Kind == 'C' && static_cast<int>(column.Picture.size()) != f.Width) {
    return text::FormatText(std::string(static_cast<size_t>(std::max<int>(f.Width, 0)), '#'),
                            edit);
  }
  return text::FormatText(column.Picture, edit);
}

}  // namespace

namespace {

// Under a free-text selection (order 999) the selected field's edit text
// must contain the typed text, both folded as a pattern search folds them.
bool PassesFreeText(MaintContext& c, std::span<const uint8_t> work) {
  // Any other search order lets every record through here.
  if (c.SearchOrder != kFreeTextOrder) return true;
  const FieldDef* f = FieldByNumber(c, c.FreeTextField);
  const std::string wanted = FoldText(text::TrimRight(c.FreeText));
  // A missing field or a blank free text selects every record.
  if (f == nullptr || wanted.empty()) return true;
  return FoldText(FieldEditText(*f, work)).find(wanted) != std::string::npos;
}

bool FreeTextSelects(const MaintContext& c) {
  return c.SearchOrder == kFreeTextOrder && c.FreeTextField > 0 &&
         !text::TrimRight(c.FreeText).empty();
}

}  // namespace

bool RecordPasses(std::span<const uint8_t> work, int32_t recordNo) {
  // Record number 0 never passes.
  if (recordNo == 0 || !CurrentContext) return false;
  MaintContext& c = *CurrentContext;
  if (!PassesFreeText(c, work)) return false;
  // While a filter is active the range is not checked. Every filtered field that has a storage
  // length must match.
  if (c.FilterActive) {
    for (const FieldDef& f : c.Fields) {
      if (f.IsLabel() || !f.FilterOn || f.StoreLen <= 0) continue;
      if (!FieldMatches(f, c.FilterRecord, work)) return false;
    }
    return true;
  }
  // The range tests the key of the current search order by prefix against the normalised bounds.
  // An empty from bound lets every key through, and an empty to bound sets no upper limit.
  if (c.RangeFrom.empty() && c.RangeTo.empty()) return true;
  const std::string key = KeyValue(c, c.SearchOrder, work);
  const std::string from = engine::NormaliseKey(c.RangeFrom);
  const std::string to = engine::NormaliseKey(c.RangeTo);
  return ComparePrefix(key, from) >= 0 && (to.empty() || ComparePrefix(key, to) <= 0);
}

bool FilterUsesUnstoredField() {
  if (!CurrentContext) return false;
  const MaintContext& c = *CurrentContext;
  // The field of a free-text selection is one the data file does not store.
  if (FreeTextSelects(c)) return true;
  if (!c.FilterActive) return false;
  for (const FieldDef& f : c.Fields) {
    // Only filtered fields at FilePos 0 with a storage length are looked at, and only a nonblank
    // filter text counts.
    if (f.IsLabel() || !f.FilterOn || f.FilePos != 0 || f.StoreLen <= 0) continue;
    if (!text::TrimByKind(FieldEditText(f, c.FilterRecord), f.Kind).empty()) return true;
  }
  return false;
}

void FormatListLine(std::string& line, int lineNumber, int& firstColumn, const uint8_t* item,
                    int32_t itemNo) {
  line.clear();
  // Item number -1 gives 255 blanks and leaves firstColumn unchanged.
  if (itemNo == -1) {
    line.assign(255, ' ');
    return;
  }
  if (!CurrentContext) return;
  const MaintContext& c = *CurrentContext;
  if (lineNumber >= 1 && lineNumber <= 9 && !c.ListHeaders[static_cast<size_t>(lineNumber - 1)].empty()) {
    line = c.ListHeaders[static_cast<size_t>(lineNumber - 1)];
  } else if (item) {
    const std::span<const uint8_t> work(item, static_cast<size_t>(std::max<int>(c.WorkLen, 0)));
    for (const ListColumn& column : c.ColumnTable) {
      if (!column.Field) continue;
      // With fixed columns each column is padded out to its StartColumn, and a column whose
      // StartColumn lies within the text already built simply follows it. Without fixed columns,
      // one blank separates the columns.
      if (FixedColumns) {
        const size_t at = static_cast<size_t>(std::max(column.StartColumn - 1, 0));
        if (line.size() < at) line.resize(at, ' ');
      } else if (!line.empty()) {
        line += ' ';
      }
      const std::string value = ColumnText(column, work);
      line += value;
      // The mark is added unless HideRowMark is set; the column name is compared after
      // FoldFieldName.
      if (!HideRowMark && FoldFieldName(column.Field->Name) == "XSZIN" && !value.empty() &&
          value.back() != ' ') {
        line += kRowMark;
      }
    }
    // A strip form lines up with the list: the form's first label shows
    // where the line leaves room.
    if (c.Labels > 0 && c.FormWindow[1] == 0) {
      const FieldDef* label = nullptr;
      for (const FieldDef& f : c.Fields) {
        if (f.IsLabel()) {
          label = &f;
          break;
        }
      }
      if (label) {
        const std::string& under = label->LabelText;
        // Blank places of the line take the label's characters, and a label longer than the line
        // extends it.
        for (size_t i = 0; i < under.size(); ++i) {
          if (i >= line.size()) {
            line += under[i];
          } else if (line[i] == ' ' && under[i] != ' ') {
            line[i] = under[i];
          }
        }
      }
    }
  }
  // The horizontal shift; a shifted line keeps its row attribute.
  if (firstColumn < 1) firstColumn = 1;
  // firstColumn is clamped to between 1 and the line length and written back: a 50-character line
  // with firstColumn 80 is shown from column 50.
  if (firstColumn > static_cast<int>(line.size()) && !line.empty()) {
    firstColumn = static_cast<int>(line.size());
  }
  const std::string whole = line;
  line = firstColumn <= static_cast<int>(whole.size())
             ? whole.substr(static_cast<size_t>(firstColumn - 1))
             : std::string();
  // A mark at the very start of the shifted line is dropped.
  if (!line.empty() && line[0] == kRowMark) line.erase(0, 1);
  const size_t mark = whole.find(kRowMark);
  // When the shift cut the mark off, the mark and the character before it are appended. With the
  // mark at index 5 and firstColumn 10, whole.substr(4, 2) is added.
  if (mark != std::string::npos && mark >= 1 && line.find(kRowMark) == std::string::npos) {
    line += whole.substr(mark - 1, 2);
  }
}

std::string StatusFileName(std::string_view dataFileName) {
  // At most 67 characters are used, cut at a zero byte, then trimmed and upper-cased.
  std::string name(dataFileName.substr(0, 67));
  if (const size_t zero = name.find('\0'); zero != std::string::npos) name.resize(zero);
  name = text::UpperOem(text::Trim(name));
  // A name containing JOG.DAT, JEL.DAT or JEL1.DAT gives an empty name, which ShowStatusLine
  // leaves off the frame.
  for (std::string_view hidden : {"JOG.DAT", "JEL.DAT", "JEL1.DAT"}) {
    if (name.find(hidden) != std::string::npos) return "";
  }
  // A name longer than 13 loses ".DAT", and if it is still too long it keeps its last 13
  // characters behind "<<". "C:\DATA\CUSTOMERS.DAT" becomes "C:\DATA\CUSTOMERS" and then
  // "<<ATA\CUSTOMERS".
  if (name.size() > 13 && name.ends_with(".DAT")) name.resize(name.size() - 4);
  if (name.size() > 13) name = "<<" + name.substr(name.size() - 13);
  return name;
}

void ShowStatusLine() {
  if (!StatusShown || !CurrentContext || !CurrentContext->ShowStatus || !CurrentContext->DataOpen)
    return;
  MaintContext& c = *CurrentContext;
  const console::Rect r = console::WindowRect();
  // The status goes on the frame row just above the window; a window at row 1 has no frame row to
  // use.
  const int frameRow = r.Top - 1;
  if (frameRow < 1) return;
  const uint8_t attr = platform::GetTextAttr();
  const int32_t used = engine::UsedRecords(c.Data);
  // The used-record count takes five places, followed by "!" while a filter is active, and is
  // written four columns in from the frame's left corner.
  const std::string count = text::FormatNumber("#####", used) + (c.FilterActive ? "! " : "  ");
  console::PutText(count, frameRow, r.Left - 1 + 4, attr);
  const std::string name = StatusFileName(c.Data.Name);
  if (name.empty()) return;
  const int end = r.Right + 1 - 3;  // three columns before the corner
  // The name is right-aligned to end three columns before the right corner, starting no further
  // left than column 1.
  const int start = std::max(1, end - static_cast<int>(name.size()) + 1);
  console::PutText(name, frameRow, start, attr);
}

void MarkListRow() {
  if (!CurrentContext) return;
  const MaintContext& c = *CurrentContext;
  // Nothing is marked without a list window or a current row.
  if (c.ListWindow[0] == 0 || c.ListRow <= 0) return;
  const int top = c.ListWindow[1] + 1;     // first row inside the frame
  const int bottom = c.ListWindow[3] - 1;  // last row inside
  // The row counts past the header lines and is clamped to the last inside row. Frame top 3, two
  // header lines and ListRow 4 give row 4 + 2 + 4 - 1 = 9.
  const int row = std::min(top + c.ListHeaderCount + c.ListRow - 1, bottom);
  const int left = c.ListWindow[0] + 1;
  const int width = c.ListWindow[2] - 1 - left + 1;
  if (width <= 0 || row < top) return;
  // The whole inside width of the row is marked, in the current attribute with its colours
  // swapped.
  console::SetCellAttributes(width, row, left, console::SwapColours(platform::GetTextAttr()));
}

void ListConverter(void* fileRecord, void* work) {
  if (!CurrentContext) return;
  MaintContext& c = *CurrentContext;
  // Locking is off and suspended during the conversion, then resumed with the flag put back, and
  // OpOk is set true whatever the conversion did.
  const bool locking = engine::LockingEnabled;
  engine::LockingEnabled = false;
  engine::SuspendLocking();
  // The file record is read as RecLen bytes and the work area as WorkLen bytes; a negative length
  // gives an empty span.
  const std::span<const uint8_t> file(static_cast<const uint8_t*>(fileRecord),
                                      static_cast<size_t>(std::max<int32_t>(c.RecLen, 0)));
  const std::span<uint8_t> out(static_cast<uint8_t*>(work),
                               static_cast<size_t>(std::max<int>(c.WorkLen, 0)));
  LoadFromFileRecord(c.Fields, file, out);
  // OnRecord can adjust the converted work record before the list uses it.
  if (c.OnRecord) c.OnRecord(out);
  engine::ResumeLocking();
  engine::OpOk = true;
  engine::LockingEnabled = locking;
}

}  // namespace maint
