#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/resources/resource.h"
#include "app/surface_bridge.h"
#include "test_world.h"

namespace {

// Window, dialog and control styles as the templates must carry them.
constexpr DWORD kPopup = 0x80000000;       // WS_POPUP
constexpr DWORD kCaption = 0x00C00000;     // WS_CAPTION
constexpr DWORD kSysMenu = 0x00080000;     // WS_SYSMENU
constexpr DWORD kModalFrame = 0x00000080;  // DS_MODALFRAME
constexpr DWORD kSetFont = 0x00000040;     // DS_SETFONT
constexpr DWORD kBorder = 0x00800000;      // WS_BORDER
constexpr DWORD kVScroll = 0x00200000;     // WS_VSCROLL
constexpr DWORD kTabStop = 0x00010000;     // WS_TABSTOP
constexpr DWORD kNotify = 0x00000001;      // LBS_NOTIFY
constexpr DWORD kSort = 0x00000002;        // LBS_SORT
constexpr DWORD kNoIntegralHeight = 0x00000100;  // LBS_NOINTEGRALHEIGHT
constexpr DWORD kDefPushButton = 0x00000001;     // BS_DEFPUSHBUTTON
constexpr DWORD kButtonType = 0x0000000F;
constexpr DWORD kStaticType = 0x0000001F;  // SS_TYPEMASK; SS_LEFT is 0

void StoreAll(DWORD dawIn, DWORD dawOut, DWORD surfaceIn, DWORD surfaceOut) {
  standin::SetRegistryDword("DAW MIDI In", dawIn);
  standin::SetRegistryDword("DAW MIDI Out", dawOut);
  standin::SetRegistryDword("Mackie MIDI In", surfaceIn);
  standin::SetRegistryDword("Mackie MIDI Out", surfaceOut);
}

struct SetupDialog {
  int resource;
  WORD command;
  const char* title;
  int inputList;
  int outputList;
};
constexpr SetupDialog kDawSetup{IDD_DAW_SETUP, IDM_OPTIONS_DAW_SETUP, "DAW MIDI Setup",
                                IDC_DAW_IN_LIST, IDC_SURFACE_OUT_LIST};
constexpr SetupDialog kButtonSetup{IDD_BUTTON_SETUP, IDM_OPTIONS_BUTTON_SETUP,
                                   "MIDI Button Setup  ", IDC_SURFACE_IN_LIST, IDC_DAW_OUT_LIST};

standin::DialogTemplate DialogTemplateOf(int resource) {
  standin::DialogTemplate form;
  EXPECT_TRUE(standin::FindDialogTemplate(resource, &form)) << resource;
  return form;
}

TEST(DialogTemplateTest, TheDawSetupDialogHasItsFormControlsAndTabOrder) {
  const standin::DialogTemplate form = DialogTemplateOf(kDawSetup.resource);
  EXPECT_EQ(form.title, kDawSetup.title);
  EXPECT_EQ(form.style, kPopup | kCaption | kSysMenu | kModalFrame | kSetFont);
  EXPECT_EQ(form.cx, 186);
  EXPECT_EQ(form.cy, 90);
  EXPECT_EQ(form.font, "MS Sans Serif");
  EXPECT_EQ(form.pointSize, 8);

  // Template order is tab order; each label comes right before its list.
  struct Expected {
    int id;
    const char* className;
    const char* text;
  };
  const Expected expected[] = {
      {IDC_IN_PORT_LABEL, "Static", "MIDI &In port:"}, {kDawSetup.inputList, "ListBox", ""},
      {IDC_OUT_PORT_LABEL, "Static", "MIDI &Out port:"}, {kDawSetup.outputList, "ListBox", ""},
      {IDOK, "Button", "OK"}, {IDCANCEL, "Button", "Cancel"}};
  ASSERT_EQ(form.items.size(), std::size(expected));
  for (std::size_t i = 0; i < form.items.size(); ++i) {
    const standin::DialogItem& item = form.items[i];
    EXPECT_EQ(item.id, expected[i].id) << i;
    EXPECT_EQ(item.className, expected[i].className) << i;
    EXPECT_EQ(item.text, expected[i].text) << i;
    EXPECT_GE(item.x, 0);
    EXPECT_GE(item.y, 0);
    EXPECT_LE(item.x + item.cx, form.cx) << "control " << item.id << " leaves the dialog";
    EXPECT_LE(item.y + item.cy, form.cy) << "control " << item.id << " leaves the dialog";
  }
  for (const standin::DialogItem& list : {form.items[1], form.items[3]}) {
    const DWORD wanted = kBorder | kVScroll | kTabStop | kNotify | kNoIntegralHeight;
    EXPECT_EQ(list.style & wanted, wanted) << list.id;
    EXPECT_EQ(list.style & kSort, 0u) << list.id << ": item k + 1 must stay device k";
  }
  EXPECT_EQ(form.items[0].style & kStaticType, 0u) << "left-aligned";
  EXPECT_EQ(form.items[2].style & kStaticType, 0u) << "left-aligned";
  EXPECT_EQ(form.items[4].style & (kButtonType | kTabStop), kDefPushButton | kTabStop);
  EXPECT_EQ(form.items[5].style & (kButtonType | kTabStop), kTabStop);
}

// The two setup dialogs share one layout: the button setup dialog is checked
// against the DAW setup dialog as the compiled resources hold it, every
// style and position included, so neither can drift from the other.
TEST(DialogTemplateTest, TheButtonSetupDialogIsTheDawSetupLayoutWithItsOwnTitleAndLists) {
  const standin::DialogTemplate daw = DialogTemplateOf(kDawSetup.resource);
  const standin::DialogTemplate button = DialogTemplateOf(kButtonSetup.resource);
  EXPECT_EQ(button.title, kButtonSetup.title);
  EXPECT_EQ(button.style, daw.style);
  EXPECT_EQ(button.cx, daw.cx);
  EXPECT_EQ(button.cy, daw.cy);
  EXPECT_EQ(button.font, daw.font);
  EXPECT_EQ(button.pointSize, daw.pointSize);
  ASSERT_EQ(button.items.size(), daw.items.size());
  const auto ownId = [](int dawId) {
    if (dawId == kDawSetup.inputList) return kButtonSetup.inputList;
    if (dawId == kDawSetup.outputList) return kButtonSetup.outputList;
    return dawId;
  };
  for (std::size_t i = 0; i < daw.items.size(); ++i) {
    const standin::DialogItem& mine = button.items[i];
    const standin::DialogItem& theirs = daw.items[i];
    EXPECT_EQ(mine.id, ownId(theirs.id)) << i;
    EXPECT_EQ(mine.className, theirs.className) << i;
    EXPECT_EQ(mine.text, theirs.text) << i;
    EXPECT_EQ(mine.style, theirs.style) << i;
    EXPECT_EQ((std::array<short, 4>{mine.x, mine.y, mine.cx, mine.cy}),
              (std::array<short, 4>{theirs.x, theirs.y, theirs.cx, theirs.cy}))
        << i;
  }
}

TEST(DialogTemplateTest, TheAboutBoxClosesWithAnOkButtonOfIdOne) {
  const standin::DialogTemplate form = DialogTemplateOf(IDD_ABOUT);
  EXPECT_EQ(form.title, "About Tallyvox Lite");
  // A modal frame like the setup dialogs'.
  EXPECT_EQ(form.style, DialogTemplateOf(kDawSetup.resource).style);
  std::vector<std::string> texts;
  int okButtons = 0;
  for (const standin::DialogItem& item : form.items) {
    texts.push_back(item.text);
    if (item.id == IDOK && item.className == "Button" && item.text == "OK") ++okButtons;
  }
  EXPECT_EQ(okButtons, 1);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Tallyvox Lite"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Version 1.0.0"), texts.end());
}

