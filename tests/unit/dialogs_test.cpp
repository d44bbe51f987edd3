#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
constexpr DWORD kHScroll = 0x00100000;     // WS_HSCROLL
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
  EXPECT_EQ(form.cx, 270);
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
    // Sideways too: a name wider than the list scrolls into view.
    const DWORD wanted = kBorder | kVScroll | kHScroll | kTabStop | kNotify | kNoIntegralHeight;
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
  standin::PostToWindow(window, WM_COMMAND, IDM_OPTIONS_EXTENDER_SETUP, 0);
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
                        Case{IDM_OPTIONS_EXTENDER_SETUP, "Extender setup dialog failed!"},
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

// A screen reader user moves through the extender dialog with Tab and the
// labels' mnemonics: template order is tab order and reads top to bottom;
// each list has a label of its own right before it; every mnemonic is
// unique; the two places are a radio group of their own, named by its
// group box.
// Two rows of two device lists: template order, the tab order, must still
// read as the eye does, left to right along a row, then down.
TEST(DialogTemplateTest, TheExtenderSetupReadsInRowsWithALabelRightAboveEachList) {
  const standin::DialogTemplate form = DialogTemplateOf(IDD_EXTENDER_SETUP);
  EXPECT_EQ(form.title, "Extender setup");
  EXPECT_EQ(form.style, DialogTemplateOf(kDawSetup.resource).style);
  constexpr DWORD kGroupBox = 0x00000007;         // BS_GROUPBOX
  constexpr DWORD kAutoRadioButton = 0x00000009;  // BS_AUTORADIOBUTTON
  constexpr DWORD kGroup = 0x00020000;            // WS_GROUP
  struct Expected {
    int id;
    const char* className;
    const char* text;
  };
  const Expected expected[] = {{IDC_EXTENDER_LABEL, "Static", "&Extender:"},
                               {IDC_EXTENDER_LIST, "ListBox", ""},
                               {IDC_XT_DAW_IN_LABEL, "Static", "MIDI &from the DAW:"},
                               {IDC_XT_DAW_IN_LIST, "ListBox", ""},
                               {IDC_XT_DAW_OUT_LABEL, "Static", "MIDI &to the DAW:"},
                               {IDC_XT_DAW_OUT_LIST, "ListBox", ""},
                               {IDC_XT_IN_LABEL, "Static", "MIDI from the e&xtender:"},
                               {IDC_XT_IN_LIST, "ListBox", ""},
                               {IDC_XT_OUT_LABEL, "Static", "MIDI to the exte&nder:"},
                               {IDC_XT_OUT_LIST, "ListBox", ""},
                               {IDC_XT_PLACE_GROUP, "Button", "Where the extender stands"},
                               {IDC_XT_LEFT, "Button", "&Left of the main unit"},
                               {IDC_XT_RIGHT, "Button", "&Right of the main unit"},
                               {IDOK, "Button", "OK"},
                               {IDCANCEL, "Button", "Cancel"}};
  ASSERT_EQ(form.items.size(), std::size(expected));
  std::string mnemonics;
  // The last control that is not a list; a list is placed by its label.
  const standin::DialogItem* previous = nullptr;
  for (std::size_t i = 0; i < form.items.size(); ++i) {
    const standin::DialogItem& item = form.items[i];
    SCOPED_TRACE(item.text);
    EXPECT_EQ(item.id, expected[i].id) << i;
    EXPECT_EQ(item.className, expected[i].className) << i;
    EXPECT_EQ(item.text, expected[i].text) << i;
    EXPECT_GE(item.x, 0);
    EXPECT_GE(item.y, 0);
    EXPECT_LE(item.x + item.cx, form.cx) << "control " << item.id << " leaves the dialog";
    EXPECT_LE(item.y + item.cy, form.cy) << "control " << item.id << " leaves the dialog";
    if (item.className != "ListBox" && previous != nullptr) {
      EXPECT_TRUE(item.y > previous->y || (item.y == previous->y && item.x > previous->x))
          << "tab order goes back from " << previous->text;
    }
    if (item.className != "ListBox") previous = &item;
    const std::size_t amp = item.text.find('&');
    if (amp != std::string::npos && amp + 1 < item.text.size()) {
      const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(item.text[amp + 1])));
      EXPECT_EQ(mnemonics.find(key), std::string::npos) << "mnemonic " << key << " twice";
      mnemonics += key;
    }
    if (item.className == "ListBox") {
      const DWORD wanted = kBorder | kVScroll | kTabStop | kNotify;
      EXPECT_EQ(item.style & wanted, wanted);
      EXPECT_EQ(item.style & kSort, 0u) << "item k + 1 must stay device k";
      const standin::DialogItem& label = form.items[i - 1];
      EXPECT_EQ(label.className, "Static") << "a list without its own label";
      EXPECT_EQ(label.style & kStaticType, 0u) << "left-aligned";
      EXPECT_EQ(label.x, item.x) << "a label beside another list";
      EXPECT_LE(label.y + label.cy, item.y) << "a label not above its list";
      if (item.id != IDC_EXTENDER_LIST) {
        EXPECT_EQ(item.style & kHScroll, kHScroll) << "a device name wider than the list cannot scroll into view";
      }
    }
  }
  EXPECT_EQ(form.items[10].style & kButtonType, kGroupBox);
  EXPECT_EQ(form.items[11].style & (kButtonType | kGroup | kTabStop), kAutoRadioButton | kGroup | kTabStop);
  EXPECT_EQ(form.items[12].style & (kButtonType | kGroup), kAutoRadioButton);
  EXPECT_EQ(form.items[13].style & (kButtonType | kGroup | kTabStop), kDefPushButton | kGroup | kTabStop)
      << "OK ends the radio group";
  EXPECT_EQ(form.items[14].style & (kButtonType | kTabStop), kTabStop);
}

