/*
 * Centres the text's first 80 characters on row 1 of the current text window, in the current
 * attribute.
 */
#include "ui/top_line.h"

#include "console/screen.h"

namespace ui {

void ShowTopLine(std::string_view text) {
  console::PutTextCentred(text.substr(0, 80), 1, console::GetTextAttr());
}

}  // namespace ui