// Standard check boxes with their own mnemonics, then OK and Cancel, in tab
// order, so a screen reader names each and says whether it is checked.
TEST(DialogTemplateTest, TheSpeechOptionsAreTwoCheckBoxesThenOkAndCancel) {
  const standin::DialogTemplate form = DialogTemplateOf(IDD_SPEECH_OPTIONS);
  EXPECT_EQ(form.title, "Speech options");
  EXPECT_EQ(form.style, DialogTemplateOf(kDawSetup.resource).style);
  constexpr DWORD kAutoCheckBox = 0x00000003;  // BS_AUTOCHECKBOX
  struct Expected {
    int id;
    const char* text;
    DWORD type;
  };
  const Expected expected[] = {{IDC_SPEAK_CHANGES, "Speak only &changes", kAutoCheckBox},
                               {IDC_SPEAK_VALUES, "Speak &values the DAW shows", kAutoCheckBox},
                               {IDOK, "OK", kDefPushButton},
                               {IDCANCEL, "Cancel", 0}};
  ASSERT_EQ(form.items.size(), std::size(expected));
  for (std::size_t i = 0; i < form.items.size(); ++i) {
    const standin::DialogItem& item = form.items[i];
    EXPECT_EQ(item.id, expected[i].id) << i;
    EXPECT_EQ(item.className, "Button") << i;
    EXPECT_EQ(item.text, expected[i].text) << i;
    EXPECT_EQ(item.style & (kButtonType | kTabStop), expected[i].type | kTabStop) << i;
    EXPECT_LE(item.x + item.cx, form.cx) << "control " << item.id << " leaves the dialog";
    EXPECT_LE(item.y + item.cy, form.cy) << "control " << item.id << " leaves the dialog";
  }
}