void StoreName(const char* port, const std::string& name) {
  std::vector<std::uint8_t> bytes(name.begin(), name.end());
  bytes.push_back(0);
  standin::SetSetting("Devices", port, REG_SZ, bytes);
}

// A device chosen earlier that is only away (unplugged, its loopback
// program not started) stays in the list, marked, and selected, so that OK
// does not replace it with "None". Without a stored name nothing can be
// said of it: "None", as before names were kept.
TEST_F(SetupDialogTest, ADeviceStoredByNameThatIsAwayStaysInTheListSelected) {
  struct Case {
    const char* what;
    DWORD stored;
    const char* name;
    std::vector<std::string> items;
    int selected;
  };
  const Case cases[] = {
      {"listed at its number", 1, "MCU", {"None", "Keys", "MCU"}, 2},
      {"listed at another number", 0, "MCU", {"None", "Keys", "MCU"}, 2},
      {"away, its number past the list", 5, "XT", {"None", "Keys", "MCU", "XT (not connected)"}, 3},
      {"away, its number another device's", 1, "XT", {"None", "Keys", "MCU", "XT (not connected)"}, 3},
      {"away, no name stored", 5, "", {"None", "Keys", "MCU"}, 0},
  };
  for (const Case& c : cases) {
    for (const SetupDialog& setup : {kDawSetup, kButtonSetup}) {
      SCOPED_TRACE(std::string(c.what) + " in " + setup.title);
      standin::Reset();
      for (const char* name : {"Keys", "MCU"}) {
        standin::AddMidiIn(name);
        standin::AddMidiOut(name);
      }
      StoreAll(247, 247, 247, 247);
      Start();
      StoreAll(c.stored, c.stored, c.stored, c.stored);
      if (*c.name != '\0') {
        for (const char* port : {"DAW MIDI In", "DAW MIDI Out", "Mackie MIDI In", "Mackie MIDI Out"}) {
          StoreName(port, c.name);
        }
      }
      Menu(setup.command);
      HWND dialog = standin::OpenDialog();
      ASSERT_NE(dialog, nullptr);
      for (int list : {setup.inputList, setup.outputList}) {
        EXPECT_EQ(standin::ListItems(dialog, list), c.items) << list;
        EXPECT_EQ(standin::ListSelection(dialog, list), c.selected) << list;
      }
      Press(IDCANCEL);
      Stop();
    }
  }
}

