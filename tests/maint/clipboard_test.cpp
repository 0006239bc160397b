#include "maint/clipboard.h"

#include <gtest/gtest.h>

#include "console/screen.h"
#include "maint/editor_fixture.h"
#include "maint/field_editor.h"
#include "platform/xvfb_server.h"
#include "text/literal.h"

namespace maint {
namespace {

using namespace console::keys;
using namespace text::literals;
using platform::testing::ScopedEnv;
using platform::testing::ShellOutput;
using testing::EventOf;

class ClipboardTest : public testing::EditorTest {};

TEST_F(ClipboardTest, TextsCrossInTheHostsCharacterSet) {
  const struct {
    std::string in;
    std::string utf8;
  } cases[] = {
      {"Árvíztűrő tükörfúrógép"_cp, "Árvíztűrő tükörfúrógép"},
      {"", ""},
      {"a\x10" "b", "a\x10" "b"},  // control bytes go out as they are
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(PutClipboardText(c.in));
    EXPECT_EQ(clipboard->Text, c.utf8);
    EXPECT_EQ(GetClipboardText(), c.in);  // and come back unchanged
  }
}

TEST_F(ClipboardTest, ForeignCharactersComeBackAsTheTextUtilitiesWriteThem) {
  const struct {
    std::string utf8;
    std::string want;
  } cases[] = {
      {"\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x93", "\"q\" -"},  // typographic quotes, dash
      {"\xE2\x82\xAC", "?"},                                  // euro sign
      {"\xE4\xB8\xAD", "?"},                                  // a letter no code page holds
      {"\xE2\x96\xBA", "\x10"},                               // the glyph of byte 16
      {"a\xFF" "b", "ab"},                                    // not UTF-8: dropped
      {"\xC3\xA4", "\x84"},                                   // ä is a letter of code page 852
  };
  for (const auto& c : cases) {
    clipboard->Text = c.utf8;
    EXPECT_EQ(GetClipboardText(), c.want) << c.utf8;
  }
}

TEST_F(ClipboardTest, LongTextsAreCutTo255Characters) {
  clipboard->Text = std::string(300, 'x');
  EXPECT_EQ(GetClipboardText(), std::string(255, 'x'));
  clipboard->Text = std::string(254, 'x') + "\xC5\x91\xC5\x91";  // ő ő
  EXPECT_EQ(GetClipboardText(), std::string(254, 'x') + "\x8B");
}

TEST_F(ClipboardTest, FailuresGiveTheEmptyTextAndFalse) {
  clipboard->Text = "old";
  clipboard->Fail = true;
  EXPECT_FALSE(PutClipboardText("x"));
  EXPECT_EQ(GetClipboardText(), "");
}

TEST_F(ClipboardTest, FieldCopiesAndPastesThroughARealXClipboard) {
  platform::testing::XvfbServer x;
  ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start (Debian package xvfb)";
  ScopedEnv w("WAYLAND_DISPLAY", nullptr), d("DISPLAY", x.Display().c_str());
  ASSERT_EQ(platform::SessionClipboardWay(), platform::ClipboardWay::kXclip);
  platform::SetClipboard(platform::MakeSessionClipboard());

  // Copy out of a field: read back by xclip as UTF-8.
  guard->At(1, EventOf(kCtrlIns));
  guard->At(300, EventOf(kEnter));  // the notice
  guard->At(300, EventOf(kEnter));
  std::string text = "TÜKÖRFÚRÓGÉP"_cp;
  uint8_t key = 0;
  EditField(text, 'C', 20, 0, false, "", 5, 5, StandardExits(), key);
  EXPECT_EQ(ShellOutput("xclip -selection clipboard -out"), "TÜKÖRFÚRÓGÉP");

  // Put there by another program: pasted into a field in code page 852.
  ShellOutput("printf '%s' 'árvíztűrő' | xclip -selection clipboard -in >/dev/null 2>&1");
  Type({kPaste, kEnter});
  text.clear();
  UpperInput = 0;
  EditField(text, 'C', 12, 0, false, "", 5, 5, StandardExits(), key);
  EXPECT_EQ(text, "árvíztűrő   "_cp);
}

TEST_F(ClipboardTest, ScreenAreaComesBackAtItsPlace) {
  FillPattern();
  const auto before = Screen();
  console::SetTextWindow(11, 6, 30, 9);
  ScreenAreaBuffer buffer;
  SaveScreenArea(buffer, true);
  EXPECT_EQ(buffer.size(), static_cast<size_t>(80 * 25));
  // The saved cells sit at their own screen positions.
  EXPECT_EQ(buffer[(6 - 1) * 80 + (11 - 1)], before[(6 - 1) * 80 + (11 - 1)]);
  EXPECT_EQ(buffer[(9 - 1) * 80 + (30 - 1)], before[(9 - 1) * 80 + (30 - 1)]);
  EXPECT_EQ(buffer[0], 0);  // outside the window: not read

  console::FillRect(1, 1, 80, 25, 'Z', 0x1F);
  RestoreScreenArea(buffer, true);
  EXPECT_TRUE(buffer.empty());
  const auto after = Screen();
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const size_t i = static_cast<size_t>((row - 1) * 80 + col - 1);
      const bool inside = row >= 6 && row <= 9 && col >= 11 && col <= 30;
      EXPECT_EQ(after[i], inside ? before[i] : platform::MakeCell('Z', 0x1F)) << row << "," << col;
    }

  // A buffer never filled leaves the screen alone.
  ScreenAreaBuffer empty;
  RestoreScreenArea(empty, false);
  EXPECT_EQ(Screen(), after);
}

}  // namespace
}  // namespace maint
