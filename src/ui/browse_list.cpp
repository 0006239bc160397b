#include "ui/browse_list.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/key_codes.h"
#include "text/literal.h"
#include "text/strings.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/window.h"

namespace ui {

using namespace text::literals;
namespace keys = console::keys;

char ShowHalf = '1';
std::string SearchText;
bool MarkingOn = false;
std::string MarkedKeys;
void (*BrowseF9)(int32_t key) = nullptr;

namespace {

constexpr std::string_view kNothing = "Nincs!"_cpv;
constexpr std::string_view kMarkedQuestion = " Jelölés volt! Visszatér v. tényleg megszakít?"_cpv;
constexpr std::string_view kMarkedButtons = "Vissza\0Tényleg"_cpv;
constexpr std::string_view kMarkLegend = "J-jelöl"_cpv;
constexpr std::string_view kSearchLegend = "K-keresés "_cpv;
constexpr size_t kSearchTextCapacity = 255;
// Column of a line where the mark of a marked entry is shown.
constexpr size_t kMarkColumn = 30;

// The characters that extend the incremental search: blank, most signs,
// digits, letters and the Hungarian accented letters.
bool IsSearchChar(uint8_t c) {
  static constexpr uint8_t kAccented[] = {129, 130, 138, 139, 144, 148, 153, 154, 160, 161,
                                          162, 163, 181, 214, 224, 233, 235, 251};
  if (c == 32 || c == 33 || c == 37 || c == 38 || c == 92 || c == 95) return true;
  if ((c >= 40 && c <= 43) || (c >= 45 && c <= 58) || (c >= 60 && c <= 90) || (c >= 97 && c <= 122))
    return true;
  return std::find(std::begin(kAccented), std::end(kAccented), c) != std::end(kAccented);
}

std::string MarkOf(int32_t key) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08d;", static_cast<int>(key));
  return digits;
}

// The position of key's mark in MarkedKeys, or npos.
size_t MarkPosition(int32_t key) {
  const std::string mark = MarkOf(key);
  for (size_t at = 0; at < MarkedKeys.size();) {
    if (MarkedKeys.compare(at, mark.size(), mark) == 0) return at;
    const size_t semi = MarkedKeys.find(';', at);
    if (semi == std::string::npos) break;
    at = semi + 1;
  }
  return std::string::npos;
}

struct Line {
  std::string Text;
  int32_t Key;
};

class Browse {
 public:
  Browse(Window& w, const BrowseSource& source, std::string legend)
      : w_(w), source_(source), legend_(std::move(legend)) {
    console::SaveRect(w_.X1, w_.Y2, w_.X2, w_.Y2, true, border_);
  }

  std::vector<Line> Lines;
  int Selected = 1;

  int Height() const { return std::min(w_.Y2 - w_.Y1 - 1, 25); }
  int Width() const { return w_.X2 - w_.X1 - 1; }
  int32_t SelectedKey() const { return Lines[static_cast<size_t>(Selected - 1)].Key; }

  void Call(int mode, int32_t& key, bool& stop) {
    std::string text;
    stop = false;
    source_(text, mode, key, stop);
    last_ = std::move(text);
  }
  Line Taken(int32_t key) const { return {last_.substr(0, kBrowseLineCapacity), key}; }

  // A page of the entries after the source's cursor; the line of the entry
  // with key k (when there is one) becomes the selected one, else line 1.
  // Nothing changes when the source has no entry there.
  bool FillPage(int32_t k) {
    const int32_t start = k;
    std::vector<Line> fresh;
    int remembered = 0;
    bool stop = false;
    while (static_cast<int>(fresh.size()) < Height()) {
      Call(kBrowseNext, k, stop);
      if (k != 0) {
        fresh.push_back(Taken(k));
        if (!remembered && k == start) remembered = static_cast<int>(fresh.size());
      }
      if (stop || k == 0) break;
    }
    if (fresh.empty()) return false;
    Lines = std::move(fresh);
    Selected = remembered ? remembered : 1;
    DrawPage();
    return true;
  }

  // Moves the source from the entry with key k in direction mode to the next
  // entry with a key of 1 or more; false at the end.
  bool Step(int32_t k, int mode, Line& found) {
    bool stop = false;
    Call(kBrowseAt, k, stop);
    for (;;) {
      Call(mode, k, stop);
      if (k >= 1) {
        found = Taken(k);
        return true;
      }
      if (stop || k == 0) return false;
    }
  }

