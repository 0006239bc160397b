// The lines of a parameter section: field lines with their options, repeat
// groups, the list lines (B), the key lines (F), the layout line (L) and the
// labels after it.
#include "maint/param_parse.h"

#include <algorithm>
#include <cstring>

#include "text/picture.h"
#include "text/strings.h"

namespace maint {

namespace {

// FieldLine takes the first of these letters anywhere in the line as the field's kind, so leading
// digits and blanks are passed over.
constexpr std::string_view kKindLetters = "BCDNS";
constexpr std::string_view kStorageLetters = "CEIR";
// Option letters are searched from the cursor, and each option's arguments move the cursor past
// them, so the letters inside a picture or a skipped run are not taken as options.
constexpr std::string_view kOptionLetters = "$*+:CDEFGKLNPTXYZ";
// S takes the rest of the line, so it must come last; E and # are found and skipped.
constexpr std::string_view kLayoutCommands = "#EFHMSW";

// Saturates instead of wrapping: 40000 becomes 32767 and -40000 becomes -32768.
int16_t Clamp16(long long v) { return static_cast<int16_t>(std::clamp<long long>(v, -32768, 32767)); }

char UpAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes a field takes in the work area: a "NC12" field stores 12 bytes, and an "NE" field stores
// 10 bytes whatever its width.
int StoreLenOf(const FieldDef& f) {
  switch (f.Storage) {
    case 'E':
      return 10;
    case 'I':
      return 2;
    case 'R':
      return 8;
    default:
      return f.Width;
  }
}

// The text from the cursor up to the next ")" (the cursor moves past it).
std::string UpToParen(LineCursor& c) {
  // Without a ")" the rest of the line is taken and the cursor ends at the line's end.
  const size_t close = c.Text.find(')', c.Pos);
  const size_t end = close == std::string_view::npos ? c.Text.size() : close;
  std::string out(c.Text.substr(c.Pos, end - c.Pos));
  c.Pos = close == std::string_view::npos ? end : close + 1;
  return out;
}

}  // namespace

// The skip passes over any other characters, so "X12" and "X 12" both give 12, with the cursor on
// the character after the digits.
int ReadParamNumber(LineCursor& c, const MaintContext& context) {
  while (c.Pos < c.Text.size() && c.At() != '-' && c.At() != '_' && !IsDigit(c.At())) ++c.Pos;
  if (c.Pos >= c.Text.size()) return 0;
  // The name runs to "," or ")" or the end of the line, blanks included; the cursor stays on that
  // delimiter.
  if (c.At() == '_') {
    const size_t start = ++c.Pos;
    while (c.Pos < c.Text.size() && c.At() != ',' && c.At() != ')') ++c.Pos;
    return FieldByName(context, c.Text.substr(start, c.Pos - start));
  }
  const bool negative = c.At() == '-';
  if (negative) ++c.Pos;
  long long v = 0;
  while (IsDigit(c.At())) {
    // Once the value reaches 1000000, the remaining digits are consumed but not added, and Clamp16
    // then gives 32767 or -32768.
    if (v < 1000000) v = v * 10 + (c.At() - '0');
    ++c.Pos;
  }
  return Clamp16(negative ? -v : v);
}

// A picture's length wins. A C field with decimals shows that many columns, and an S field with
// decimals gets one extra column: S width 8 with ":2" shows 9.
int DisplayWidth(const FieldDef& f) {
  if (!f.Picture.empty()) return static_cast<int>(f.Picture.size());
  if (f.Kind == 'C' && f.Decimals > 0) return f.Decimals;
  if (f.Kind == 'S' && f.Decimals > 0) return f.Width + 1;
  return f.Width;
}

void SectionReader::Line(std::string_view line) {
  if (line.empty()) return;
  // Once the L line is read, every non-empty line is a label line, whatever its first character.
  if (AfterLayout) {
    LabelLine(line);
    return;
  }
  // Only the first character is upper-cased here; ListLine accepts both cases of its second
  // letter, and KeyLine looks only for a digit.
  const char first = UpAscii(line[0]);
  if (first == ' ' || (first >= '1' && first <= '9')) {
    FieldLine(line);
  } else if (first == 'B') {
    ListLine(line);
  } else if (first == 'F') {
    KeyLine(line);
  } else if (first == 'I') {
    RepeatLine(line);
  } else if (first == 'L') {
    LayoutLine(line);
  }
  // Any other line is a comment.
}

// The record buffer is RecLen zero bytes; a negative record length from F1 gives an empty buffer.
void SectionReader::Finish() {
  Context.Record.assign(static_cast<size_t>(std::max<int32_t>(Context.RecLen, 0)), 0);
}

// --- Fields -----------------------------------------------------------------------

bool SectionReader::Append(FieldDef f, bool tabGiven) {
  // Labels take no work space. WorkPos is 1-based: a first field of 10 bytes gets WorkPos 1 and
  // leaves WorkEnd at 10, so the next field starts at 11.
  f.StoreLen = f.IsLabel() ? 0 : static_cast<int16_t>(StoreLenOf(f));
  // A full list drops the field and returns false, so the caller adds no repair label for it.
  if (static_cast<int>(Context.Fields.size()) >= kMaxFieldDefs ||
      WorkEnd + f.StoreLen > kMaxWorkLen) {
    return false;
  }
  f.WorkPos = static_cast<int16_t>(WorkEnd + 1);
  WorkEnd += f.StoreLen;
  // Without a G option the field inherits the previous field's tab target, or 0 when it is the
  // first.
  if (!tabGiven) f.TabTarget = Context.Fields.empty() ? 0 : Context.Fields.back().TabTarget;
  if (f.IsLabel()) {
    // A label "Name:" at column 1 covers columns 1..5, and its LabelEnd is 6.
    f.LabelEnd = Clamp16(f.Column + static_cast<long long>(f.LabelText.size()));
    f.SetRegion(f.Column, f.Row, f.Column + static_cast<int>(f.LabelText.size()) - 1, f.Row);
  } else {
    f.LabelEnd = f.Column;
    f.SetRegion(f.Column, f.Row, f.Column + DisplayWidth(f) - 1, f.Row);
  }
  Context.Fields.push_back(std::move(f));
  return true;
}

void SectionReader::RepairPlace(FieldDef& f) {
  // FieldLines is read before the caller increments it, so repaired fields go on rows 1, 2, 3 in
  // order; column 22 follows the 21-character label that RepairLabel puts at column 1.
  f.Row = Clamp16(1 + FieldLines);
  f.Column = 22;
  f.InputMode = f.FilePos == 0 ? 1 : 0;
}

void SectionReader::RepairLabel(const FieldDef& f) {
  FieldDef label;
  // The name is padded to 20 characters plus ":", so the label fills columns 1..21, just before
  // the field at column 22.
  label.LabelText = text::PadRight(f.Name, 20, ' ') + ":";
  label.Column = 1;
  label.Row = f.Row;
  label.InputMode = 1;
  // The result is ignored: on a full list the label is dropped.
  Append(std::move(label), false);
}

void SectionReader::FieldLine(std::string_view line) {
  // First occurrence wins: in " 1 NC10" the kind is N and the storage is C.
  size_t p = line.find_first_of(kKindLetters);
  // A line without a kind letter describes no field.
  if (p == std::string_view::npos) return;
  FieldDef f;
  f.Kind = line[p++];
  if (p < line.size() && kStorageLetters.find(line[p]) != std::string_view::npos)
    f.Storage = line[p++];
  LineCursor c{line, p};
  int width = ReadParamNumber(c, Context);
  // B fields are always one wide, whatever number the line gives.
  if (f.Kind == 'B') width = 1;
  f.Width = static_cast<int16_t>(std::clamp(width, 0, 255));

  bool tabGiven = false;
  while (true) {
    const size_t o = line.find_first_of(kOptionLetters, c.Pos);
    if (o == std::string_view::npos) break;
    c.Pos = o + 1;
    const char option = line[o];
    // The name is the next blank-delimited word, cut at "&". The help text is everything after the
    // first "&" from the cursor: "*SUM&Total" gives the name SUM and the help text "Total".
    if (option == '*') {
      // The name ends the line: the next word, cut before a "&"; the rest
      // of the line after a "&" is the help text.
      while (c.At() == ' ') ++c.Pos;
      size_t end = c.Pos;
      while (end < line.size() && line[end] != ' ') ++end;
      std::string_view word = line.substr(c.Pos, end - c.Pos);
      word = word.substr(0, word.find('&'));
      f.Name = std::string(word);
      const size_t amp = line.find('&', c.Pos);
      if (amp != std::string_view::npos) f.HelpText = std::string(line.substr(amp + 1));
      break;
    }
    switch (option) {
      case '$':
        // The picture may be written as "$(...)"; it is kept to at most 80 characters.
        if (c.At() == '(') ++c.Pos;
        f.Picture = UpToParen(c).substr(0, 80);
        break;
      case '+':
        f.SignFlag = 1;
        break;
      case ':':
        f.Decimals = Clamp16(ReadParamNumber(c, Context));
        break;
      case 'C':
        // C steps over the next Width characters, so letters in them are not read as options.
        c.Pos = std::min(line.size(), c.Pos + static_cast<size_t>(f.Width));
        break;
      case 'E':
      case 'F':
        // E and F take a mode and an optional argument in parentheses right after it: "E3(7)"
        // gives mode 3 and argument 7.
        f.InputMode = Clamp16(ReadParamNumber(c, Context));
        if (c.At() == '(') {
          ++c.Pos;
          f.InputArg = Clamp16(ReadParamNumber(c, Context));
        }
        break;
      case 'G':
        f.TabTarget = Clamp16(ReadParamNumber(c, Context));
        tabGiven = true;
        break;
      case 'K':
        f.Mandatory = 1;
        break;
      case 'L':
        f.InSearchFile = 1;
        break;
      case 'N':
        f.Upper = 1;
        break;
      case 'P':
        f.FilePos = Clamp16(ReadParamNumber(c, Context));
        break;
      case 'T':
        // T's number is read only so that its digits are consumed.
        ReadParamNumber(c, Context);
        break;
      case 'X':
        f.Row = Clamp16(ReadParamNumber(c, Context));
        break;
      case 'Y':
        f.Column = Clamp16(ReadParamNumber(c, Context));
        break;
      default:  // D, Z
        break;
    }
  }
  // Repair mode overrides any X and Y positions and the input mode.
  if (Repair) RepairPlace(f);
  // A field with no column gets input mode 1, even after an E or F option.
  if (f.Column == 0) f.InputMode = 1;
  ++FieldLines;
  // A copy is kept because Append consumes f, and the label needs the field's name and row.
  const FieldDef placed = f;
  if (Append(std::move(f), tabGiven) && Repair) RepairLabel(placed);
}

// --- Repeat groups ---------------------------------------------------------------

void SectionReader::RepeatLine(std::string_view line) {
  LineCursor c{line, 1};
  const int first = ReadParamNumber(c, Context);
  const int count = ReadParamNumber(c, Context);
  const int rowStep = ReadParamNumber(c, Context);
  const int colStep = ReadParamNumber(c, Context);
  // More levels than a field records are outside the model: ignored.
  if (Levels >= kRepeatLevels) return;
  const int level = ++Levels;  // 1-based
  // The instance count is stored even when the group is rejected below, so deeper levels still
  // multiply by it.
  Instances[static_cast<size_t>(level - 1)] = std::max(count, 0) + 1;
  const int last = static_cast<int>(Context.Fields.size());
  // The group repeats every field from first up to the current end of the list, labels included.
  if (first < 1 || first > last || count < 1) return;
  const int range = last - first + 1;
  // Each copy shifts file positions by rep times this sum: stored fields of 10 and 2 bytes at P1
  // and P11 give 12, so copy 1 lands at 13 and 23 and copy 2 at 25 and 35.
  long long stored = 0;  // bytes of the range's stored fields
  for (int j = first; j <= last; ++j) {
    const FieldDef& f = Context.Fields[static_cast<size_t>(j - 1)];
    if (f.FilePos != 0) stored += f.StoreLen;
  }
  // ElementNo of a deeper copy is rep * outer + the source's ElementNo: with level 1 counting 2 (3
  // instances), rep 1 of source element 2 gives 5.
  long long outer = 1;  // instances of the levels before this one
  for (int l = 0; l < level - 1; ++l) outer *= Instances[static_cast<size_t>(l)];

  for (int rep = 1; rep <= count; ++rep) {
    for (int j = first; j <= last; ++j) {
      const FieldDef src = Context.Fields[static_cast<size_t>(j - 1)];
      // In repair mode each copy gets its own row and label as the field
      // lines do; the labels of the range are not copied.
      if (src.IsLabel()) {
        if (Repair) continue;
      }
      FieldDef f;
      f.Kind = src.Kind;
      f.Storage = src.Storage;
      f.Width = src.Width;
      f.Decimals = src.Decimals;
      f.SignFlag = src.SignFlag;
      f.Picture = src.Picture;
      f.HelpText = src.HelpText;
      f.Upper = src.Upper;
      f.InputMode = src.InputMode;
      f.InputArg = src.InputArg;
      f.LabelText = src.LabelText;
      // Positions 0 stay 0. Otherwise row 5 with row step 1 becomes 7 in copy 2.
      f.Row = src.Row != 0 ? Clamp16(src.Row + static_cast<long long>(rep) * rowStep) : 0;
      f.Column = src.Column != 0 ? Clamp16(src.Column + static_cast<long long>(rep) * colStep) : 0;
      f.FilePos = src.FilePos != 0 ? Clamp16(src.FilePos + rep * stored) : 0;
      if (!src.IsLabel()) {
        std::string name = src.Name;
        while (!name.empty() && IsDigit(name.back())) name.pop_back();
        for (int l = 0; l < level - 1; ++l)
          name += text::FormatNumber("@@", src.RepeatIndex[static_cast<size_t>(l)]);
        name += text::FormatNumber("@@", rep);
        f.Name = text::CutToCapacity(name);
      }
      f.RepeatIndex = src.RepeatIndex;
      f.RepeatIndex[static_cast<size_t>(level - 1)] = static_cast<uint8_t>(rep);
      f.ElementNo = level == 1 ? Clamp16(rep) : Clamp16(rep * outer + src.ElementNo);
      // A target inside the range or just after it moves with the copy: for range 3..6 (4 fields),
      // target 7 becomes 11 in copy 1, and other targets stay as they are.
      f.TabTarget = src.TabTarget >= first && src.TabTarget <= last + 1
                        ? Clamp16(src.TabTarget + static_cast<long long>(rep) * range)
                        : src.TabTarget;
      if (Repair) {
        RepairPlace(f);
        ++FieldLines;
      }
      const FieldDef placed = f;
      // A full list ends the whole group, so the remaining copies are not made.
      if (!Append(std::move(f), true)) return;
      if (Repair) RepairLabel(placed);
    }
  }
}

// --- List, key and layout lines ------------------------------------------------------

void SectionReader::ListLine(std::string_view line) {
  if (line.size() < 2) return;
  const char second = line[1];
  const std::string rest(line.substr(std::min<size_t>(2, line.size())));
  if (second >= '1' && second <= '9') {
    // B1..B9 map to slots 0..8; ListHeaderCount counts distinct slots only.
    const size_t i = static_cast<size_t>(second - '1');
    Context.ListHeaders[i] = rest;
    // A header line given again replaces its text.
    if (!HeaderGiven[i]) ++Context.ListHeaderCount;
    HeaderGiven[i] = true;
  } else if (second == 'F' || second == 'f') {
    Context.ListPictures = rest;
  } else if (second == 'M' || second == 'm') {
    Context.ListColumns = rest;
  } else if (second == 'W' || second == 'w') {
    LineCursor c{line, 2};
    // BW reads as many numbers as ListWindow holds, and a missing number reads as 0.
    for (int16_t& v : Context.ListWindow) v = Clamp16(ReadParamNumber(c, Context));
  }
}

void SectionReader::KeyLine(std::string_view line) {
  if (line.size() < 2) return;
  const char second = line[1];
  if (second == '1') {
    LineCursor c{line, 2};
    Context.Keys[0].Length = Clamp16(ReadParamNumber(c, Context));
    // The record length is not held to 16 bits, unlike the key numbers.
    Context.RecLen = ReadParamNumber(c, Context);
    Context.Keys[0].Duplicates = Clamp16(ReadParamNumber(c, Context));
  } else if (second >= '2' && second <= '9') {
    // F2..F9 are kept as text and parsed only when the layout line's F command names them, so they
    // count only when they come before the L line.
    const size_t d = static_cast<size_t>(second - '0');
    KeyLines[d] = std::string(line.substr(2));
    KeyLineGiven[d] = true;
  }
}

// Reads comma-separated numbers up to ")" or the end of the line, at most max of them, and steps
// past a closing ")".
void SectionReader::ReadList(LineCursor& c, int16_t* parts, int16_t& count, int max) {
  count = 0;
  while (count < max) {
    while (c.At() == ' ') ++c.Pos;
    if (c.At() == ')' || c.Pos >= c.Text.size()) break;
    parts[count++] = Clamp16(ReadParamNumber(c, Context));
    if (c.At() != ',') break;
    ++c.Pos;
  }
  if (c.At() == ')') ++c.Pos;
}

void SectionReader::LayoutLine(std::string_view line) {
  LineCursor c{line, 1};
  // The leading numbers fill FormWindow in order; missing ones read as 0.
  for (int16_t& v : Context.FormWindow) v = Clamp16(ReadParamNumber(c, Context));
  if (Repair) Context.FormWindow = {1, 1, 80, 25};
  while (true) {
    const size_t o = line.find_first_of(kLayoutCommands, c.Pos);
    if (o == std::string_view::npos) break;
    c.Pos = o + 1;
    const char command = line[o];
    if (command == 'S') {
      Context.OrderNames = std::string(line.substr(c.Pos));
      break;
    }
    switch (command) {
      case 'F': {
        const int n = ReadParamNumber(c, Context);
        KeyDef* key = nullptr;
        // "F", "F0" or "F1" resets the key count to 1 and gives key 1 its parts; any other number
        // adds the next key, in layout order.
        if (n < 2) {
          Context.KeyCount = 1;
          key = &Context.Keys[0];
        } else if (Context.KeyCount < kMaxKeys) {
          // Keys are numbered in the order the layout line names them; the
          // key line's digit only says where its numbers are.
          key = &Context.Keys[static_cast<size_t>(Context.KeyCount++)];
          *key = KeyDef{};
          // Without a matching F line the new key keeps its default length and duplicates.
          if (n <= 9 && KeyLineGiven[static_cast<size_t>(n)]) {
            LineCursor k{KeyLines[static_cast<size_t>(n)], 0};
            key->Length = Clamp16(ReadParamNumber(k, Context));
            // The second number of a key line, the record length's place in F1, is skipped.
            ReadParamNumber(k, Context);
            key->Duplicates = Clamp16(ReadParamNumber(k, Context));
          }
        }
        if (c.At() == '(') {
          ++c.Pos;
          // When no key is taken, the parts list is still read into a throwaway so the cursor
          // moves past it.
          KeyDef ignored;
          KeyDef& into = key ? *key : ignored;
          ReadList(c, into.Parts.data(), into.PartCount, kMaxKeyParts);
        }
        break;
      }
      case 'H':
        while (c.At() == ' ') ++c.Pos;
        if (c.At() == '(') ++c.Pos;
        Context.FormTitle = text::CutToCapacity(UpToParen(c));
        break;
      case 'M':
        while (c.At() == ' ') ++c.Pos;
        if (c.At() == '(') {
          ++c.Pos;
          // M reads a scan order list only when "(" follows.
          ReadList(c, Context.ScanOrder.data(), Context.ScanCount, kMaxScanOrders);
        }
        break;
      case 'W':
        Context.FrameStyle = Clamp16(ReadParamNumber(c, Context));
        break;
      default:  // E, #
        break;
    }
  }
  // The search record: the fields marked for it, in list order.
  int searchEnd = 0;
  for (FieldDef& f : Context.Fields) {
    if (!f.InSearchFile) continue;
    f.SearchPos = Clamp16(searchEnd + 1);
    searchEnd += f.Width;
  }
  Context.SearchLen = Clamp16(searchEnd);
  AfterLayout = true;
}

void SectionReader::LabelLine(std::string_view line) {
  // In repair mode labels come from RepairLabel, so label lines are ignored.
  if (Repair) return;
  const size_t at = line.find('@');
  if (at == std::string_view::npos) return;
  LineCursor c{line, at + 1};
  FieldDef label;
  // The text before the first "@" is the label, the number after it gives the row, and the column
  // is always 1.
  label.LabelText = std::string(line.substr(0, at));
  label.Column = 1;
  label.Row = Clamp16(ReadParamNumber(c, Context));
  label.InputMode = 1;
  // Labels holds the 1-based list position of the first label line's field, set only once.
  if (Append(std::move(label), false) && Context.Labels == 0)
    Context.Labels = static_cast<int>(Context.Fields.size());
}

}  // namespace maint