// Picking "None" over the absent device is the user's choice, and stored.
TEST_F(SetupDialogTest, NoneChosenOverADeviceThatIsAwayIsStored) {
  standin::AddMidiIn("DAW in");
  standin::AddMidiOut("DAW out");
  StoreAll(0, 0, 3, 3);
  StoreName("Mackie MIDI In", "MCU");
  StoreName("Mackie MIDI Out", "MCU");
  Start();
  Menu(IDM_OPTIONS_DAW_SETUP);
  EXPECT_EQ(standin::ListItems(standin::OpenDialog(), IDC_SURFACE_OUT_LIST),
            (std::vector<std::string>{"None", "DAW out", "MCU (not connected)"}));
  standin::SelectListItem(standin::OpenDialog(), IDC_SURFACE_OUT_LIST, 0);
  Press(IDOK);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"dialog \"DAW MIDI Setup\"", "close in \"DAW in\"",
                                                   "registry \"Mackie MIDI Out\" 247", "open in \"DAW in\"",
                                                   "registry \"DAW MIDI In\" 0",
                                                   "setting Devices \"DAW MIDI In\" \"DAW in\"",
                                                   "end-dialog \"DAW MIDI Setup\" 1"}));
}

using ExtenderSetupTest = RunningProgram;

void StoreExtender(const char* key, const char* value, DWORD number) {
  std::vector<std::uint8_t> bytes(4);
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(number >> (8 * i));
  standin::SetSetting(key, value, REG_DWORD, bytes);
}

void StoreExtenderName(const char* key, const char* value, const std::string& name) {
  std::vector<std::uint8_t> bytes(name.begin(), name.end());
  bytes.push_back(0);
  standin::SetSetting(key, value, REG_SZ, bytes);
}

constexpr int kExtenderLists[] = {IDC_XT_DAW_IN_LIST, IDC_XT_DAW_OUT_LIST, IDC_XT_IN_LIST, IDC_XT_OUT_LIST};

std::vector<int> Selections(HWND dialog) {
  std::vector<int> selected;
  for (int list : kExtenderLists) selected.push_back(standin::ListSelection(dialog, list));
  return selected;
}

// The pixels the dialog's list draws a text in, as the stand-in measures.
int TextWidth(const std::string& text) {
  SIZE size{};
  HDC screen = GetDC(nullptr);
  GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), &size);
  ReleaseDC(nullptr, screen);
  return static_cast<int>(size.cx);
}

