// Opening a maintenance context: the section found and read, the files
// opened, the list columns resolved.
#include "maint/param_file.h"

#include <algorithm>

#include "engine/checked_open.h"
#include "engine/journal.h"
#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/status.h"
#include "maint/param_lines.h"
#include "maint/param_parse.h"
#include "maint/search_file.h"
#include "settings/settings_files.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/dialog.h"

namespace maint {

using namespace text::literals;

bool OpenContextFiles = true;

void ResetParamFile() { OpenContextFiles = true; }

namespace {

constexpr std::string_view kNoFiles = "$NEMNYIT$";

// The context as before its first open; its file descriptors are closed
// already and stay where they are.
void ClearContext(MaintContext& c) {
  FreeFieldList(c);
  c.ShowStatus = 0;
  c.DataOpen = c.SearchOpen = false;
  c.IndexOpen = {};
  c.DataName.clear();
  for (std::string& n : c.IndexNames) n.clear();
  c.RecLen = 0;
  c.SearchLen = 0;
  c.Keys = {};
  c.KeyCount = 0;
  c.SearchOrder = c.SavedOrder = 0;
  c.RecordNo = 0;
  c.LastKey.clear();
  c.FreeTextField = 0;
  c.FreeText.clear();
  c.Record.clear();
  c.ScanOrder = {};
  c.ScanCount = 0;
  c.OrderNames.clear();
  c.FormTitle.clear();
  c.FrameStyle = 0;
  c.FormWindow = {};
  c.WorkLen = 0;
  c.ListWindow = {};
  c.ListColumns.clear();
  c.ListPictures.clear();
  for (std::string& h : c.ListHeaders) h.clear();
  c.ListHeaderCount = 0;
  c.ColumnTable.clear();
  c.ListWork.clear();
  c.PreviousContext = nullptr;
  c.ListWindowObject.reset();
  c.FormState.reset();
  c.ListFirstColumn = c.ListRow = 0;
  c.FilterActive = 0;
  c.FilterRecord.clear();
  c.RangeFrom.clear();
  c.RangeTo.clear();
  c.Event = nullptr;
  c.OnRecord = nullptr;
  c.Formatter = nullptr;
  c.SourceName.clear();
}

// The 1-based position at which word i (1-based) of a text starts.
int WordStart(std::string_view s, int i) {
  int n = 0;
  for (size_t p = 0; p < s.size(); ++p) {
    if (s[p] != ' ' && (p == 0 || s[p - 1] == ' ') && ++n == i) return static_cast<int>(p) + 1;
  }
  return 0;
}

void BuildColumnTable(MaintContext& c) {
  const int n = text::WordCount(c.ListColumns);
  c.ColumnTable.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    ListColumn column;
    const std::string name = text::WordOf(c.ListColumns, i);
    const std::string folded = FoldFieldName(name);
    for (const FieldDef& f : c.Fields) {
      if (!f.IsLabel() && FoldFieldName(f.Name) == folded) {
        column.Field = &f;
        break;
      }
    }
    if (column.Field == nullptr) ui::Prompt("Mezőnév nincs"_cp + '\0' + name, "");
    column.Picture = text::WordOf(c.ListPictures, i);
    column.StartColumn = static_cast<int16_t>(WordStart(c.ListPictures, i));
    c.ColumnTable.push_back(std::move(column));
  }
}

// The data file, its indexes and its search file.
void OpenFiles(MaintContext& c, std::string_view openString) {
  const KeyDef& key1 = c.Keys[0];
  if (key1.Length > 0) c.SearchOrder = c.SavedOrder = 1;
  engine::OpenDataFileChecked(c.Data, c.DataName + ".DAT", c.RecLen);
  c.DataOpen = true;
  if (key1.Length > 0) {
    c.IndexNames[0] = c.DataName + ".IDX";
    engine::OpenIndexChecked(c.Indexes[0], c.IndexNames[0], key1.Length, key1.Duplicates != 0);
    c.IndexOpen[0] = true;
  }
  if (c.SearchLen > 0) {
    engine::OpenDataFileChecked(c.Search, c.DataName + ".LDX", SearchFileRecLen(c));
    c.SearchOpen = true;
  }
  for (int k = 2; k <= c.KeyCount; ++k) {
    const KeyDef& key = c.Keys[static_cast<size_t>(k - 1)];
    c.IndexNames[static_cast<size_t>(k - 1)] = text::WordOf(openString, k + 1) + ".idx";
    engine::OpenIndexChecked(c.Indexes[static_cast<size_t>(k - 1)],
                             c.IndexNames[static_cast<size_t>(k - 1)], key.Length,
                             key.Duplicates != 0);
    c.IndexOpen[static_cast<size_t>(k - 1)] = true;
  }
  // The station's change journal in the data folder: a change that a
  // stopped station left half done is finished or undone before the files
  // are relied on (and before the search file's counts are compared).
  // While another station works, counts that differ may be its add or
  // removal under way: the search file is made anew only by a station
  // that has the files alone. The journal's slots count only stations that
  // attached a journal; the open files' presence counts every other open.
  if (c.Data.Mode == engine::ModeShared) engine::AttachJournal(c.Data);
  if (c.SearchOpen && engine::OtherStationsAttached(c.Data) == 0 &&
      c.Data.Handle.OtherOpens() == 0 && c.Search.Handle.OtherOpens() == 0 &&
      (engine::FileLength(c.Search) != engine::FileLength(c.Data) ||
                       engine::UsedRecords(c.Search) != engine::UsedRecords(c.Data))) {
    RebuildSearchFile(c, c.DataName);
  }
}

}  // namespace