using SetupDialogTest = RunningProgram;

TEST_F(SetupDialogTest, ASetupCommandQueuedBehindFileExitDoesNothing) {
  standin::AddMidiIn("In");
  standin::AddMidiOut("Out");
  StoreAll(0, 247, 247, 0);
  Start();
  TakeTrace();
  HWND window = standin::FindProgramWindow("Tallyvox Lite");
  standin::PostToWindow(window, WM_COMMAND, IDM_FILE_EXIT, 0);
  standin::PostToWindow(window, WM_COMMAND, IDM_OPTIONS_DAW_SETUP, 0);
  standin::PostToWindow(window, WM_COMMAND, IDM_OPTIONS_BUTTON_SETUP, 0);
  ui.join();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"close in \"In\"", "close out \"Out\""}));
}

TEST_F(SetupDialogTest, ListsHoldNoneThenEveryDeviceAndPreselectTheStoredOne) {
  struct Case {
    const char* what;
    std::vector<std::string> devices;
    DWORD stored;
    int selected;
  };
  const Case cases[] = {
      {"stored device", {"MCU Pro", "loopMIDI"}, 1, 2},
      {"stored 247: the first device", {"MCU Pro", "loopMIDI"}, 247, 1},
      {"a device that is gone: None", {"MCU Pro", "loopMIDI"}, 2, 0},
      {"only the low eight bits", {"MCU Pro", "loopMIDI"}, 0x101, 2},
      {"a name that begins the one before it", {"USB MIDI 2", "USB MIDI"}, 1, 2},
      {"a name another begins with", {"USB MIDI", "USB MIDI 2"}, 0, 1},
      {"two devices of one name", {"MCU", "MCU"}, 1, 2},
      {"no devices, stored 247", {}, 247, 0},
      {"no devices, stored 0", {}, 0, 0},
  };
  for (const Case& c : cases) {
    for (const SetupDialog& setup : {kDawSetup, kButtonSetup}) {
      SCOPED_TRACE(std::string(c.what) + " in " + setup.title);
      standin::Reset();
      for (const std::string& name : c.devices) {
        standin::AddMidiIn(name);
        standin::AddMidiOut(name);
      }
      StoreAll(247, 247, 247, 247);
      Start();
      // Stored only now, so start-up opens nothing; the dialog reads the
      // registry afresh.
      StoreAll(c.stored, c.stored, c.stored, c.stored);
      Menu(setup.command);
      HWND dialog = standin::OpenDialog();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(standin::WindowTitle(dialog), setup.title);
      std::vector<std::string> items = {"None"};
      items.insert(items.end(), c.devices.begin(), c.devices.end());
      for (int list : {setup.inputList, setup.outputList}) {
        EXPECT_EQ(standin::ListItems(dialog, list), items) << list;
        EXPECT_EQ(standin::ListSelection(dialog, list), c.selected) << list;
      }
      EXPECT_EQ(standin::FocusedControlId(), setup.inputList);
      Press(IDCANCEL);
      EXPECT_EQ(standin::OpenDialog(), nullptr);
      Stop();
    }
  }
}

