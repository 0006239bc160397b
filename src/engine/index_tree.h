// What the two sides of the index code share (index_change.cpp adds and
// deletes keys, index_search.cpp finds and walks them): the binary search of
// one page, the child below a position, and a key cut to the index's length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/index_file.h"
#include "engine/index_page.h"

namespace engine {

// The key cut to the index's key length.
inline void CutKey(std::string& key, int keyLength) {
  if (key.size() > static_cast<size_t>(keyLength)) key.resize(static_cast<size_t>(keyLength));
}

// Where a page search ended.
struct PageSearch {
  bool Found = false;
  int K = 0;  // the item found
  int R = 0;  // items below the key: the descent goes on in child R
};

// Binary search of one page for (key, reference).
inline PageSearch SearchPage(const IndexFile& ix, const uint8_t* p, std::string_view key, int32_t ref) {
  PageSearch s;
  int L = 1;
  int R = page::Count(p);
  if (R == 0) return s;
  int K = 0;
  do {
    K = (L + R) / 2;
    const uint8_t* item = page::Item(p, K);
    const int cmp = CompareEntries(key, page::Key(item), ref, page::Reference(item), ix.AllowDuplicates);
    if (cmp <= 0) R = K - 1;
    if (cmp >= 0) L = K + 1;
  } while (R >= L);
  s.Found = L - R > 1;
  s.K = K;
  s.R = R;
  return s;
}

// The child below position r of a page: 0 the left child, else item r's right
// child.
inline int32_t ChildAt(const uint8_t* p, int r) {
  return r == 0 ? page::LeftChild(p) : page::RightChild(page::Item(p, r));
}

// A split of a full page (index_change.cpp). Gather: the page's 32 items
// with `item` placed after position r, in order, into all. Spread: the first
// 16 of them become p's items (p's items 17..32 keep their bytes), the 17th
// goes to `up` with newPage as its right child, and the last 16 become the
// items of q, a new page of zeros, whose left child is the 17th item's right
// child; both counts become 16.
void GatherSplit(const uint8_t* p, int r, const uint8_t* item,
                 uint8_t (&all)[kPageItems + 1][kItemSize]);
void SpreadSplit(const uint8_t (&all)[kPageItems + 1][kItemSize], uint8_t* p, uint8_t* q,
                 int32_t newPage, uint8_t* up);
// A page that is not full takes `item` after position r.
void PlaceItem(uint8_t* p, int r, const uint8_t* item);

}  // namespace engine