  void LineUp() {
    if (Selected > 1) return Select(Selected - 1);
    Line found;
    if (!Step(Lines.front().Key, kBrowsePrevious, found)) return;
    Lines.insert(Lines.begin(), std::move(found));
    if (static_cast<int>(Lines.size()) > Height()) Lines.pop_back();
    DrawPage();
  }

  void LineDown() {
    if (Selected < static_cast<int>(Lines.size())) return Select(Selected + 1);
    if (static_cast<int>(Lines.size()) < Height()) return;  // the end is on this page
    Line found;
    if (!Step(Lines.back().Key, kBrowseNext, found)) return;
    Lines.erase(Lines.begin());
    Lines.push_back(std::move(found));
    DrawPage();
  }

  void PageDown() {
    int32_t k = Lines.back().Key;
    bool stop = false;
    Call(kBrowseAt, k, stop);
    FillPage(k);
  }

  void PageUp() {
    int32_t k = Lines.front().Key;
    bool stop = false;
    Call(kBrowseAt, k, stop);
    std::vector<Line> found;  // nearest first
    while (static_cast<int>(found.size()) < Height()) {
      Call(kBrowsePrevious, k, stop);
      if (k >= 1) found.push_back(Taken(k));
      if (stop || k == 0) break;
    }
    if (found.empty()) return;
    std::reverse(found.begin(), found.end());
    if (static_cast<int>(found.size()) < Height()) {
      // The start came first: the rest of the page follows the entries found.
      k = found.back().Key;
      Call(kBrowseAt, k, stop);
      while (static_cast<int>(found.size()) < Height()) {
        Call(kBrowseNext, k, stop);
        if (k >= 1) found.push_back(Taken(k));
        if (stop || k == 0) break;
      }
    }
    Lines = std::move(found);
    Selected = 1;
    DrawPage();
  }

  // Places the source on the entry with key k and fills the page from it.
  void PageFrom(int32_t k) {
    bool stop = false;
    Call(kBrowseAt, k, stop);
    int32_t before = k;
    Call(kBrowsePrevious, before, stop);
    FillPage(k);
  }

  // Home (direction kBrowseFirst) and End (kBrowseLast): the first or the
  // last entry of the source, with the page around it; the page's first or
  // last line where the source does not reach its ends.
  void ToEnd(int mode) {
    int32_t k = 0;
    bool stop = false;
    Call(mode, k, stop);
    const bool first = mode == kBrowseFirst;
    if (k < 1) return Select(first ? 1 : static_cast<int>(Lines.size()));
    for (size_t i = 0; i < Lines.size(); ++i) {
      if (Lines[i].Key == k) return Select(static_cast<int>(i) + 1);
    }
    if (first) return PageFrom(k);
    // The last entry ends the page; the entries before it fill it upwards.
    std::vector<Line> found{Taken(k)};  // nearest first
    while (static_cast<int>(found.size()) < Height()) {
      Call(kBrowsePrevious, k, stop);
      if (k >= 1) found.push_back(Taken(k));
      if (stop || k == 0) break;
    }
    std::reverse(found.begin(), found.end());
    Lines = std::move(found);
    Selected = static_cast<int>(Lines.size());
    DrawPage();
  }

  // The incremental search for SearchText; false when the source finds no
  // entry for it.
  bool RunSearch() {
    int32_t k = 0;
    bool stop = false;
    Call(kBrowseSearch, k, stop);
    if (k == 0) return false;
    int32_t before = k;
    Call(kBrowsePrevious, before, stop);
    FillPage(k);
    return true;
  }

  // The old row is drawn again rather than swapped back: swapping the
  // colours twice loses a bright foreground.
  void Select(int r) {
    if (r == Selected || r < 1 || r > static_cast<int>(Lines.size())) return;
    PointerHidden ph;
    console::LockUpdates();
    DrawRow(Selected);
    Selected = r;
    InvertRow(Selected);
    console::UnlockUpdates();
    console::RefreshScreen();
  }

  void DrawPage() {
    PointerHidden ph;
    console::LockUpdates();
    for (int r = 1; r <= Height(); ++r) DrawRow(r);
    InvertRow(Selected);
    console::UnlockUpdates();
    console::RefreshScreen();
  }