// A list scrolls sideways as far as its widest item reaches, so that no
// device name is cut however narrow the list is drawn: the longest name the
// system gives (31 characters) and a device that is away, with its mark.
// Reopened with short names only, the list forgets the long ones' reach.
TEST_F(SetupDialogTest, EveryListScrollsSidewaysAsFarAsItsWidestItem) {
  const std::string longest = "Mackie Control Universal Pro XT";
  struct Dialog {
    WORD command;
    std::vector<int> lists;
  };
  const Dialog dialogs[] = {
      {kDawSetup.command, {kDawSetup.inputList, kDawSetup.outputList}},
      {kButtonSetup.command, {kButtonSetup.inputList, kButtonSetup.outputList}},
      {IDM_OPTIONS_EXTENDER_SETUP, {std::begin(kExtenderLists), std::end(kExtenderLists)}},
  };
  for (const Dialog& shown : dialogs) {
    SCOPED_TRACE(shown.command);
    standin::Reset();
    standin::AddMidiIn("Keys");
    standin::AddMidiOut("Keys");
    standin::AddMidiIn(longest);
    standin::AddMidiOut(longest);
    StoreAll(247, 247, 247, 247);
    Start();
    Menu(shown.command);
    HWND dialog = standin::OpenDialog();
    ASSERT_NE(dialog, nullptr);
    for (int list : shown.lists) {
      int widest = 0;
      for (const std::string& item : standin::ListItems(dialog, list)) widest = std::max(widest, TextWidth(item));
      EXPECT_GE(widest, TextWidth(longest)) << list;
      EXPECT_GE(standin::ListHorizontalExtent(dialog, list), widest) << list;
    }
    Press(IDCANCEL);
    Stop();
  }
  // Away: stored by name, not listed now.
  for (const SetupDialog& setup : {kDawSetup, kButtonSetup}) {
    SCOPED_TRACE(setup.title);
    standin::Reset();
    standin::AddMidiIn("Keys");
    standin::AddMidiOut("Keys");
    StoreAll(247, 247, 247, 247);
    Start();
    StoreAll(4, 4, 4, 4);
    for (const char* port : {"DAW MIDI In", "DAW MIDI Out", "Mackie MIDI In", "Mackie MIDI Out"}) StoreName(port, longest);
    Menu(setup.command);
    HWND dialog = standin::OpenDialog();
    ASSERT_NE(dialog, nullptr);
    for (int list : {setup.inputList, setup.outputList}) {
      const std::vector<std::string> items = standin::ListItems(dialog, list);
      ASSERT_EQ(items.size(), 3u) << list;
      EXPECT_GE(standin::ListHorizontalExtent(dialog, list), TextWidth(items[2])) << items[2];
    }
    Press(IDCANCEL);
    StoreAll(0, 0, 0, 0);
    for (const char* port : {"DAW MIDI In", "DAW MIDI Out", "Mackie MIDI In", "Mackie MIDI Out"}) StoreName(port, "Keys");
    Menu(setup.command);
    dialog = standin::OpenDialog();
    ASSERT_NE(dialog, nullptr);
    for (int list : {setup.inputList, setup.outputList}) {
      EXPECT_LT(standin::ListHorizontalExtent(dialog, list), TextWidth(longest)) << list;
      EXPECT_GE(standin::ListHorizontalExtent(dialog, list), TextWidth("Keys")) << list;
    }
    Press(IDCANCEL);
    Stop();
  }
}

bool LeftChecked(HWND dialog) { return IsDlgButtonChecked(dialog, IDC_XT_LEFT) == BST_CHECKED; }
bool RightChecked(HWND dialog) { return IsDlgButtonChecked(dialog, IDC_XT_RIGHT) == BST_CHECKED; }

// The dialog opens on extender 1 with the focus on the extender list; a
// port with nothing stored shows "None" (not the first device, as the main
// dialogs do), and a stored device that is away is kept in its list.
TEST_F(ExtenderSetupTest, EachExtenderShowsItsStoredChoicesAndPlace) {
  for (const char* name : {"DAW in", "XT"}) standin::AddMidiIn(name);
  for (const char* name : {"DAW out", "XT"}) standin::AddMidiOut(name);
  StoreAll(247, 247, 247, 247);
  StoreExtender("Extenders\\2", "DAW MIDI In", 0);
  StoreExtender("Extenders\\2", "MIDI Out", 1);
  StoreExtender("Extenders\\2", "MIDI In", 4);
  StoreExtenderName("Extenders\\2", "MIDI In Device", "XT 2");
  StoreExtender("Extenders\\2", "Place", 0);
  Start();
  Menu(IDM_OPTIONS_EXTENDER_SETUP);
  HWND dialog = standin::OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(standin::WindowTitle(dialog), "Extender setup");
  EXPECT_EQ(standin::ListItems(dialog, IDC_EXTENDER_LIST),
            (std::vector<std::string>{"Extender 1", "Extender 2", "Extender 3"}));
  EXPECT_EQ(standin::ListSelection(dialog, IDC_EXTENDER_LIST), 0);
  EXPECT_EQ(standin::FocusedControlId(), IDC_EXTENDER_LIST);
  EXPECT_EQ(standin::ListItems(dialog, IDC_XT_DAW_IN_LIST), (std::vector<std::string>{"None", "DAW in", "XT"}));
  EXPECT_EQ(standin::ListItems(dialog, IDC_XT_OUT_LIST), (std::vector<std::string>{"None", "DAW out", "XT"}));
  EXPECT_EQ(Selections(dialog), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_TRUE(RightChecked(dialog));
  EXPECT_FALSE(LeftChecked(dialog));

  standin::SelectListItem(dialog, IDC_EXTENDER_LIST, 1);
  standin::WaitUntilIdle();
  EXPECT_EQ(standin::ListItems(dialog, IDC_XT_IN_LIST),
            (std::vector<std::string>{"None", "DAW in", "XT", "XT 2 (not connected)"}));
  EXPECT_EQ(Selections(dialog), (std::vector<int>{1, 0, 3, 2}));
  EXPECT_TRUE(LeftChecked(dialog));
  EXPECT_FALSE(RightChecked(dialog));
  Press(IDCANCEL);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"dialog \"Extender setup\"", "end-dialog \"Extender setup\" 2"}));
}

