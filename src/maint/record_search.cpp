/*
 * Finds the current record of the maintenance screen for CurrentContext and the caller's work
 * record. The user picks a search order from the context's order names, then fills a form built
 * from that order's key parts or scan field. For a key order the typed values become LastKey and
 * the order's index is positioned on it. A scan field without a file position becomes a free-text
 * search, and any other scan field becomes a pattern whose hits are offered in a pick list.
 * SearchByNumber reads a record by its slot number instead; whatever is found is loaded into work
 * with RecordNo and LastKey set.
 */
#include "maint/record_search.h"

#include <algorithm>

#include "console/key_codes.h"
#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/status.h"
#include "lists/line_menu.h"
#include "maint/field_editor.h"
#include "maint/field_input.h"
#include "maint/field_storage.h"
#include "maint/record_scan.h"
#include "maint/record_store.h"
#include "text/literal.h"
#include "text/picture.h"
#include "text/strings.h"

namespace maint {

using namespace text::literals;
namespace keys = console::keys;

namespace {

// The most fields a hit line of a data-file scan shows.
constexpr size_t kMaxHitFields = 26;

std::string OrderName(const MaintContext& c, int order) {
  return text::WordOf(c.OrderNames, order);
}

// The scan field of an order beyond the keys (its number in the list), or 0.
int ScanFieldNumber(const MaintContext& c, int order) {
  // Orders are numbered keys first, then scans: with KeyCount 3, order 5 gives j = 2 and
  // ScanOrder[1], while orders 1..3 give j ≤ 0 and so 0.
  const int j = order - c.KeyCount;
  if (j < 1 || j > c.ScanCount || j > kMaxScanOrders) return 0;
  return c.ScanOrder[static_cast<size_t>(j - 1)];
}

bool IsKeyOrder(const MaintContext& c, int order) {
  return order >= 1 && order <= c.KeyCount && order <= kMaxKeys;
}

// A copy of a field for a search form: the value's layout and place in the
// work record; typed input, not mandatory, no help, no tab target.
FieldDef SearchCopy(const FieldDef& f, std::string label, int row) {
  FieldDef c;
  c.Name = f.Name;
  c.Kind = f.Kind;
  c.Storage = f.Storage;
  c.Width = f.Width;
  c.Decimals = f.Decimals;
  c.SignFlag = f.SignFlag;
  c.Picture = f.Picture;
  c.WorkPos = f.WorkPos;
  c.FilePos = f.FilePos;
  c.StoreLen = f.StoreLen;
  c.Upper = f.Upper;
  c.InSearchFile = f.InSearchFile;
  c.SearchPos = f.SearchPos;
  c.LabelText = std::move(label);
  c.Column = 1;
  c.Row = static_cast<int16_t>(row);
  c.LabelEnd = static_cast<int16_t>(1 + c.LabelText.size());
  // The box is as wide as the field's own region when it has one, else Width, at least 1; a label
  // "Id : " (5 characters) puts LabelEnd, and the box's first column, at 6.
  const int shown = f.X2 >= f.X1 ? f.X2 - f.X1 + 1 : std::max<int>(f.Width, 1);
  c.SetRegion(c.LabelEnd, row, c.LabelEnd + shown - 1, row);
  return c;
}

// The window the search forms open across: the list window, else the form
// window, else the whole screen. x1, x2 and the bottom row.
void SearchStrip(const MaintContext& c, int& x1, int& x2, int& bottom) {
  // A list window whose first column is 0 counts as absent; a window without sensible columns or
  // bottom row gives way to the whole screen above its last row.
  const std::array<int16_t, 4>& w = c.ListWindow[0] != 0 ? c.ListWindow : c.FormWindow;
  if (w[0] > 0 && w[2] > w[0] && w[3] > 0) {
    x1 = w[0];
    x2 = w[2];
    bottom = w[3];
  } else {
    x1 = 1;
    x2 = console::ScreenColumns;
    bottom = console::ScreenRows - 1;
  }
}

// Runs a search form over the work record; Alt+M starts it again from the
// values it began with. The key that ended it.
uint8_t RunSearchForm(std::vector<FieldDef>& fields, std::string_view title,
                      std::span<uint8_t> work) {
  const MaintContext& c = *CurrentContext;
  int x1 = 0, x2 = 0, bottom = 0;
  SearchStrip(c, x1, x2, bottom);
  // One row per field above the bottom plus one more, never above row 1: bottom 20 with two fields
  // gives top 17.
  const int top = std::max(bottom - static_cast<int>(fields.size()) - 1, 1);
  FormWindowState state;
  OpenForm(fields, state, title, x1, top, x2, bottom, 2, console::GetTextAttr());
  // The values the form began with, restored on Alt+M (the form then runs again) and on Esc, so an
  // Esc leaves work exactly as it came in.
  const std::vector<uint8_t> copy(work.begin(), work.end());
  ui::KeySet accept;
  accept.set(keys::AltLetter('M'));
  uint8_t key = 0;
  for (;;) {
    RunFieldForm(1, fields, copy, work, accept, {}, key, nullptr);
    if (key != keys::AltLetter('M')) break;
    std::copy(copy.begin(), copy.end(), work.begin());
  }
  CloseForm(state);
  if (key == keys::kEsc) std::copy(copy.begin(), copy.end(), work.begin());
  return key;
}

// The edit texts of fields of a record, each followed by a blank; a kind C
// text cut to its visible width. at(field) gives the field's edit text.
template <typename Fn>
std::string HitLine(const std::vector<const FieldDef*>& fields, Fn at) {
  std::string line;
  for (const FieldDef* f : fields) {
    std::string t = at(*f);
    // For a kind C field Decimals holds the visible width: "ABCDEFGH" with Decimals 5 adds "ABCDE
    // ".
    if (f->Kind == 'C' && f->Decimals > 0 && f->Decimals < static_cast<int>(t.size()))
      t.resize(static_cast<size_t>(f->Decimals));
    line += t + ' ';
  }
  return line;
}

// Reads record n of the data file with locking off.
void ReadUnlocked(engine::DataFile& data, int32_t n, void* buf) {
  // The previous locking switch is put back afterwards, whether it was on or off.
  const bool was = engine::LockingEnabled;
  engine::LockingEnabled = false;
  engine::ReadRecord(data, n, buf);
  engine::LockingEnabled = was;
}

// Scans for the pattern of a scan order; a chosen hit becomes the current
// record.
bool ScanForHit(MaintContext& c, const FieldDef& field, int order, const std::string& pattern,
                std::span<uint8_t> work) {
  const std::string title = OrderName(c, order).empty() ? field.Name : OrderName(c, order);
  std::vector<uint8_t> record;
  int32_t n = 0;
  bool chosen = false;
  // The search file holds Width bytes of each field: a number whose stored
  // form is longer is scanned in the data file.
  if (field.InSearchFile && c.SearchOpen && (field.Storage == 'C' || field.Width >= field.StoreLen)) {
    std::vector<const FieldDef*> shown;
    for (const FieldDef& f : c.Fields)
      if (f.InSearchFile && !f.IsLabel()) shown.push_back(&f);
    auto lines = [&](std::span<const uint8_t> r, int32_t) {
      return HitLine(shown, [&](const FieldDef& f) {
        // A copy pointed at the search-file position, so FieldEditText reads the field from the
        // search-file record's layout.
        FieldDef at = f;
        at.WorkPos = f.SearchPos;
        return FieldEditText(at, r);
      });
    };
    chosen = PatternSearchList(title, c.Search, lines, pattern, field.SearchPos, field.Width,
                               record, n);
    if (chosen) {
      // The hit's number is used to read the data file's record of the same number, which becomes
      // the current record.
      c.Record.resize(static_cast<size_t>(c.RecLen));
      ReadUnlocked(c.Data, n, c.Record.data());
    }
  } else {
    std::vector<const FieldDef*> shown;
    auto add = [&](int number) {
      const FieldDef* f = FieldByNumber(c, number);
      if (f && shown.size() < kMaxHitFields && std::find(shown.begin(), shown.end(), f) == shown.end())
        shown.push_back(f);
    };
    // Columns of a hit line: the searched field first, then every key part, then the fields of
    // earlier scan orders, each field once and at most 26.
    add(FieldNumber(c, &field) > 0 ? FieldNumber(c, &field) : ScanFieldNumber(c, order));
    for (int k = 0; k < c.KeyCount && k < kMaxKeys; ++k)
      for (int p = 0; p < c.Keys[static_cast<size_t>(k)].PartCount && p < kMaxKeyParts; ++p)
        add(c.Keys[static_cast<size_t>(k)].Parts[static_cast<size_t>(p)]);
    for (int o = c.KeyCount + 1; o < order; ++o) add(ScanFieldNumber(c, o));
    auto lines = [&](std::span<const uint8_t> r, int32_t) {
      return HitLine(shown, [&](const FieldDef& f) { return FileFieldText(f, r); });
    };
    chosen = PatternSearchList(title, c.Data, lines, pattern, field.FilePos, field.StoreLen,
                               record, n);
    if (chosen) c.Record = record;
  }
  // After a scan, chosen or not, the first order is current, and LastKey below is built from key 1
  // to match.
  c.SearchOrder = 1;
  if (!chosen) return false;
  LoadFromFileRecord(c.Fields, c.Record, work);
  c.RecordNo = n;
  c.LastKey = KeyValue(c, 1, work);
  return true;
}

// Positions the current index on LastKey (on the record itself when its
// number is known); a key that is not there shows the message and lands on
// the next entry. With readReached the record reached is read and becomes
// the current one; true when there was one.
bool PositionOnLastKey(MaintContext& c, std::span<uint8_t> work, std::string_view message,
                       bool readReached) {
  const int order = c.SearchOrder;
  // Without a key order and its open index nothing is positioned; success then means there already
  // is a current record.
  if (!IsKeyOrder(c, order) || !c.IndexOpen[static_cast<size_t>(order - 1)]) return c.RecordNo > 0;
  engine::IndexFile& index = c.Indexes[static_cast<size_t>(order - 1)];
  int32_t ref = c.RecordNo;
  std::string key = c.LastKey;
  // With a known record number the entry of that very record is sought, so among equal keys the
  // index lands on it; otherwise the first entry at or after LastKey.
  if (c.RecordNo > 0)
    engine::FindKeyForRecord(index, ref, key);
  else
    engine::SearchKey(index, ref, key);
  bool reached = engine::OpOk;
  // The typed key in index form, cut to the key length, so that a near hit (an entry after the
  // typed key) still shows the message though one was reached.
  const std::string typed =
      engine::NormaliseKey(c.LastKey).substr(0, static_cast<size_t>(std::max<int>(index.KeyLength, 0)));
  if (!reached || key != typed) ui::Prompt(message, "");
  // No entry at or after the key position: one step on; past the last entry this fails and false
  // is returned.
  if (!reached) {
    engine::NextKey(index, ref, key);
    reached = engine::OpOk;
  }
  if (!reached || !readReached) return reached;
  c.RecordNo = ref;
  ReadCurrent(c.RecordNo, work);
  c.LastKey = KeyValue(c, order, work);
  c.SavedOrder = c.SearchOrder;
  return true;
}

}  // namespace

std::vector<FieldDef> SearchFormFields(const MaintContext& c, int order) {
  std::vector<FieldDef> out;
  // Fields by 1-based number; a key part naming no field is passed over.
  auto field = [&](int n) -> const FieldDef* {
    return n >= 1 && n <= static_cast<int>(c.Fields.size()) ? &c.Fields[static_cast<size_t>(n - 1)]
                                                            : nullptr;
  };
  if (IsKeyOrder(c, order)) {
    const KeyDef& key = c.Keys[static_cast<size_t>(order - 1)];
    std::vector<const FieldDef*> parts;
    size_t longest = 0;
    for (int p = 0; p < key.PartCount && p < kMaxKeyParts; ++p)
      if (const FieldDef* f = field(key.Parts[static_cast<size_t>(p)])) {
        parts.push_back(f);
        longest = std::max(longest, f->Name.size());
      }
    // Labels are padded to the longest part name so the colons line up: "Id" beside "Name" becomes
    // "Id   : ".
    int row = 1;
    for (const FieldDef* f : parts)
      out.push_back(SearchCopy(*f, text::PadRight(f->Name, static_cast<int>(longest), ' ') + " : ", row++));
  } else if (const FieldDef* f = field(ScanFieldNumber(c, order))) {
    const std::string name = OrderName(c, order).empty() ? f->Name : OrderName(c, order);
    out.push_back(SearchCopy(*f, name + " : ", 1));
  }
  return out;
}

std::string ScanPatternOf(const FieldDef& field, std::span<const uint8_t> work) {
  const std::string trimmed = TrimmedByKind(field, work);
  if (field.Storage != 'E' && field.Storage != 'I' && field.Storage != 'R') return trimmed;
  if (trimmed.empty()) return {};
  std::string picture = field.Picture.empty()
                            ? DefaultNumberPicture(field.Width, field.Decimals, field.SignFlag != 0)
                            : field.Picture;
  std::replace(picture.begin(), picture.end(), '#', '@');
  // The typed value written as the records' values will be.
  std::string s = text::FormatNumber(picture, FieldNumericValue(field, work));
  // The trailing sign is dropped so that the text, tested as a substring, also occurs in a value
  // formatted with the other sign: "12.50+" becomes "12.50", found in "12.50-" too.
  if (!s.empty() && (s.back() == '+' || s.back() == '-')) s.pop_back();
  // Text, byte 255, storage letter, picture: the layout SetScanPattern splits into a numeric
  // pattern.
  return s + '\xff' + field.Storage + picture;
}

bool ChooseSearchOrder() {
  MaintContext* c = CurrentContext;
  if (c == nullptr) return false;
  // No order names: nothing to choose, the current order stands.
  if (text::TrimRight(c->OrderNames).empty()) return true;
  std::string menu;
  const int n = text::WordCount(c->OrderNames);
  for (int i = 1; i <= n; ++i) {
    const std::string w = text::WordOf(c->OrderNames, i);
    if (!menu.empty()) menu += ' ';
    // Each menu item is the word's first letter, that letter upper-cased, then the word: "kod"
    // gives "kKkod".
    menu += w[0];
    menu += text::UpCaseChar(w[0]);
    menu += w;
  }
  // The menu opens on the current order; Esc leaves SearchOrder unchanged.
  int item = c->SearchOrder;
  if (lists::LineMenu(menu, item) == keys::kEsc) return false;
  c->SearchOrder = static_cast<int16_t>(item);
  return true;
}

bool SearchForm(std::span<uint8_t> work) {
  MaintContext* c = CurrentContext;
  if (c == nullptr) return false;
  const int order = c->SearchOrder;
  std::vector<FieldDef> fields = SearchFormFields(*c, order);
  if (fields.empty()) return false;
  const std::string name = OrderName(*c, order).empty() ? fields.front().Name : OrderName(*c, order);
  if (RunSearchForm(fields, " " + name + " ", work) == keys::kEsc) return false;
  if (IsKeyOrder(*c, order)) {
    c->LastKey = KeyValue(*c, order, work);
    return true;
  }
  const FieldDef& scan = fields.front();
  const FieldDef* original = FieldByNumber(*c, ScanFieldNumber(*c, order));
  // A scan field with no place in the file record cannot be scanned: the trimmed text and the
  // field's number are left as a free-text search for the caller.
  if (scan.FilePos <= 0) {
    c->SearchOrder = kFreeTextOrder;
    c->LastKey = TrimmedByKind(scan, work);
    c->FreeTextField = static_cast<int16_t>(ScanFieldNumber(*c, order));
    c->FreeText = c->LastKey;
    return true;
  }
  // The context's own field is passed when there is one, since ScanForHit finds a field's number
  // by its address, and the copy would not be found.
  return ScanForHit(*c, original ? *original : scan, order, ScanPatternOf(scan, work), work);
}

bool SearchByKey(std::span<uint8_t> work) {
  MaintContext* c = CurrentContext;
  // An empty or closed data file offers no search.
  if (c == nullptr || !c->DataOpen || engine::UsedRecords(c->Data) == 0) return false;
  if (!ChooseSearchOrder()) return false;
  const int32_t previous = c->RecordNo;
  // A cleared record number makes PositionOnLastKey search by key rather than by record; a
  // cancelled form restores it.
  c->RecordNo = 0;
  if (!SearchForm(work)) {
    c->RecordNo = previous;
    return false;
  }
  // A free-text search is not positioned here.
  if (c->SearchOrder == kFreeTextOrder) return true;
  return PositionOnLastKey(*c, work, "Nincs ilyen kulcs!"_cp, true);
}

bool SearchByNumber(std::span<uint8_t> work) {
  MaintContext* c = CurrentContext;
  if (c == nullptr || !c->DataOpen) return false;
  FieldDef f;
  f.Name = "Sorszám"_cp;
  f.Kind = 'S';
  f.Storage = 'C';
  f.Width = 8;
  f.Picture = "########";
  f.WorkPos = 1;
  f.StoreLen = 8;
  FieldDef label = SearchCopy(f, "Sorszám : "_cp, 1);
  std::vector<FieldDef> fields{label};
  // The number's edit buffer: eight '0' bytes, read by the form field at WorkPos 1.
  std::vector<uint8_t> number(8, '0');
  if (RunSearchForm(fields, "Sorszám"_cp, number) == keys::kEsc) return false;
  const auto n = static_cast<int32_t>(FieldNumericValue(fields.front(), number));
  // Slot 0 holds the header, so numbers run 1 .. FileLength - 1.
  if (n < 1 || n >= engine::FileLength(c->Data)) {
    ui::Prompt("Nincs ilyen!"_cp, "");
    return false;
  }
  std::vector<uint8_t> record(static_cast<size_t>(c->RecLen));
  ReadUnlocked(c->Data, n, record.data());
  // A freed slot reads as not live and is refused like a number outside the file.
  if (!engine::RecordLive) {
    ui::Prompt("Nincs ilyen!"_cp, "");
    return false;
  }
  c->Record = record;
  LoadFromFileRecord(c->Fields, c->Record, work);
  if (c->OnRecord) c->OnRecord(work);
  c->RecordNo = n;
  c->LastKey = KeyValue(*c, c->SearchOrder, work);
  // Only moves the index onto the record's key (no second read); the record stays current even
  // when that fails.
  PositionOnLastKey(*c, work, "Nincs ilyen !"_cp, false);
  return true;
}

}  // namespace maint