  // The bottom border as drawn, then the legend and the search text centred
  // on it.
  void DrawBottomLine() {
    PointerHidden ph;
    console::LockUpdates();
    console::RestoreRect(w_.X1, w_.Y2, w_.X2, w_.Y2, false, border_);
    const uint8_t attr = SwapColours(w_.FrameAttr);
    if (!legend_.empty()) Centred(legend_, attr);
    if (!SearchText.empty()) Centred(SearchText, attr);
    console::UnlockUpdates();
    console::RefreshScreen();
  }

  void ClearSearch() {
    if (SearchText.empty()) return;
    SearchText.clear();
    DrawBottomLine();
  }

  void ToggleMark() {
    const int32_t k = SelectedKey();
    const size_t at = MarkPosition(k);
    if (at != std::string::npos)
      MarkedKeys.erase(at, MarkOf(k).size());
    else
      MarkedKeys += MarkOf(k);
    DrawPage();
  }

 private:
  void DrawRow(int r) {
    const int width = Width();
    std::string shown;
    uint8_t attr = w_.BodyAttr;
    if (r <= static_cast<int>(Lines.size())) {
      const Line& line = Lines[static_cast<size_t>(r - 1)];
      const size_t w = static_cast<size_t>(width);
      shown = ShowHalf == '2' && line.Text.size() > w ? line.Text.substr(line.Text.size() - w)
                                                      : line.Text.substr(0, w);
      shown.resize(w, ' ');
      if (MarkingOn && w >= kMarkColumn)
        shown[kMarkColumn - 1] = MarkPosition(line.Key) != std::string::npos ? '+' : ' ';
      if (const size_t one = shown.find('\x01'); one != std::string::npos) {
        if (one > 0) attr = static_cast<uint8_t>(shown[one - 1]);
        shown[one] = ' ';
      }
    } else {
      shown.assign(static_cast<size_t>(width), ' ');
    }
    WriteAtScreen(w_.X1 + 1, w_.Y1 + r, shown, attr);
  }
  void InvertRow(int r) {
    if (r < 1 || r > static_cast<int>(Lines.size())) return;
    InvertArea(w_.X1 + 1, w_.Y1 + r, w_.X2 - 1, w_.Y1 + r);
  }
  void Centred(std::string_view t, uint8_t attr) {
    const int left = w_.X1 + 1, right = w_.X2 - 1;
    t = t.substr(0, static_cast<size_t>(std::max(right - left + 1, 0)));
    const int len = static_cast<int>(t.size());
    const int col = std::max(left + (right - left - len) / 2, left);
    WriteAtScreen(col, w_.Y2, t, attr);
  }

  Window& w_;
  const BrowseSource& source_;
  std::string legend_;
  console::CellBuffer border_;
  std::string last_;
};

}  // namespace

