// Inside the parameter loader: the lines of one section turned into a
// context's field list, keys, list and form settings. Used by
// OpenMaintContext (param_file.cpp); the tests reach the pieces through it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "maint/fields.h"

namespace maint {

// A cursor over one line: the numbers and option letters of the line kinds
// are read from the left.
struct LineCursor {
  std::string_view Text;
  size_t Pos = 0;  // 0-based
  // The character at the cursor, 0 at the end of the line.
  char At() const { return Pos < Text.size() ? Text[Pos] : '\0'; }
};

// A number of a parameter line: skips to the first "-", "_" or digit. An
// underscore followed by a field name (up to "," or ")" or the end of the
// line) gives that field's number (FieldByName: an unknown name shows its
// message and gives 0); otherwise an optional "-" and the digits that follow
// it give the number, held within -32768..32767 (the fields are 16-bit).
// The cursor stops on the character that ended the number. No number left
// in the line: 0, cursor at the end.
int ReadParamNumber(LineCursor& c, const MaintContext& context);

// What the loader keeps while it reads one section.
struct SectionReader {
  explicit SectionReader(MaintContext& c, bool repair) : Context(c), Repair(repair) {}

  // One line of the section (its kind chosen by its first character).
  void Line(std::string_view line);
  // After the last line: the record buffer.
  void Finish();

  MaintContext& Context;
  bool Repair;
  int FieldLines = 0;         // field lines read so far
  int WorkEnd = 0;            // WorkLen of the list so far
  bool AfterLayout = false;   // the L-line was read: the rest are labels
  // Key lines F2..F9 (index by digit) and whether each was given.
  std::array<std::string, 10> KeyLines;
  std::array<bool, 10> KeyLineGiven{};
  std::array<bool, 9> HeaderGiven{};
  // Repeat levels opened so far and their instance counts (count + 1).
  int Levels = 0;
  std::array<int, kRepeatLevels> Instances{};

 private:
  void FieldLine(std::string_view line);
  void ListLine(std::string_view line);
  void KeyLine(std::string_view line);
  void RepeatLine(std::string_view line);
  void LayoutLine(std::string_view line);
  void LabelLine(std::string_view line);
  // Appends the field with its work position, store length, corners and
  // inherited tab target; false when the list is full.
  bool Append(FieldDef f, bool tabGiven);
  // In repair mode: the field's row, column and input mode, and after it
  // its label.
  void RepairPlace(FieldDef& f);
  void RepairLabel(const FieldDef& f);
  void ReadList(LineCursor& c, int16_t* parts, int16_t& count, int max);
};

// The width of a field's input box.
int DisplayWidth(const FieldDef& f);

}  // namespace maint