// Moving between extenders keeps what was chosen for each until OK or
// Cancel; Cancel then stores nothing and opens nothing.
TEST_F(ExtenderSetupTest, ChoicesOfEachExtenderAreKeptWhileAnotherIsShown) {
  for (const char* name : {"DAW in", "XT"}) standin::AddMidiIn(name);
  for (const char* name : {"DAW out", "XT"}) standin::AddMidiOut(name);
  StoreAll(247, 247, 247, 247);
  Start();
  Menu(IDM_OPTIONS_EXTENDER_SETUP);
  HWND dialog = standin::OpenDialog();
  standin::SelectListItem(dialog, IDC_XT_DAW_IN_LIST, 1);
  standin::SelectListItem(dialog, IDC_XT_OUT_LIST, 2);
  Press(IDC_XT_LEFT);
  EXPECT_TRUE(LeftChecked(dialog));
  EXPECT_FALSE(RightChecked(dialog));
  standin::SelectListItem(dialog, IDC_EXTENDER_LIST, 2);
  standin::WaitUntilIdle();
  EXPECT_EQ(Selections(dialog), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_TRUE(RightChecked(dialog));
  standin::SelectListItem(dialog, IDC_XT_DAW_OUT_LIST, 1);
  standin::SelectListItem(dialog, IDC_EXTENDER_LIST, 0);
  standin::WaitUntilIdle();
  EXPECT_EQ(Selections(dialog), (std::vector<int>{1, 0, 0, 2}));
  EXPECT_TRUE(LeftChecked(dialog));
  standin::SelectListItem(dialog, IDC_EXTENDER_LIST, 2);
  standin::WaitUntilIdle();
  EXPECT_EQ(Selections(dialog), (std::vector<int>{0, 1, 0, 0}));
  Press(IDCANCEL);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"dialog \"Extender setup\"", "end-dialog \"Extender setup\" 2"}));
}

// OK touches only what changed: an extender whose place alone changed has
// its place stored and its ports left alone; the others nothing at all.
TEST_F(ExtenderSetupTest, OkStoresOnlyTheExtendersThatChanged) {
  standin::AddMidiIn("XT");
  standin::AddMidiOut("XT");
  StoreAll(247, 247, 247, 247);
  StoreExtender("Extenders\\3", "Place", 0);
  Start();
  Menu(IDM_OPTIONS_EXTENDER_SETUP);
  HWND dialog = standin::OpenDialog();
  standin::SelectListItem(dialog, IDC_EXTENDER_LIST, 1);
  Press(IDC_XT_LEFT);
  standin::SelectListItem(dialog, IDC_EXTENDER_LIST, 2);
  Press(IDC_XT_LEFT);
  Press(IDOK);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"dialog \"Extender setup\"", "setting Extenders\\2 \"Place\" 0",
                                                   "end-dialog \"Extender setup\" 1"}));
}

}  // namespace
