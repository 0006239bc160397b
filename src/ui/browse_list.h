// The browse list: an arbitrarily long ordered set of entries (typically the
// records of a data file in index order) that a caller's data source hands
// over one entry at a time. The list keeps one screen page in memory, scrolls
// by lines and pages, finds entries by typing the beginning of their text or
// through the caller's search dialog, and returns the chosen entry's key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ui {

// What a data source is asked to do. The source is a cursor over the
// caller's ordered entries: every call moves the cursor and gives the entry's
// text and key (key 0 when there is no entry), and sets stop when the end in
// that direction is reached.
enum BrowseMode : int {
  kBrowseStart = 0,     // prepare; place the cursor on the entry to show first
                        // (key: the caller's key, may be updated)
  kBrowseNext = 1,      // the entry after the cursor
  kBrowsePrevious = 2,  // the entry before the cursor
  kBrowseAt = 3,        // place the cursor on the entry whose key is given
  kBrowseSearch = 4,    // place the cursor on the first entry that matches
                        // SearchText and give its key
  // Optional: a source that can reach the ends of its entries places the
  // cursor on the first (last) entry and gives its key; one that cannot
  // gives key 0 and sets stop, and Home (End) then stays on the page.
  kBrowseFirst = 5,
  kBrowseLast = 6,
};
using BrowseSource = std::function<void(std::string& text, int mode, int32_t& key, bool& stop)>;
// Asks the user for a search value; true and the found entry's key when
// something was found.
using BrowseSearch = std::function<bool(int32_t& key)>;

// '1' shows the first width characters of each line, '2' the last ones.
extern char ShowHalf;
// The characters typed so far for the incremental search.
extern std::string SearchText;
// Set: every browse list lets the user mark entries with J.
extern bool MarkingOn;
// The key of every marked entry as 8 zero-filled digits and ";", in the
// order of marking. Kept from one list to the next.
extern std::string MarkedKeys;
// Called with the selected entry's key when F9 is pressed, or none.
extern void (*BrowseF9)(int32_t key);

// A line's text is kept to this many characters.
inline constexpr size_t kBrowseLineCapacity = 156;

// Shows the entries of source in the window (x1, y1)-(x2, y2) (the standard
// double frame, ListColour; frameSet and the colours are accepted for
// callers and have no effect) and reads keys. On Enter key receives the
// selected entry's key; on Esc 0. key is also the entry to start on, as
// the source's start understands it. search may be none: then typing
// searches through the source. A source without entries gives the notice
// "Nincs!" and key 0.
//
// Keys: Up, Down (scrolling at the page's ends), PgUp, PgDn, Home, End (the
// first and the last entry where the source reaches them, kBrowseFirst and
// kBrowseLast; otherwise the page's first and last line), Left and Right (ShowHalf), K with a search
// dialog, J while MarkingOn, F9, typed characters and Backspace (without a
// search dialog), a click or double click on a line. A line whose text holds
// the byte 1 is drawn in the attribute of the byte before it.
void BrowseList(int x1, int y1, int x2, int y2, std::string_view title, int frameSet,
                uint8_t background, uint8_t foreground, const BrowseSource& source,
                const BrowseSearch& search, int32_t& key);

// A data source over entries numbered 1..count, whose texts textOf gives in
// ascending order of their upper-cased (UpperOem) form; an entry's key is
// its number. The search places the cursor on the first entry not below
// SearchText (in the same order). It does not offer its ends (Home and End
// stay on the page). Counts its calls.
class NumberedSource {
 public:
  NumberedSource(int32_t count, std::function<std::string(int32_t)> textOf)
      : count_(count), textOf_(std::move(textOf)) {}
  void operator()(std::string& text, int mode, int32_t& key, bool& stop);

  int64_t Calls = 0;

 private:
  int32_t count_;
  std::function<std::string(int32_t)> textOf_;
  int32_t at_ = 0;  // the cursor: 0 before the first entry, count + 1 after the last
};

// Back to the values before start-up (tests).
void ResetBrowse();

}  // namespace ui
