// The "Button names" dialog as a user finds it: every mnemonic of the
// dialog unique, the keys' rows readable and found by their first letter,
// the assignment codes shown as the display's two characters.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "app/resources/resource.h"
#include "test_world.h"

namespace {

// The letter after "&" in a control's text, lower-cased; 0 for none.
char Mnemonic(const std::string& text) {
  const std::size_t at = text.find('&');
  if (at == std::string::npos || at + 1 >= text.size()) return 0;
  return static_cast<char>(std::tolower(static_cast<unsigned char>(text[at + 1])));
}

TEST(NamesDialogTemplateTest, EveryMnemonicIsUniqueWithinItsDialog) {
  for (int resource : {IDD_BUTTON_NAMES, IDD_ASSIGN_CODE}) {
    SCOPED_TRACE(resource);
    standin::DialogTemplate form;
    ASSERT_TRUE(standin::FindDialogTemplate(resource, &form));
    std::set<char> seen;
    for (const standin::DialogItem& item : form.items) {
      const char letter = Mnemonic(item.text);
      if (letter == 0) continue;
      EXPECT_TRUE(seen.insert(letter).second) << item.text;
    }
  }
}

class NamesSetupTest : public RunningProgram {
 protected:
  std::vector<std::string> Items(int list) {
    HWND box = GetDlgItem(standin::OpenDialog(), list);
    std::vector<std::string> items;
    const auto count = static_cast<int>(SendMessageA(box, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::string text(static_cast<std::size_t>(SendMessageA(box, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)), '\0');
      SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text[0]));
      items.push_back(text);
    }
    return items;
  }
};

// A row shows the name the key is spoken by without the blanks that speech
// needs, so a first letter finds it; the V-Pots' pushes, spoken as a blank,
// are named for the list.
TEST_F(NamesSetupTest, EachKeysRowShowsItsNameAndLabel) {
  ScratchDirectory folder;
  folder.Write("TVX.xml",
               "<names><ButtonLabel>Drums</ButtonLabel><ButtonID>8</ButtonID>"
               "<ButtonLabel>Mix &amp; master</ButtonLabel><ButtonID>62</ButtonID></names>");
  Start();
  Menu(IDM_OPTIONS_BUTTON_NAMES);
  const std::vector<std::string> rows = Items(IDC_KEYS_LIST);
  ASSERT_EQ(rows.size(), 127u);
  struct Case {
    std::size_t note;
    const char* row;
  };
  constexpr Case kCases[] = {
      {0, "Record Arm 1"},   {8, "solo 1: Drums"},      {16, "mute 1"},        {31, "select 8"},
      {32, "V-Pot push 1"},  {39, "V-Pot push 8"},      {62, "Function 9: Mix & master"},
      {94, "Play"},          {104, "unknown 104"},      {126, "unknown 126"},
  };
  for (const Case& test : kCases) EXPECT_EQ(rows[test.note], test.row) << test.note;
  Press(IDCANCEL);
}

// Shown as the display shows them: 256 x (first + 1) + (second + 1), the
// characters in the surface's set (1 to 26 the letters, 32 a blank, the
// dot lit from 64 on). A code no two characters give is shown by its
// number; of several labels for one code, the one spoken.
TEST_F(NamesSetupTest, AssignmentCodesAreShownAsTheDisplaysCharacters) {
  ScratchDirectory folder;
  folder.Write("TVX.xml",
               "<names><AssignLabel>Zero</AssignLabel>"
               "<AssignID>4367</AssignID><AssignLabel>Pan</AssignLabel>"
               "<AssignID>8498</AssignID><AssignLabel>Blank first</AssignLabel>"
               "<AssignID>16897</AssignID><AssignLabel>Dotted</AssignLabel>"
               "<AssignID>7200</AssignID><AssignLabel>Brackets</AssignLabel>"
               "<AssignID>4367</AssignID><AssignLabel>Panning</AssignLabel></names>");
  Start();
  Menu(IDM_OPTIONS_BUTTON_NAMES);
  EXPECT_EQ(Items(IDC_CODES_LIST), (std::vector<std::string>{"code 0: Zero", "PN: Panning", " 1: Blank first",
                                                             "A.@: Dotted", "[_: Brackets"}));
  Press(IDCANCEL);
}

}  // namespace
