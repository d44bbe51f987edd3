// "Button names": the user's own labels for the surface's keys and for the
// assignment display's codes, edited in a working copy that only OK puts in
// force (through the application object, which writes the user's names
// file first). A key is found by pressing it on the surface while "Find keys
// on the surface" is checked: the ports hand its note to this dialog instead
// of the DAW.
#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "announce/control_names.h"
#include "app/dialogs.h"
#include "app/resources/resource.h"
#include "app/surface_bridge.h"
#include "names/custom_names.h"
#include "surface/mcu_protocol.h"
#include "win/program_folder.h"
#include "win/wide_text.h"

namespace {

// What the ports post when a key is found (wParam the note, lParam the
// unit), or kFinderInputClosed when a surface went.
constexpr UINT kKeyFound = WM_APP + 20;
// The program is ending (File/Exit): finding stops and the dialog ends
// without touching anything, with neither OK's nor Cancel's result, as a
// dialog that its owner takes down.
constexpr UINT kProgramEnding = WM_APP + 21;

constexpr const char* kCaption = "Button names";
constexpr const char* kProLabelsFile = "TVX-Mackie-Control-Pro.xml";
constexpr const char* kReplaceQuestion =
    "Replace the labels set here with the Mackie Control Pro's labels?";
constexpr const char* kNewCodeHelp = "Type the two characters the assignment display shows, for example PN.";

// A code's assignment label, the one spoken for it.
struct CodeLabel {
  std::int32_t code;
  std::string label;
};

// The dialog's working copy. An empty key label means the built-in name.
struct NamesSetup {
  // Null once the program is ending: nothing of it may be used then.
  SurfaceBridge* bridge;
  std::array<std::string, kButtonLabelCount> labels{};
  std::vector<CodeLabel> codes;
  // Set while the dialog itself writes an edit box, whose change is then
  // not the user's.
  bool showing = false;
};

// The open dialog and its small "Add" dialog, so that File/Exit can end them.
HWND openDialog = nullptr;
HWND openCodeDialog = nullptr;

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The key's built-in name without the blanks it carries for speech, so that
// a list box finds it by its first letter. The V-Pots' pushes are spoken as
// a blank (what follows names them), which no row can show.
std::string KeyName(std::uint8_t note) {
  const std::string name = Trimmed(BuiltInControlName(note));
  if (!name.empty()) return name;
  if (note >= kVPotPush1 && note <= kVPotPush8) return "V-Pot push " + std::to_string(StripOf(note, kVPotPush1));
  return "note " + std::to_string(note);
}

std::string KeyRow(std::uint8_t note, const std::string& label) {
  return label.empty() ? KeyName(note) : KeyName(note) + ": " + label;
}

// The character a 7-segment code shows, as the surface's character set lays
// them out: 0 to 31 are @, A to Z, [ \ ] ^ _, and 32 to 63 the characters
// of the same number; 64 added lights the dot after it.
std::string SegmentCharacter(int code) {
  const int shown = code & 0x3F;
  std::string text(1, static_cast<char>(shown < 32 ? shown + 64 : shown));
  return (code & 0x40) != 0 ? text + "." : text;
}

// The inverse for a character typed: -1 when the display has no such one.
int SegmentCode(char typed) {
  if (typed >= 'a' && typed <= 'z') typed = static_cast<char>(typed - 'a' + 'A');
  if (typed >= '@' && typed <= '_') return typed - '@';
  if (typed >= ' ' && typed <= '?') return typed;
  return -1;
}

// An assignment code is 256 x (first character's code + 1) + (second's + 1).
std::string CodeText(std::int32_t code) {
  const std::int32_t first = code / 256 - 1;
  const std::int32_t second = code % 256 - 1;
  if (code < 0 || first < 0 || first > 127 || second < 0) return "code " + std::to_string(code);
  return SegmentCharacter(first) + SegmentCharacter(second);
}

bool ParseCode(const std::string& typed, std::int32_t* code) {
  if (typed.size() != 2) return false;
  const int first = SegmentCode(typed[0]);
  const int second = SegmentCode(typed[1]);
  if (first < 0 || second < 0) return false;
  *code = 256 * (first + 1) + (second + 1);
  return true;
}

std::string CodeRow(const CodeLabel& entry) {
  return entry.label.empty() ? CodeText(entry.code) : CodeText(entry.code) + ": " + entry.label;
}

// Of several labels for one code the last is spoken; the dialog holds that
// one, in the place of the code's first.
void ReadTable(const CustomNameTable& table, NamesSetup& setup) {
  for (std::size_t note = 0; note < kButtonLabelCount; ++note) {
    const std::string* label = table.ButtonLabel(static_cast<std::uint8_t>(note));
    setup.labels[note] = label != nullptr ? *label : std::string();
  }
  setup.codes.clear();
  table.ForEachAssignLabel([&](std::int32_t code, const std::string& label) {
    for (CodeLabel& entry : setup.codes) {
      if (entry.code == code) {
        entry.label = label;
        return;
      }
    }
    setup.codes.push_back(CodeLabel{code, label});
  });
}

// A code left without a label has none to write.
std::unique_ptr<CustomNameTable> BuildTable(const NamesSetup& setup) {
  auto table = std::make_unique<CustomNameTable>();
  for (std::size_t note = 0; note < kButtonLabelCount; ++note) {
    if (!setup.labels[note].empty()) table->SetButtonLabel(note, setup.labels[note]);
  }
  for (const CodeLabel& entry : setup.codes) {
    if (!IsBlank(entry.label)) table->AddAssignLabel(entry.code, entry.label);
  }
  return table;
}

bool AnyLabelSet(const NamesSetup& setup) {
  for (const std::string& label : setup.labels) {
    if (!label.empty()) return true;
  }
  return !setup.codes.empty();
}

int Selected(HWND dialog, int list) {
  return static_cast<int>(SendDlgItemMessageA(dialog, list, LB_GETCURSEL, 0, 0));
}

void Select(HWND dialog, int list, int item) {
  SendDlgItemMessageA(dialog, list, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

// One item written anew where it stands, still selected if it was.
void ReplaceItem(HWND dialog, int list, int item, const std::string& text) {
  const bool selected = Selected(dialog, list) == item;
  SendDlgItemMessageA(dialog, list, LB_DELETESTRING, static_cast<WPARAM>(item), 0);
  SendDlgItemMessageA(dialog, list, LB_INSERTSTRING, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.c_str()));
  if (selected) Select(dialog, list, item);
}

std::string EditText(HWND dialog, int edit) {
  HWND box = GetDlgItem(dialog, edit);
  const int length = GetWindowTextLengthA(box);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = GetWindowTextA(box, &text[0], length + 1);
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

void ShowEditText(HWND dialog, NamesSetup& setup, int edit, const std::string& text) {
  setup.showing = true;
  SetDlgItemTextA(dialog, edit, text.c_str());
  setup.showing = false;
}

void ShowKeyLabel(HWND dialog, NamesSetup& setup) {
  const int note = Selected(dialog, IDC_KEYS_LIST);
  ShowEditText(dialog, setup, IDC_KEY_LABEL, note >= 0 ? setup.labels[static_cast<std::size_t>(note)] : "");
}

void ShowCodeLabel(HWND dialog, NamesSetup& setup) {
  const int item = Selected(dialog, IDC_CODES_LIST);
  const bool any = item >= 0;
  ShowEditText(dialog, setup, IDC_CODE_LABEL, any ? setup.codes[static_cast<std::size_t>(item)].label : "");
  EnableWindow(GetDlgItem(dialog, IDC_CODE_LABEL), any ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_REMOVE_CODE), any ? TRUE : FALSE);
}

void ShowKeys(HWND dialog, NamesSetup& setup, int selected) {
  HWND list = GetDlgItem(dialog, IDC_KEYS_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (std::size_t note = 0; note < kButtonLabelCount; ++note) {
    const std::string row = KeyRow(static_cast<std::uint8_t>(note), setup.labels[note]);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  Select(dialog, IDC_KEYS_LIST, selected);
  ShowKeyLabel(dialog, setup);
}

void ShowCodes(HWND dialog, NamesSetup& setup, int selected) {
  HWND list = GetDlgItem(dialog, IDC_CODES_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const CodeLabel& entry : setup.codes) {
    const std::string row = CodeRow(entry);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  if (selected >= static_cast<int>(setup.codes.size())) selected = static_cast<int>(setup.codes.size()) - 1;
  Select(dialog, IDC_CODES_LIST, selected);
  ShowCodeLabel(dialog, setup);
}

// A label of only blanks could not be read back from the names file: it
// counts as none, as an empty one does.
void OnKeyLabelTyped(HWND dialog, NamesSetup& setup) {
  const int note = Selected(dialog, IDC_KEYS_LIST);
  if (setup.showing || note < 0) return;
  const std::string typed = EditText(dialog, IDC_KEY_LABEL);
  std::string& label = setup.labels[static_cast<std::size_t>(note)];
  label = IsBlank(typed) ? std::string() : typed;
  ReplaceItem(dialog, IDC_KEYS_LIST, note, KeyRow(static_cast<std::uint8_t>(note), label));
}

void OnCodeLabelTyped(HWND dialog, NamesSetup& setup) {
  const int item = Selected(dialog, IDC_CODES_LIST);
  if (setup.showing || item < 0) return;
  CodeLabel& entry = setup.codes[static_cast<std::size_t>(item)];
  entry.label = EditText(dialog, IDC_CODE_LABEL);
  ReplaceItem(dialog, IDC_CODES_LIST, item, CodeRow(entry));
}

// The finder's turn: the key's row is selected and said once. Said as the
// program's other words on this thread are (a port gone, a port back),
// without cutting off what the reader is saying.
void OnKeyFound(HWND dialog, NamesSetup& setup, WPARAM note) {
  if (setup.bridge == nullptr) return;
  if (note == kFinderInputClosed) {
    CheckDlgButton(dialog, IDC_FIND_KEYS, BST_UNCHECKED);
    return;
  }
  // A press posted just before finding stopped is not looked for any more.
  if (note >= kButtonLabelCount || IsDlgButtonChecked(dialog, IDC_FIND_KEYS) != BST_CHECKED) return;
  Select(dialog, IDC_KEYS_LIST, static_cast<int>(note));
  ShowKeyLabel(dialog, setup);
  setup.bridge->Speech().Say(KeyRow(static_cast<std::uint8_t>(note), setup.labels[note]), false);
}

void OnFindKeysClicked(HWND dialog, NamesSetup& setup) {
  if (setup.bridge == nullptr) return;
  MidiPorts& ports = setup.bridge->Ports();
  if (IsDlgButtonChecked(dialog, IDC_FIND_KEYS) == BST_CHECKED) {
    ports.FindKeys(dialog, kKeyFound);
  } else {
    ports.StopFindingKeys();
  }
}

// The small dialog's own state: the code typed, once it is one.
struct NewCode {
  std::int32_t code = 0;
};

INT_PTR CALLBACK NewCodeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      KeepState<NewCode>(dialog, lParam);
      openCodeDialog = dialog;
      return TRUE;
    case WM_COMMAND:
      return OnOkOrCancel(dialog, LOWORD(wParam), [dialog] {
        if (!ParseCode(EditText(dialog, IDC_NEW_CODE), &KeptState<NewCode>(dialog).code)) {
          MessageBoxA(dialog, kNewCodeHelp, kCaption, MB_OK | MB_ICONINFORMATION);
          return;
        }
        EndDialog(dialog, IDOK);
      });
    case WM_DESTROY:
      openCodeDialog = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

// A code already listed is selected rather than listed twice; the focus
// goes to its label.
void OnAddCode(HWND dialog, NamesSetup& setup) {
  NewCode typed;
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ASSIGN_CODE), dialog,
                                         NewCodeProc, reinterpret_cast<LPARAM>(&typed));
  if (result != IDOK || setup.bridge == nullptr) return;
  int item = 0;
  const int count = static_cast<int>(setup.codes.size());
  while (item < count && setup.codes[static_cast<std::size_t>(item)].code != typed.code) ++item;
  if (item == count) setup.codes.push_back(CodeLabel{typed.code, std::string()});
  ShowCodes(dialog, setup, item);
  FocusControl(dialog, GetDlgItem(dialog, IDC_CODE_LABEL));
}

void OnRemoveCode(HWND dialog, NamesSetup& setup) {
  const int item = Selected(dialog, IDC_CODES_LIST);
  if (item < 0) return;
  setup.codes.erase(setup.codes.begin() + item);
  ShowCodes(dialog, setup, item);
  if (setup.codes.empty()) FocusControl(dialog, GetDlgItem(dialog, IDC_ADD_CODE));
}

// Asks first when labels are set: Yes (the default) goes ahead, No keeps
// the labels; Cancel in the dialog still undoes either. A file that is missing is named in a
// box; a broken one is told by the loader as at start-up.
void OnStartFromPro(HWND dialog, NamesSetup& setup) {
  if (setup.bridge == nullptr) return;
  if (AnyLabelSet(setup)) {
    const int answer = MessageBoxA(dialog, kReplaceQuestion, kCaption, MB_YESNO | MB_ICONWARNING);
    if (answer != IDYES) return;
  }
  const std::string path = ProgramFolder() + kProLabelsFile;
  if (GetFileAttributesW(ToWide(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
    const std::string text = "The Mackie Control Pro's labels were not found: " + path + " is missing.";
    MessageBoxA(dialog, text.c_str(), "Error", MB_OK | MB_ICONWARNING);
    return;
  }
  CustomNameTable scratch;
  if (!LoadCustomNames(path.c_str(), scratch, setup.bridge->Speech())) return;
  ReadTable(scratch, setup);
  ShowKeys(dialog, setup, Selected(dialog, IDC_KEYS_LIST));
  ShowCodes(dialog, setup, 0);
}

void StopFinding(const NamesSetup& setup) {
  if (setup.bridge != nullptr) setup.bridge->Ports().StopFindingKeys();
}

// On failure the application object has said why in a box, and the dialog
// stays open with everything as it was typed.
void OnOk(HWND dialog, NamesSetup& setup) {
  if (setup.bridge == nullptr) return;
  if (!setup.bridge->SaveNames(dialog, BuildTable(setup))) return;
  StopFinding(setup);
  EndDialog(dialog, IDOK);
}

INT_PTR InitNamesSetup(HWND dialog, NamesSetup& setup) {
  openDialog = dialog;
  ReadTable(setup.bridge->Names(), setup);
  ShowKeys(dialog, setup, 0);
  ShowCodes(dialog, setup, 0);
  FocusControl(dialog, GetDlgItem(dialog, IDC_KEYS_LIST));
  return TRUE;
}

// What each control's notification does; every other notification of these
// controls is handled by doing nothing.
struct ControlCommand {
  int id;
  WORD code;
  void (*handle)(HWND dialog, NamesSetup& setup);
};

constexpr ControlCommand kControlCommands[] = {
    {IDC_KEYS_LIST, LBN_SELCHANGE, ShowKeyLabel},      {IDC_KEY_LABEL, EN_CHANGE, OnKeyLabelTyped},
    {IDC_FIND_KEYS, BN_CLICKED, OnFindKeysClicked},    {IDC_CODES_LIST, LBN_SELCHANGE, ShowCodeLabel},
    {IDC_CODE_LABEL, EN_CHANGE, OnCodeLabelTyped},     {IDC_ADD_CODE, BN_CLICKED, OnAddCode},
    {IDC_REMOVE_CODE, BN_CLICKED, OnRemoveCode},       {IDC_START_FROM_PRO, BN_CLICKED, OnStartFromPro},
};

INT_PTR OnCommand(HWND dialog, NamesSetup& setup, WORD id, WORD code) {
  for (const ControlCommand& command : kControlCommands) {
    if (command.id != id) continue;
    if (command.code == code) command.handle(dialog, setup);
    return TRUE;
  }
  if (id == IDCANCEL) {
    StopFinding(setup);
    return OnOkOrCancel(dialog, id, [] {});
  }
  return OnOkOrCancel(dialog, id, [&] { OnOk(dialog, setup); });
}

// Every way the dialog ends goes through WM_DESTROY, the main window's
// closing included: no key stays taken from the DAW after it.
INT_PTR CALLBACK NamesSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return InitNamesSetup(dialog, KeepState<NamesSetup>(dialog, lParam));
  // Before WM_INITDIALOG (the controls being made) there is no state yet.
  if (GetWindowLongPtrA(dialog, DWLP_USER) == 0) return FALSE;
  switch (message) {
    case WM_COMMAND:
      return OnCommand(dialog, KeptState<NamesSetup>(dialog), LOWORD(wParam), HIWORD(wParam));
    case kKeyFound:
      OnKeyFound(dialog, KeptState<NamesSetup>(dialog), wParam);
      return TRUE;
    case kProgramEnding:
      StopFinding(KeptState<NamesSetup>(dialog));
      KeptState<NamesSetup>(dialog).bridge = nullptr;
      if (openCodeDialog != nullptr) EndDialog(openCodeDialog, 0);
      EndDialog(dialog, 0);
      return TRUE;
    case WM_DESTROY:
      StopFinding(KeptState<NamesSetup>(dialog));
      openDialog = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

// One at a time: the dialog is the one finder of keys.
INT_PTR RunNamesSetup(HWND owner, SurfaceBridge& bridge) {
  if (openDialog != nullptr) return 0;
  NamesSetup setup{&bridge, {}, {}, false};
  return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_BUTTON_NAMES), owner, NamesSetupProc,
                         reinterpret_cast<LPARAM>(&setup));
}

bool EndNamesSetup() {
  if (openDialog == nullptr) return false;
  SendMessageA(openDialog, kProgramEnding, 0, 0);
  return true;
}