TEST_F(SetupDialogTest, TheListsAreReadAfreshEachTime) {
  standin::AddMidiIn("MCU");
  StoreAll(247, 247, 247, 247);
  Start();
  Menu(IDM_OPTIONS_DAW_SETUP);
  Press(IDCANCEL);
  standin::AddMidiIn("Plugged in later");
  Menu(IDM_OPTIONS_DAW_SETUP);
  EXPECT_EQ(standin::ListItems(standin::OpenDialog(), IDC_DAW_IN_LIST),
            (std::vector<std::string>{"None", "MCU", "Plugged in later"}));
}

TEST_F(SetupDialogTest, TheFailureBoxBelongsToTheListOfTheDeviceThatFailed) {
  standin::AddMidiIn("Held in", true);
  standin::AddMidiOut("Held out", true);
  StoreAll(247, 247, 247, 247);
  Start();
  Menu(IDM_OPTIONS_DAW_SETUP);
  HWND inputList = GetDlgItem(standin::OpenDialog(), IDC_DAW_IN_LIST);
  Press(IDOK);
  // The input list is the last to fail.
  EXPECT_EQ(standin::LastMessageBoxOwner(), inputList);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{
                             "dialog \"DAW MIDI Setup\"",
                             "box \"Error!\" \"Held out failed to open.\" information",
                             "box \"Error!\" \"Held in failed to open.\" information",
                             "end-dialog \"DAW MIDI Setup\" 1"}));
}

TEST_F(SetupDialogTest, ADialogThatCannotBeCreatedShowsItsOwnBox) {
  struct Case {
    WORD command;
    const char* text;
  };
  StoreAll(247, 247, 247, 247);
  standin::SetDialogCreationFails(true);
  Start();
  for (const Case& c : {Case{IDM_OPTIONS_DAW_SETUP, "DAW setup dialog failed!"},
                        Case{IDM_OPTIONS_BUTTON_SETUP, "Button setup dialog failed!"},
                        Case{IDM_HELP_ABOUT, "Help|About dialog failed!"}}) {
    Menu(c.command);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"box \"Error!\" \"" + std::string(c.text) +
                                                     "\" information"}));
    EXPECT_EQ(standin::LastMessageBoxOwner(), standin::FindProgramWindow("Tallyvox Lite"));
  }
}

// The About box names the route that speaks at the moment it opens, so a
// reader started while the program runs shows at the next opening. Escape
// closes it as OK does.
TEST_F(SetupDialogTest, TheAboutBoxNamesTheRouteThatSpeaksAsItOpens) {
  struct Case {
    bool jaws, nvda;
    const char* line;
  };
  StoreAll(247, 247, 247, 247);
  Start();
  for (const Case& c : {Case{false, true, "Speech: NVDA"}, Case{false, false, "Speech: SAPI"},
                        Case{true, true, "Speech: JAWS"}}) {
    standin::Readers readers;
    readers.jaws = c.jaws;
    readers.nvda = c.nvda;
    standin::SetReaders(readers);
    Menu(IDM_HELP_ABOUT);
    EXPECT_EQ(standin::ControlText(standin::OpenDialog(), IDC_ABOUT_SPEECH), c.line);
    Press(IDCANCEL);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"dialog \"About Tallyvox Lite\"",
                                                     "end-dialog \"About Tallyvox Lite\" 2"}))
        << c.line;
  }
}

TEST_F(SetupDialogTest, HelpOpensTheFileBesideTheProgramWhereverItIsInstalled) {
  standin::SetModuleFileName("D:\\Music Tools\\Tallyvox\\TallyvoxLite.exe");
  StoreAll(247, 247, 247, 247);
  Start();
  Menu(IDM_HELP_TOPICS);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{
                             "shell \"open\" \"TVXLite.chm\" \"D:\\\\Music Tools\\\\Tallyvox\\\\\""}));
}

}  // namespace