int32_t SearchFileRecLen(const MaintContext& context) {
  if (context.SearchLen <= 0) return 0;
  return std::max<int32_t>(context.SearchLen, engine::kMinRecLen);
}

size_t FindSection(std::string_view bytes, std::string_view section) {
  const std::string wanted = "*" + std::string(section);
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t lineStart = pos;
    const size_t n = static_cast<unsigned char>(bytes[pos]) ^ kParamLengthMask;
    if (bytes.size() - pos - 1 < n) return std::string_view::npos;  // cut line
    pos += 1 + n;
    if (n < 2) continue;
    const char first = static_cast<char>(static_cast<unsigned char>(bytes[lineStart + 1]) ^
                                         ParamTextMask(1));
    if (first != '*') continue;
    size_t at = lineStart;
    std::string line;
    DecodeParamLine(bytes, at, line);
    size_t after = pos;
    // A directory entry names the byte offset of the section's header.
    const size_t found = line.find(section);
    if (!section.empty() && found != std::string::npos && found > 0) {
      const size_t blank = line.find(' ');
      if (blank != std::string::npos) {
        const size_t digits = line.find_first_not_of(' ', blank);
        const std::string rest = digits == std::string::npos ? "" : line.substr(digits);
        int32_t offset = 0;
        if (!rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos &&
            text::IntValue(rest, offset) && offset >= 1) {
          size_t target = static_cast<size_t>(offset - 1);
          std::string entry;
          if (DecodeParamLine(bytes, target, entry)) {
            line = entry;
            after = target;
          }
        }
      }
    }
    // A directory entry that leads elsewhere does not move the search: it
    // goes on after the entry, so that an entry pointing backwards cannot
    // make it go round for ever.
    if (line == wanted) return after;
  }
  return std::string_view::npos;
}

bool OpenMaintContext(MaintContext& context, std::string_view openString, EventHook eventHook,
                      RecordHook recordHook) {
  if (RepairMode) {
    ui::Prompt("Ez egy általános javító program, \0"
               "ellenörzés és kapcsolódó állományok karbantartása nélkül!\0"
               "Nagyon figyelmesen javítson, vagy bízza inkább a programozóra<I>"_cp,
               "I");
  }
  if (openString.empty()) return false;
  // A context opened again gives its files back first: the engine's table
  // must not keep descriptors that are about to be reused.
  if (context.DataOpen || context.SearchOpen ||
      std::find(context.IndexOpen.begin(), context.IndexOpen.end(), true) !=
          context.IndexOpen.end()) {
    CloseMaintContext(context);
  }

  MaintContext* const saved = CurrentContext;
  ClearContext(context);
  context.ShowStatus = 1;
  context.FrameStyle = 1;
  context.Event = eventHook;
  context.OnRecord = recordHook;

  std::string first = text::WordOf(openString, 1);
  if (const size_t slash = first.find('/'); slash != std::string::npos) first[slash] = ' ';
  const std::string paramName = text::WordOf(first, 1);
  const std::string section = text::UpperOem(text::WordOf(first, 2));
  std::string bytes;
  if (paramName.empty() || !ReadParamFile(settings::LocateDataFile(paramName + ".tr4"), bytes)) {
    ClearContext(context);
    return false;
  }
  size_t pos = 0;
  context.SourceName = paramName;
  if (!section.empty()) {
    pos = FindSection(bytes, section);
    if (pos == std::string_view::npos) {
      ClearContext(context);
      return false;
    }
    context.SourceName += "/" + section;
  }
  if (context.SourceName.size() > 20) context.SourceName.resize(20);

  SectionReader reader(context, RepairMode);
  std::string line;
  while (DecodeParamLine(bytes, pos, line)) {
    if (!line.empty() && line[0] == '*') break;
    reader.Line(line);
  }
  reader.Finish();

  int fieldCount = 0;
  for (const FieldDef& f : context.Fields) fieldCount += !f.IsLabel();
  bool ok = fieldCount > 0 && (context.KeyCount == 0 || context.RecLen != 0);
  const bool noFiles = openString.find(kNoFiles) != std::string_view::npos;
  if (ok && !noFiles && OpenContextFiles) {
    // Every file the section needs must have a name: the data file when the
    // section gives a record length, and the index of each further key. (No
    // name is needed while no file is opened.)
    bool named = context.RecLen <= 0 || text::WordCount(openString) >= 2;
    for (int k = 2; k <= context.KeyCount; ++k) named = named && text::WordCount(openString) >= k + 1;
    if (!named) {
      ui::Prompt("Filenév hiányzik!"_cp, "");
      ok = false;
    }
  }
  if (!ok) {
    ClearContext(context);
    CurrentContext = saved;
    return false;
  }
  context.DataName = text::WordOf(openString, 2);
  // A section without a record length describes no data file.
  if (!noFiles && OpenContextFiles && !context.DataName.empty() && context.RecLen > 0)
    OpenFiles(context, openString);

  context.WorkLen = static_cast<int16_t>(WorkLength(context.Fields));
  if (context.ListWindow[0] != 0 && context.ColumnTable.empty()) {
    BuildColumnTable(context);
    context.ListWork.assign(static_cast<size_t>(context.WorkLen), 0);
  }
  CurrentContext = saved;
  return true;
}

void CloseMaintContext(MaintContext& context) {
  for (int k = kMaxKeys - 1; k >= 0; --k) {
    if (context.IndexOpen[static_cast<size_t>(k)]) engine::CloseIndex(context.Indexes[static_cast<size_t>(k)]);
  }
  if (context.SearchOpen) engine::CloseDataFile(context.Search);
  if (context.DataOpen) engine::CloseDataFile(context.Data);
  ClearContext(context);
}

}  // namespace maint