void BrowseList(int x1, int y1, int x2, int y2, std::string_view title, int frameSet,
                uint8_t background, uint8_t foreground, const BrowseSource& source,
                const BrowseSearch& search, int32_t& key) {
  (void)frameSet;
  (void)background;
  (void)foreground;
  // A window that leaves the screen or has no line inside is brought back
  // to the smallest that has one.
  x1 = std::clamp(x1, 1, 78);
  y1 = std::clamp(y1, 1, 23);
  x2 = std::clamp(x2, x1 + 2, 80);
  y2 = std::clamp(y2, y1 + 2, 25);

  Window w(x1, y1, x2, y2);
  w.SetTitle(title);
  w.SetTitleAttr(w.FrameAttr);
  w.SetBodyAttr(ResolveColour(ListColour));
  w.ShowVBar(1);
  w.Draw();
  std::string legend;
  if (MarkingOn) legend += kMarkLegend;
  if (search) legend += kSearchLegend;
  Browse b(w, source, legend);
  b.DrawBottomLine();

  bool stop = false;
  b.Call(kBrowseStart, key, stop);
  int32_t before = key;
  b.Call(kBrowsePrevious, before, stop);
  b.FillPage(key);
  SearchText.clear();
  if (b.Lines.empty()) {
    Prompt(kNothing, "");
    key = 0;
    w.Done();
    return;
  }

  for (;;) {
    console::SetCursorPos(1, b.Selected);
    console::RefreshScreen();
    uint8_t k = 0;
    w.GetKey(k);
    const bool navigation = k == keys::kUp || k == keys::kDown || k == keys::kPgUp ||
                            k == keys::kPgDn || k == keys::kHome || k == keys::kEnd ||
                            keys::IsMouseCode(k);
    if (navigation) b.ClearSearch();
    if (k == keys::kMouseLeftHeld || k == keys::kMouseLeftDown || k == keys::kMouseLeftDouble ||
        k == keys::kMouseLeftUp) {
      if (w.MouseInside()) {
        const int r = MouseY - w.Y1;
        if (r >= 1 && r <= static_cast<int>(b.Lines.size())) {
          b.Select(r);
          if (k == keys::kMouseLeftDouble) {
            key = b.SelectedKey();
            break;
          }
        }
      }
    } else if (k == keys::kEnter) {
      key = b.SelectedKey();
      break;
    } else if (k == keys::kEsc) {
      if (MarkedKeys.empty()) {
        key = 0;
        break;
      }
      if (Prompt(kMarkedQuestion, kMarkedButtons) == 2) {
        MarkedKeys.clear();
        key = 0;
        break;
      }
    } else if (k == keys::kUp) {
      b.LineUp();
    } else if (k == keys::kDown) {
      b.LineDown();
    } else if (k == keys::kPgDn) {
      b.PageDown();
    } else if (k == keys::kPgUp) {
      b.PageUp();
    } else if (k == keys::kHome) {
      b.ToEnd(kBrowseFirst);
    } else if (k == keys::kEnd) {
      b.ToEnd(kBrowseLast);
    } else if (k == keys::kLeft || k == keys::kRight) {
      ShowHalf = k == keys::kLeft ? '1' : '2';
      b.DrawPage();
    } else if (MarkingOn && (k == 'J' || k == 'j')) {
      b.ClearSearch();
      b.ToggleMark();
      b.LineDown();
    } else if (search && (k == 'K' || k == 'k')) {
      int32_t found = b.SelectedKey();
      if (search(found)) b.PageFrom(found);
    } else if (k == keys::kF9) {
      key = 0;
      if (BrowseF9) {
        BrowseF9(b.SelectedKey());
        b.DrawPage();
        b.DrawBottomLine();
      }
    } else if (!search && IsSearchChar(k)) {
      if (SearchText.size() < kSearchTextCapacity) {
        SearchText += static_cast<char>(k);
        if (!b.RunSearch()) {
          SearchText.pop_back();
          ErrorBeep();
        }
        b.DrawBottomLine();
      }
    } else if (!search && k == keys::kBackspace && !SearchText.empty()) {
      SearchText.pop_back();
      if (!b.RunSearch()) ErrorBeep();
      b.DrawBottomLine();
    }
  }
  w.Done();
}

// --- A numbered source ------------------------------------------------------------

void NumberedSource::operator()(std::string& text, int mode, int32_t& key, bool& stop) {
  ++Calls;
  stop = false;
  switch (mode) {
    case kBrowseStart:
      at_ = key >= 1 && key <= count_ ? key : 1;
      break;
    case kBrowseNext:
      if (at_ <= count_) ++at_;
      break;
    case kBrowsePrevious:
      if (at_ >= 1) --at_;
      break;
    case kBrowseAt:
      at_ = std::clamp(key, 0, count_ + 1);
      break;
    case kBrowseFirst:
    case kBrowseLast:
      // The ends are not offered: the cursor stays where it is.
      key = 0;
      text.clear();
      stop = true;
      return;
    case kBrowseSearch: {
      const std::string wanted = text::UpperOem(SearchText);
      int32_t lo = 1, hi = count_ + 1;  // the first entry not below wanted is in lo..hi
      while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (text::UpperOem(textOf_(mid)) < wanted)
          lo = mid + 1;
        else
          hi = mid;
      }
      at_ = lo;
      break;
    }
    default:
      break;
  }
  if (at_ >= 1 && at_ <= count_) {
    key = at_;
    text = textOf_(at_);
  } else {
    key = 0;
    text.clear();
    stop = true;
  }
}

void ResetBrowse() {
  ShowHalf = '1';
  SearchText.clear();
  MarkingOn = false;
  MarkedKeys.clear();
  BrowseF9 = nullptr;
}

}  // namespace ui
