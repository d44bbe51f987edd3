/* ui-check PROGRAM SHOTS: drives the Windows program as a keyboard user
   would and checks what a screen reader finds in its windows.

   Reads the menu and the version information from PROGRAM's resources
   (Wine lets no other process read a window's menu), starts PROGRAM in the
   current directory, opens every dialog through the menu with the keyboard,
   reads each dialog's title, controls, texts, list items and focus, closes
   it with Cancel, Escape and OK, opens the About box and the help file,
   ends the program with File/Exit, and writes PNG screenshots of the main
   window, the Options menu, the dialogs and the help window into the
   folder SHOTS. Before that it opens every dialog of the menu once and
   measures it at the display's resolution: each dialog whole within a
   1024 x 768 screen, each control within its dialog, each label's and
   button's text and each list item whole (an item wider than its list only
   in a list that scrolls sideways far enough). In "Button names" it finds a
   key by pressing it on the surface (the rig's MIDI driver, served here as
   the scenario runner serves it), types a label, presses OK and reads back
   the user's names file. Prints one line per check; exits 0 when every
   check passed. */
#include <windows.h>
#include <mmsystem.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "png_writer.h"

static int failures;
static char shots[MAX_PATH];

static void Check(int ok, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printf(ok ? "ok    " : "FAIL  ");
  vprintf(format, args);
  printf("\n");
  fflush(stdout);
  va_end(args);
  if (!ok) ++failures;
}

/* --- Waiting ------------------------------------------------------------ */

typedef BOOL (*Condition)(const void* arg);

static BOOL WaitFor(Condition condition, const void* arg, DWORD milliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    if (condition(arg)) return TRUE;
    if (GetTickCount() - start > milliseconds) return FALSE;
    Sleep(50);
  }
}

static BOOL WindowGone(const void* window) { return !IsWindow((HWND)window); }

struct DialogSearch {
  HWND owner;
  const char* title;
  HWND found;
};

static BOOL CALLBACK MatchDialog(HWND window, LPARAM param) {
  struct DialogSearch* search = (struct DialogSearch*)param;
  char className[64] = "";
  char title[256] = "";
  GetClassNameA(window, className, sizeof className);
  GetWindowTextA(window, title, sizeof title);
  if (strcmp(className, "#32770") == 0 && IsWindowVisible(window) &&
      GetWindow(window, GW_OWNER) == search->owner && (search->title == NULL || strcmp(title, search->title) == 0)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

static BOOL DialogShown(const void* arg) {
  struct DialogSearch* search = (struct DialogSearch*)arg;
  search->found = NULL;
  EnumWindows(MatchDialog, (LPARAM)search);
  return search->found != NULL;
}

/* The dialog with this title that owner owns, once it is shown. */
static HWND WaitForDialog(HWND owner, const char* title) {
  struct DialogSearch search = {owner, title, NULL};
  WaitFor(DialogShown, &search, 10000);
  return search.found;
}

static HWND FocusOf(HWND window) {
  GUITHREADINFO info;
  memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &info)) return NULL;
  return info.hwndFocus;
}

struct FocusWait {
  HWND window;
  HWND wanted;
};

static BOOL FocusIs(const void* arg) {
  const struct FocusWait* wait = (const struct FocusWait*)arg;
  return FocusOf(wait->window) == wait->wanted;
}

static BOOL WaitForFocus(HWND window, HWND wanted) {
  struct FocusWait wait = {window, wanted};
  return WaitFor(FocusIs, &wait, 3000);
}

/* --- Keyboard ------------------------------------------------------------- */

static void Key(WORD key, BOOL up) {
  INPUT input;
  memset(&input, 0, sizeof input);
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

static void Tap(WORD key) {
  Key(key, FALSE);
  Key(key, TRUE);
  Sleep(100);
}

static void AltTap(WORD key) {
  Key(VK_MENU, FALSE);
  Tap(key);
  Key(VK_MENU, TRUE);
  Sleep(200);
}

/* Keys go to the foreground window: wait until it is this one (a window of
   another process that is closing may take the foreground back meanwhile). */
static void Foreground(HWND window) {
  int tries;
  for (tries = 0; tries < 20; ++tries) {
    SetForegroundWindow(window);
    Sleep(100);
    if (GetForegroundWindow() == window) break;
  }
  Sleep(100);
}

/* --- Screenshots ------------------------------------------------------- */

static void ScreenshotOf(RECT rect, const char* name) {
  char path[MAX_PATH];
  Sleep(300); /* let the windows finish painting */
  snprintf(path, sizeof path, "%s\\%s", shots, name);
  Check(WriteScreenPng(rect, path), "screenshot %s", name);
}

static void Screenshot(HWND window, const char* name) {
  RECT rect;
  GetWindowRect(window, &rect);
  ScreenshotOf(rect, name);
}

/* --- Whole on screen ------------------------------------------------------ */

/* The fonts of the program's dialog templates, found by the dialog's title:
   another process's font handle cannot be selected here, so each list's
   text is measured with the same font made afresh, as the dialog manager
   makes it from its template. */
struct DialogFont {
  WCHAR title[128];
  WORD pointSize;
  WORD weight;
  BYTE italic;
  BYTE charset;
  WCHAR face[64];
};
static struct DialogFont dialogFonts[32];
static int dialogFontCount;

/* A menu, class or title field of a template: none, an ordinal or a text. */
static const WORD* SkipNameField(const WORD* field) {
  if (*field == 0x0000) return field + 1;
  if (*field == 0xFFFF) return field + 2;
  while (*field != 0) ++field;
  return field + 1;
}

static const WORD* CopyText(const WORD* text, WCHAR* target, size_t size) {
  size_t i = 0;
  for (; *text != 0; ++text) {
    if (i + 1 < size) target[i++] = (WCHAR)*text;
  }
  target[i] = 0;
  return text + 1;
}

static BOOL CALLBACK ReadDialogTemplate(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  HRSRC found = FindResourceA(module, name, type);
  HGLOBAL loaded = found != NULL ? LoadResource(module, found) : NULL;
  const WORD* words = loaded != NULL ? (const WORD*)LockResource(loaded) : NULL;
  struct DialogFont* font = &dialogFonts[dialogFontCount];
  BOOL extended;
  DWORD style;
  (void)param;
  if (words == NULL || dialogFontCount == (int)(sizeof dialogFonts / sizeof dialogFonts[0])) return TRUE;
  memset(font, 0, sizeof *font);
  /* DLGTEMPLATEEX begins with version 1 and 0xFFFF; DLGTEMPLATE with its style. */
  extended = words[0] == 1 && words[1] == 0xFFFF;
  style = extended ? *(const DWORD*)(words + 6) : *(const DWORD*)words;
  words += extended ? 13 : 9;
  words = SkipNameField(SkipNameField(words));
  words = CopyText(words, font->title, sizeof font->title / sizeof font->title[0]);
  font->weight = FW_DONTCARE;
  font->charset = DEFAULT_CHARSET;
  if (style & (DS_SETFONT | DS_SHELLFONT)) {
    font->pointSize = *words++;
    if (extended) {
      font->weight = *words++;
      font->italic = LOBYTE(*words);
      font->charset = HIBYTE(*words);
      ++words;
    }
    CopyText(words, font->face, sizeof font->face / sizeof font->face[0]);
  }
  ++dialogFontCount;
  return TRUE;
}

static void ReadDialogFonts(HMODULE program) {
  EnumResourceNamesA(program, (LPCSTR)RT_DIALOG, ReadDialogTemplate, 0);
  Check(dialogFontCount > 0, "the program's dialog templates can be read (%d)", dialogFontCount);
}

/* The font of the dialog with this title at this resolution, or NULL. */
static HFONT DialogFontFor(HWND dialog, int dpi) {
  WCHAR title[128];
  int i;
  GetWindowTextW(dialog, title, sizeof title / sizeof title[0]);
  for (i = 0; i < dialogFontCount; ++i) {
    const struct DialogFont* font = &dialogFonts[i];
    if (lstrcmpW(font->title, title) != 0 || font->pointSize == 0) continue;
    return CreateFontW(-MulDiv(font->pointSize, dpi, 72), 0, 0, 0, font->weight, font->italic, FALSE, FALSE,
                       font->charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, font->face);
  }
  return NULL;
}

/* A list's widest item against what the list shows of it: its client area,
   or, for a list that scrolls sideways, its horizontal extent. The list
   draws each item a pixel in from its edge. */
static void CheckListItemsWhole(HWND dialog, const char* title, HWND list, HDC context, int dpi) {
  RECT client;
  LONG style = GetWindowLongA(list, GWL_STYLE);
  int extent = (style & WS_HSCROLL) ? (int)SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0) : 0;
  LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  LRESULT item;
  int width, widest = 0, margin = MulDiv(1, dpi, 96);
  char widestText[256] = "", cut[256] = "";
  TEXTMETRICW metrics;
  (void)dialog;
  GetClientRect(list, &client);
  width = client.right - client.left;
  GetTextMetricsW(context, &metrics);
  Check(metrics.tmHeight == (LONG)SendMessageW(list, LB_GETITEMHEIGHT, 0, 0),
        "\"%s\" list %d is measured with its own font (line %ld px, items %ld px)", title, GetDlgCtrlID(list),
        (long)metrics.tmHeight, (long)SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  for (item = 0; item < count; ++item) {
    WCHAR wide[256];
    SIZE size;
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, item, 0);
    if (length < 0 || length >= 256) continue;
    SendMessageW(list, LB_GETTEXT, item, (LPARAM)wide);
    wide[length] = 0;
    GetTextExtentPoint32W(context, wide, (int)length, &size);
    if (size.cx + margin > width && size.cx + margin > extent && cut[0] == '\0') {
      WideCharToMultiByte(CP_ACP, 0, wide, -1, cut, sizeof cut, NULL, NULL);
    }
    if (size.cx > widest) {
      widest = size.cx;
      WideCharToMultiByte(CP_ACP, 0, wide, -1, widestText, sizeof widestText, NULL, NULL);
    }
  }
  Check(cut[0] == '\0',
        "\"%s\" list %d shows every item whole at %d DPI (widest \"%s\" %d px; client %d px, extent %d px%s%s%s)",
        title, GetDlgCtrlID(list), dpi, widestText, widest, width, extent, (style & WS_HSCROLL) ? "" : ", no scroll bar",
        cut[0] ? "; cut: " : "", cut);
}

/* A label's or a button's text against its control: a static text wraps
   at word breaks and must not need more lines than it has room for; a
   button's text stays on its one line, beside the box of a check box or a
   radio button. The mnemonic's "&" is not drawn. */
static void CheckControlTextWhole(const char* title, HWND control, HDC context, int dpi) {
  WCHAR text[512];
  char className[64] = "";
  RECT rect, need;
  LONG style = GetWindowLongA(control, GWL_STYLE);
  LONG type = style & BS_TYPEMASK;
  int width, height, room;
  BOOL whole;
  GetClassNameA(control, className, sizeof className);
  if (GetWindowTextW(control, text, sizeof text / sizeof text[0]) == 0) return;
  GetClientRect(control, &rect);
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  need = rect;
  if (lstrcmpiA(className, "Static") == 0) {
    if ((style & SS_TYPEMASK) > SS_RIGHT) return;
    DrawTextW(context, text, -1, &need, DT_CALCRECT | DT_WORDBREAK);
    whole = need.bottom - need.top <= height && need.right - need.left <= width;
  } else if (lstrcmpiA(className, "Button") == 0) {
    DrawTextW(context, text, -1, &need, DT_CALCRECT | DT_SINGLELINE);
    room = width;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
      /* The box, and the gap the button leaves between it and the text. */
      room -= MulDiv(13 + 4, dpi, 96);
    } else if (type == BS_GROUPBOX) {
      room -= MulDiv(2 * 8, dpi, 96);
    } else {
      room -= MulDiv(2 * 3, dpi, 96);
    }
    whole = need.right - need.left <= room;
  } else {
    return;
  }
  {
    char narrow[512];
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, NULL, NULL);
    if (strlen(narrow) > 40) strcpy(narrow + 37, "...");
    Check(whole, "\"%s\" control %d shows \"%s\" whole (needs %ld x %ld px of %d x %d)", title,
          GetDlgCtrlID(control), narrow, (long)(need.right - need.left), (long)(need.bottom - need.top), width, height);
  }
}

/* The dialog lies within a 1024 x 768 work area (the monitor's, no taskbar
   counted), every control within its client area, and every list's items
   are whole. */
static void CheckWhole(HWND dialog) {
  char title[128] = "";
  RECT window, client, work = {0, 0, 1024, 768};
  MONITORINFO monitor;
  POINT origin = {0, 0};
  HDC screen = GetDC(NULL);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  HFONT font = DialogFontFor(dialog, dpi);
  HGDIOBJ previous = NULL;
  HWND control;
  GetWindowTextA(dialog, title, sizeof title);
  GetWindowRect(dialog, &window);
  memset(&monitor, 0, sizeof monitor);
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoA(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor)) {
    IntersectRect(&work, &work, &monitor.rcWork);
  }
  Check(window.left >= work.left && window.top >= work.top && window.right <= work.right &&
            window.bottom <= work.bottom,
        "\"%s\" is whole on the screen at %d DPI: %ld x %ld px at %ld,%ld in %ld x %ld", title, dpi,
        (long)(window.right - window.left), (long)(window.bottom - window.top), (long)window.left,
        (long)window.top, (long)(work.right - work.left), (long)(work.bottom - work.top));
  GetClientRect(dialog, &client);
  ClientToScreen(dialog, &origin);
  OffsetRect(&client, origin.x, origin.y);
  Check(font != NULL, "the font of \"%s\" is known from its template", title);
  if (font != NULL) previous = SelectObject(screen, font);
  for (control = GetWindow(dialog, GW_CHILD); control != NULL; control = GetWindow(control, GW_HWNDNEXT)) {
    RECT rect;
    char className[64] = "";
    if (!IsWindowVisible(control)) continue;
    GetWindowRect(control, &rect);
    Check(rect.left >= client.left && rect.top >= client.top && rect.right <= client.right &&
              rect.bottom <= client.bottom,
          "\"%s\" control %d lies within the dialog", title, GetDlgCtrlID(control));
    GetClassNameA(control, className, sizeof className);
    if (font != NULL && lstrcmpiA(className, "ListBox") == 0) CheckListItemsWhole(dialog, title, control, screen, dpi);
    if (font != NULL) CheckControlTextWhole(title, control, screen, dpi);
  }
  if (font != NULL) {
    SelectObject(screen, previous);
    DeleteObject(font);
  }
  ReleaseDC(NULL, screen);
}

/* --- The menu and the version, from the program's resources ------------------ */

struct MenuItem {
  const char* text;
  UINT id;
};
struct MenuPopup {
  const char* text;
  struct MenuItem items[5];
  int count;
};
static const struct MenuPopup kMenu[] = {
    {"&File", {{"E&xit", 210}}, 1},
    {"&Options",
     {{"&Buttons setup...", 212},
      {"&DAW setup...", 211},
      {"E&xtender setup...", 216},
      {"&Speech options...", 215},
      {"Button &names...", 217}},
     5},
    {"&Help", {{"&Help Topics......", 213}, {"&About......", 214}}, 2},
};

static void CheckMenu(HMODULE program) {
  HMENU menu = LoadMenuA(program, MAKEINTRESOURCEA(100));
  char text[128];
  int popup;
  Check(menu != NULL, "menu 100 is in the program");
  if (menu == NULL) return;
  Check(GetMenuItemCount(menu) == 3, "menu 100 has 3 menus (%d)", GetMenuItemCount(menu));
  for (popup = 0; popup < 3 && popup < GetMenuItemCount(menu); ++popup) {
    HMENU sub = GetSubMenu(menu, popup);
    int item;
    GetMenuStringA(menu, popup, text, sizeof text, MF_BYPOSITION);
    Check(strcmp(text, kMenu[popup].text) == 0, "menu %d is \"%s\" (\"%s\")", popup, kMenu[popup].text, text);
    Check(sub != NULL && GetMenuItemCount(sub) == kMenu[popup].count, "menu \"%s\" has %d items",
          kMenu[popup].text, kMenu[popup].count);
    for (item = 0; sub != NULL && item < kMenu[popup].count && item < GetMenuItemCount(sub); ++item) {
      UINT id = GetMenuItemID(sub, item);
      GetMenuStringA(sub, item, text, sizeof text, MF_BYPOSITION);
      Check(strcmp(text, kMenu[popup].items[item].text) == 0 && id == kMenu[popup].items[item].id,
            "item \"%s\" %u (\"%s\" %u)", kMenu[popup].items[item].text, kMenu[popup].items[item].id, text, id);
    }
  }
  DestroyMenu(menu);
}

static void CheckVersion(const char* path) {
  static char data[8192];
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  const char* product = "";
  const char* version = "";
  char* value = NULL;
  UINT length = 0;
  VS_FIXEDFILEINFO* fixed = NULL;
  Check(size > 0 && size <= sizeof data && GetFileVersionInfoA(path, 0, sizeof data, data),
        "version information is in the program");
  if (size == 0 || size > sizeof data) return;
  if (VerQueryValueA(data, "\\StringFileInfo\\040904E4\\ProductName", (void**)&value, &length)) product = value;
  Check(strcmp(product, "Tallyvox Lite") == 0, "product name \"%s\"", product);
  if (VerQueryValueA(data, "\\StringFileInfo\\040904E4\\FileVersion", (void**)&value, &length)) version = value;
  Check(version[0] != '\0', "file version \"%s\"", version);
  if (!VerQueryValueA(data, "\\", (void**)&fixed, &length)) fixed = NULL;
  Check(fixed != NULL && fixed->dwFileVersionMS != 0, "fixed file version %u.%u.%u",
        fixed ? HIWORD(fixed->dwFileVersionMS) : 0, fixed ? LOWORD(fixed->dwFileVersionMS) : 0,
        fixed ? HIWORD(fixed->dwFileVersionLS) : 0);
}

/* The manifest asks for common controls 6, per-monitor DPI awareness (v2,
   with the older per-monitor form as the fallback) and no elevation. */
static void CheckManifest(HMODULE program) {
  static const char* const kWanted[] = {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                                        "PerMonitorV2, PerMonitor", "true/pm", "level=\"asInvoker\""};
  HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  DWORD size = found != NULL ? SizeofResource(program, found) : 0;
  HGLOBAL loaded = found != NULL ? LoadResource(program, found) : NULL;
  const char* bytes = loaded != NULL ? (const char*)LockResource(loaded) : NULL;
  static char text[8192];
  size_t i;
  Check(bytes != NULL && size > 0 && size < sizeof text, "the program carries a manifest");
  if (bytes == NULL || size == 0 || size >= sizeof text) return;
  memcpy(text, bytes, size);
  text[size] = '\0';
  for (i = 0; i < sizeof kWanted / sizeof kWanted[0]; ++i) {
    Check(strstr(text, kWanted[i]) != NULL, "the manifest holds %s", kWanted[i]);
  }
}

/* --- The registry ------------------------------------------------------------ */

static DWORD StoredPort(const char* name) {
  DWORD value = 0xFFFFFFFF;
  DWORD size = sizeof value;
  RegGetValueA(HKEY_CURRENT_USER, "SOFTWARE\\Velbrook\\Tallyvox\\MCU", name, RRF_RT_REG_DWORD, NULL,
               &value, &size);
  return value;
}

/* --- The setup dialogs --------------------------------------------------- */

struct SetupDialog {
  WORD menuKey;
  const char* title;
  int inputList;
  int outputList;
  const char* inputSetting;
  const char* outputSetting;
  const char* shot;
};

static const struct SetupDialog kSetupDialogs[] = {
    {'D', "DAW MIDI Setup", 111, 113, "DAW MIDI In", "Mackie MIDI Out", "daw-setup.png"},
    {'B', "MIDI Button Setup  ", 115, 117, "Mackie MIDI In", "DAW MIDI Out", "button-setup.png"},
};

static void DeviceName(BOOL input, UINT device, char* name, size_t size) {
  if (input) {
    MIDIINCAPSA caps;
    memset(&caps, 0, sizeof caps);
    midiInGetDevCapsA(device, &caps, sizeof caps);
    snprintf(name, size, "%s", caps.szPname);
  } else {
    MIDIOUTCAPSA caps;
    memset(&caps, 0, sizeof caps);
    midiOutGetDevCapsA(device, &caps, sizeof caps);
    snprintf(name, size, "%s", caps.szPname);
  }
}

/* A list item's text. Asked for in UTF-16: Wine hands another process's
   LB_GETTEXT back unconverted when asked for the ANSI text. */
static void ItemText(HWND list, WPARAM item, char* text, int size) {
  WCHAR wide[256];
  LRESULT length = SendMessageW(list, LB_GETTEXTLEN, item, 0);
  text[0] = '\0';
  if (length < 0 || length >= 256) return;
  SendMessageW(list, LB_GETTEXT, item, (LPARAM)wide);
  wide[length] = 0;
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, size, NULL, NULL);
}

/* "None", then every device of the kind in the system's order; a stored
   247 preselects the first device, if there is one. */
static void CheckList(HWND list, BOOL input, DWORD stored) {
  UINT devices = input ? midiInGetNumDevs() : midiOutGetNumDevs();
  LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
  LRESULT wanted = 0;
  char text[256];
  UINT i;
  Check(count == (LRESULT)devices + 1, "list %d holds None and %u devices (%ld items)",
        GetDlgCtrlID(list), devices, (long)count);
  ItemText(list, 0, text, sizeof text);
  Check(count > 0 && strcmp(text, "None") == 0, "list %d begins with \"None\"", GetDlgCtrlID(list));
  for (i = 0; i < devices && (LRESULT)i + 1 < count; ++i) {
    char name[64];
    DeviceName(input, i, name, sizeof name);
    ItemText(list, i + 1, text, sizeof text);
    Check(strcmp(text, name) == 0, "list %d item %u is \"%s\" (\"%s\")", GetDlgCtrlID(list), i + 1, name, text);
  }
  if (stored == 247) wanted = devices > 0 ? 1 : 0;
  else wanted = stored < devices ? (LRESULT)stored + 1 : 0;
  Check(selected == wanted, "list %d preselects item %ld (%ld)", GetDlgCtrlID(list), (long)wanted, (long)selected);
}

struct Control {
  int id;
  const char* className;
  const char* text;
};

static void CheckControls(HWND dialog, const struct SetupDialog* setup) {
  const struct Control expected[] = {
      {110, "Static", "MIDI &In port:"}, {setup->inputList, "ListBox", ""},
      {112, "Static", "MIDI &Out port:"}, {setup->outputList, "ListBox", ""},
      {IDOK, "Button", "OK"}, {IDCANCEL, "Button", "Cancel"}};
  HWND control = GetWindow(dialog, GW_CHILD);
  LONG style = GetWindowLongA(dialog, GWL_STYLE);
  LONG wanted = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  int i;
  Check((style & wanted) == wanted, "\"%s\" is a modal popup with caption and close box", setup->title);
  /* The children in z-order are the controls in tab order. */
  for (i = 0; i < 6; ++i) {
    char className[64] = "";
    char text[128] = "";
    if (control == NULL) break;
    GetClassNameA(control, className, sizeof className);
    GetWindowTextA(control, text, sizeof text);
    Check(GetDlgCtrlID(control) == expected[i].id && lstrcmpiA(className, expected[i].className) == 0 &&
              strcmp(text, expected[i].text) == 0,
          "control %d is %d %s \"%s\" (%d %s \"%s\")", i + 1, expected[i].id, expected[i].className,
          expected[i].text, GetDlgCtrlID(control), className, text);
    control = GetWindow(control, GW_HWNDNEXT);
  }
  Check(i == 6 && control == NULL, "\"%s\" has exactly six controls", setup->title);
  Check((GetWindowLongA(GetDlgItem(dialog, setup->inputList), GWL_STYLE) & LBS_SORT) == 0 &&
            (GetWindowLongA(GetDlgItem(dialog, setup->outputList), GWL_STYLE) & LBS_SORT) == 0,
        "the lists are not sorted");
}

static HWND OpenSetup(HWND main, const struct SetupDialog* setup) {
  HWND dialog;
  Foreground(main);
  AltTap('O');
  Tap(setup->menuKey);
  dialog = WaitForDialog(main, setup->title);
  Check(dialog != NULL, "Alt+O, %c opens \"%s\"", setup->menuKey, setup->title);
  return dialog;
}

/* Presses a button as a click does, and waits for the dialog to go. */
static BOOL PressButton(HWND dialog, int id) {
  PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
  return WaitFor(WindowGone, dialog, 10000);
}

/* A box the setup dialog shows on OK: "Error!" for a device that failed
   to open, "Warning" for one device chosen for two ports that must stay
   apart. */
static BOOL CALLBACK MatchErrorBox(HWND window, LPARAM param) {
  struct DialogSearch* search = (struct DialogSearch*)param;
  char title[64] = "";
  GetWindowTextA(window, title, sizeof title);
  if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == search->owner &&
      (strcmp(title, "Error!") == 0 || strcmp(title, "Warning") == 0)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

/* A message box's text: its one static control with text. */
static void BoxText(HWND box, char* text, int size) {
  HWND control;
  text[0] = '\0';
  for (control = GetWindow(box, GW_CHILD); control != NULL; control = GetWindow(control, GW_HWNDNEXT)) {
    char className[64] = "";
    GetClassNameA(control, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0 && GetWindowTextLengthA(control) > 0) {
      GetWindowTextA(control, text, size);
      return;
    }
  }
}

/* OK on a dialog: a device that fails to open shows a box owned by the
   dialog; each box is read and answered, and its port keeps its stored
   choice. One device chosen on both sides asks first: No returns to the
   dialog with nothing stored, and OK again with Yes keeps the choice. */
static void ConfirmSetup(HWND dialog, const struct SetupDialog* setup) {
  int lists[2] = {setup->outputList, setup->inputList};
  const char* settings[2] = {setup->outputSetting, setup->inputSetting};
  DWORD before[2];
  LRESULT chosen[2];
  char names[2][256];
  BOOL failed[2] = {FALSE, FALSE};
  int warnings = 0;
  DWORD start = GetTickCount();
  int i;
  for (i = 0; i < 2; ++i) {
    HWND list = GetDlgItem(dialog, lists[i]);
    before[i] = StoredPort(settings[i]);
    chosen[i] = SendMessageA(list, LB_GETCURSEL, 0, 0);
    names[i][0] = '\0';
    ItemText(list, chosen[i], names[i], sizeof names[i]);
  }
  PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  while (IsWindow(dialog) && GetTickCount() - start < 10000) {
    struct DialogSearch search = {dialog, NULL, NULL};
    char text[512] = "";
    char title[64] = "";
    EnumWindows(MatchErrorBox, (LPARAM)&search);
    if (search.found == NULL) {
      Sleep(50);
      continue;
    }
    BoxText(search.found, text, sizeof text);
    GetWindowTextA(search.found, title, sizeof title);
    printf("      box \"%s\" \"%s\"\n", title, text);
    if (strcmp(title, "Warning") == 0) {
      ++warnings;
      Check(strstr(text, names[0]) != NULL || strstr(text, names[1]) != NULL, "the warning names the device");
      PostMessageA(search.found, WM_COMMAND, warnings == 1 ? IDNO : IDYES, 0);
      WaitFor(WindowGone, search.found, 5000);
      if (warnings == 1) {
        Sleep(300);
        Check(IsWindow(dialog) && StoredPort(settings[0]) == before[0] && StoredPort(settings[1]) == before[1],
              "No keeps \"%s\" open with nothing stored", setup->title);
        PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
      }
      continue;
    }
    for (i = 0; i < 2; ++i) {
      char expected[300];
      snprintf(expected, sizeof expected, "%s failed to open.", names[i]);
      if (strcmp(text, expected) == 0) failed[i] = TRUE;
    }
    PostMessageA(search.found, WM_COMMAND, IDOK, 0);
    WaitFor(WindowGone, search.found, 5000);
  }
  Check(!IsWindow(dialog), "OK closes \"%s\"", setup->title);
  for (i = 0; i < 2; ++i) {
    DWORD wanted = chosen[i] == 0 ? 247 : failed[i] ? before[i] : (DWORD)(chosen[i] - 1);
    DWORD stored = StoredPort(settings[i]);
    Check(stored == wanted, "OK stores %lu for \"%s\" (%lu)", (unsigned long)wanted, settings[i],
          (unsigned long)stored);
  }
}

static void CheckSetupDialog(HWND main, const struct SetupDialog* setup) {
  HWND dialog = OpenSetup(main, setup);
  HWND input, output;
  if (dialog == NULL) return;
  input = GetDlgItem(dialog, setup->inputList);
  output = GetDlgItem(dialog, setup->outputList);
  CheckControls(dialog, setup);
  CheckList(input, TRUE, StoredPort(setup->inputSetting));
  CheckList(output, FALSE, StoredPort(setup->outputSetting));
  Check(WaitForFocus(dialog, input), "the focus starts in the MIDI In port list");
  Foreground(dialog);
  AltTap('O');
  Check(WaitForFocus(dialog, output), "Alt+O moves the focus to the MIDI Out port list");
  AltTap('I');
  Check(WaitForFocus(dialog, input), "Alt+I moves the focus back to the MIDI In port list");
  Screenshot(dialog, setup->shot);
  Check(PressButton(dialog, IDCANCEL), "Cancel closes \"%s\"", setup->title);

  dialog = OpenSetup(main, setup);
  if (dialog == NULL) return;
  Foreground(dialog);
  Tap(VK_ESCAPE);
  {
    const DWORD pressed = GetTickCount();
    const BOOL gone = WaitFor(WindowGone, dialog, 5000);
    Check(gone, "Escape closes \"%s\" (%s after %lu ms)", setup->title, gone ? "gone" : "still open",
          (unsigned long)(GetTickCount() - pressed));
  }

  dialog = OpenSetup(main, setup);
  if (dialog != NULL) ConfirmSetup(dialog, setup);
}

/* --- The extender setup dialog ----------------------------------------------- */

/* Its controls in tab order: each list right after its label, the place's
   radio buttons in their group box, then OK and Cancel. */
static const struct Control kExtenderControls[] = {
    {601, "Static", "&Extender:"},
    {602, "ListBox", ""},
    {603, "Static", "MIDI &from the DAW:"},
    {604, "ListBox", ""},
    {605, "Static", "MIDI &to the DAW:"},
    {606, "ListBox", ""},
    {607, "Static", "MIDI from the e&xtender:"},
    {608, "ListBox", ""},
    {609, "Static", "MIDI to the exte&nder:"},
    {610, "ListBox", ""},
    {611, "Button", "Where the extender stands"},
    {612, "Button", "&Left of the main unit"},
    {613, "Button", "&Right of the main unit"},
    {IDOK, "Button", "OK"},
    {IDCANCEL, "Button", "Cancel"},
};
#define EXTENDER_CONTROLS (sizeof kExtenderControls / sizeof kExtenderControls[0])

static void CheckExtenderControls(HWND dialog) {
  HWND control = GetWindow(dialog, GW_CHILD);
  size_t i;
  for (i = 0; i < EXTENDER_CONTROLS; ++i) {
    char className[64] = "";
    char text[128] = "";
    if (control == NULL) break;
    GetClassNameA(control, className, sizeof className);
    GetWindowTextA(control, text, sizeof text);
    Check(GetDlgCtrlID(control) == kExtenderControls[i].id &&
              lstrcmpiA(className, kExtenderControls[i].className) == 0 && strcmp(text, kExtenderControls[i].text) == 0,
          "extender control %d is %d %s \"%s\" (%d %s \"%s\")", (int)i + 1, kExtenderControls[i].id,
          kExtenderControls[i].className, kExtenderControls[i].text, GetDlgCtrlID(control), className, text);
    control = GetWindow(control, GW_HWNDNEXT);
  }
  Check(i == EXTENDER_CONTROLS && control == NULL, "\"Extender setup\" has exactly %d controls",
        (int)EXTENDER_CONTROLS);
}

/* Opened from the menu, read, driven by its mnemonics and closed with
   Escape: nothing is chosen, so nothing is stored. */
static void CheckExtenderSetup(HWND main) {
  HWND dialog, extenders;
  char text[64] = "";
  Foreground(main);
  AltTap('O');
  Tap('X');
  dialog = WaitForDialog(main, "Extender setup");
  Check(dialog != NULL, "Alt+O, X opens \"Extender setup\"");
  if (dialog == NULL) return;
  CheckExtenderControls(dialog);
  extenders = GetDlgItem(dialog, 602);
  Check(SendMessageA(extenders, LB_GETCOUNT, 0, 0) == 3, "the extender list has three items");
  ItemText(extenders, 0, text, sizeof text);
  Check(strcmp(text, "Extender 1") == 0, "the first is \"Extender 1\" (\"%s\")", text);
  Check(SendMessageA(extenders, LB_GETCURSEL, 0, 0) == 0, "Extender 1 is shown");
  ItemText(GetDlgItem(dialog, 604), 0, text, sizeof text);
  Check(strcmp(text, "None") == 0, "each list begins with None (\"%s\")", text);
  Check(SendMessageA(GetDlgItem(dialog, 604), LB_GETCURSEL, 0, 0) == 0, "nothing stored shows None");
  Check(IsDlgButtonChecked(dialog, 613) == BST_CHECKED, "an extender not placed stands right of the main unit");
  Check(WaitForFocus(dialog, extenders), "the focus starts in the extender list");
  Foreground(dialog);
  AltTap('F');
  Check(WaitForFocus(dialog, GetDlgItem(dialog, 604)), "Alt+F moves the focus to the list from the DAW");
  AltTap('N');
  Check(WaitForFocus(dialog, GetDlgItem(dialog, 610)), "Alt+N moves the focus to the list to the extender");
  AltTap('E');
  Check(WaitForFocus(dialog, extenders), "Alt+E moves the focus back to the extender list");
  Screenshot(dialog, "extender-setup.png");
  Tap(VK_ESCAPE);
  Check(WaitFor(WindowGone, dialog, 5000), "Escape closes \"Extender setup\"");
}

/* --- The rig's MIDI driver ---------------------------------------------------- */

/* The driver talks to whoever started the program (TVX_RIG set) as to the
   scenario runner: it takes MIDI to deliver on one pipe, and the program's
   stand-ins send their trace lines on another, each answered. */
#define TRACE_PIPE "\\\\.\\pipe\\tvx-rig-trace"
#define MIDI_PIPE "\\\\.\\pipe\\tvx-rig-midi"

static HANDLE midiPipe = INVALID_HANDLE_VALUE;
static volatile LONG midiConnected;

static DWORD WINAPI ServeTraceClient(LPVOID parameter) {
  HANDLE pipe = (HANDLE)parameter;
  static char ignored[1 << 16];
  DWORD count = 0;
  for (;;) {
    if (!ReadFile(pipe, ignored, sizeof ignored, &count, NULL)) {
      if (GetLastError() == ERROR_MORE_DATA) continue;
      break;
    }
    if (!WriteFile(pipe, "ok", 2, &count, NULL)) break;
  }
  CloseHandle(pipe);
  return 0;
}

static DWORD WINAPI AcceptTraceClients(LPVOID parameter) {
  (void)parameter;
  for (;;) {
    HANDLE pipe = CreateNamedPipeA(TRACE_PIPE, PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                                   1 << 16, 1 << 16, 0, NULL);
    if (pipe == INVALID_HANDLE_VALUE) return 0;
    if (ConnectNamedPipe(pipe, NULL) || GetLastError() == ERROR_PIPE_CONNECTED) {
      CloseHandle(CreateThread(NULL, 0, ServeTraceClient, pipe, 0, NULL));
    } else {
      CloseHandle(pipe);
    }
  }
}

static DWORD WINAPI AcceptDriver(LPVOID parameter) {
  (void)parameter;
  if (ConnectNamedPipe(midiPipe, NULL) || GetLastError() == ERROR_PIPE_CONNECTED) {
    InterlockedExchange(&midiConnected, 1);
  }
  return 0;
}

/* Before the program starts: what it starts inherits TVX_RIG. */
static void ServeRig(void) {
  SetEnvironmentVariableA("TVX_RIG", "1");
  midiPipe = CreateNamedPipeA(MIDI_PIPE, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                              1 << 16, 1 << 16, 0, NULL);
  Check(midiPipe != INVALID_HANDLE_VALUE, "the MIDI driver's pipe is served");
  CloseHandle(CreateThread(NULL, 0, AcceptTraceClients, NULL, 0, NULL));
  if (midiPipe != INVALID_HANDLE_VALUE) CloseHandle(CreateThread(NULL, 0, AcceptDriver, NULL, 0, NULL));
}

static BOOL DriverConnected(const void* arg) {
  (void)arg;
  return midiConnected != 0;
}

/* The input device (by its In number) sends these bytes (hex pairs). */
static BOOL DeviceSends(int device, const char* hex) {
  char command[256];
  char answer[16];
  DWORD count = 0;
  if (!WaitFor(DriverConnected, NULL, 10000)) return FALSE;
  snprintf(command, sizeof command, "S %d %s", device, hex);
  return WriteFile(midiPipe, command, (DWORD)strlen(command), &count, NULL) &&
         ReadFile(midiPipe, answer, sizeof answer, &count, NULL);
}

/* --- The button names dialog ----------------------------------------------- */

#define KEYS_LIST 702
#define KEY_LABEL 704
#define FIND_KEYS 705
#define PLAY_NOTE 94

static const struct Control kNamesControls[] = {
    {701, "Static", "&Keys:"},
    {KEYS_LIST, "ListBox", ""},
    {703, "Static", "&Label:"},
    {KEY_LABEL, "Edit", ""},
    {FIND_KEYS, "Button", "&Find keys on the surface"},
    {706, "Static", "Assignment &codes:"},
    {707, "ListBox", ""},
    {708, "Static", "Assignment l&abel:"},
    {709, "Edit", ""},
    {710, "Button", "A&dd..."},
    {711, "Button", "&Remove"},
    {712, "Button", "&Start from the Mackie Control Pro's labels"},
    {IDOK, "Button", "OK"},
    {IDCANCEL, "Button", "Cancel"},
};
#define NAMES_CONTROLS (sizeof kNamesControls / sizeof kNamesControls[0])

static void CheckNamesControls(HWND dialog) {
  HWND control = GetWindow(dialog, GW_CHILD);
  size_t i;
  for (i = 0; i < NAMES_CONTROLS; ++i) {
    char className[64] = "";
    char text[128] = "";
    if (control == NULL) break;
    GetClassNameA(control, className, sizeof className);
    GetWindowTextA(control, text, sizeof text);
    /* An edit box's text is what it holds, not its name. */
    Check(GetDlgCtrlID(control) == kNamesControls[i].id && lstrcmpiA(className, kNamesControls[i].className) == 0 &&
              (lstrcmpiA(className, "Edit") == 0 || strcmp(text, kNamesControls[i].text) == 0),
          "names control %d is %d %s \"%s\" (%d %s \"%s\")", (int)i + 1, kNamesControls[i].id,
          kNamesControls[i].className, kNamesControls[i].text, GetDlgCtrlID(control), className, text);
    control = GetWindow(control, GW_HWNDNEXT);
  }
  Check(i == NAMES_CONTROLS && control == NULL, "\"Button names\" has exactly %d controls", (int)NAMES_CONTROLS);
  Check((GetWindowLongA(GetDlgItem(dialog, KEYS_LIST), GWL_STYLE) & LBS_SORT) == 0, "the keys' list is not sorted");
}

static HWND OpenNames(HWND main) {
  HWND dialog;
  Foreground(main);
  AltTap('O');
  Tap('N');
  dialog = WaitForDialog(main, "Button names");
  Check(dialog != NULL, "Alt+O, N opens \"Button names\"");
  return dialog;
}

/* The surface's path, chosen in "MIDI Button Setup  " (how its keys work is
   checked above): its input on the rig's second device, the DAW's output on
   the third, so that no device is on both sides and no box asks about it;
   the first devices are the DAW's path's by now. */
static void ChooseSurfaceInput(HWND main) {
  HWND dialog;
  Foreground(main);
  AltTap('O');
  Tap('B');
  dialog = WaitForDialog(main, "MIDI Button Setup  ");
  if (dialog == NULL) return;
  SendMessageA(GetDlgItem(dialog, 115), LB_SETCURSEL, 2, 0);
  SendMessageA(GetDlgItem(dialog, 117), LB_SETCURSEL, 3, 0);
  Check(PressButton(dialog, IDOK), "OK opens the surface's path without a box");
  Check(StoredPort("Mackie MIDI In") == 1, "the surface's input is the rig's second device (%lu)",
        (unsigned long)StoredPort("Mackie MIDI In"));
}

struct ItemWait {
  HWND list;
  LRESULT item;
};

static BOOL ItemSelected(const void* arg) {
  const struct ItemWait* wait = (const struct ItemWait*)arg;
  return SendMessageA(wait->list, LB_GETCURSEL, 0, 0) == wait->item;
}

/* The user's names file, as the program wrote it. */
static void UserNamesPath(char* path, size_t size) {
  char appData[MAX_PATH] = "";
  GetEnvironmentVariableA("APPDATA", appData, sizeof appData);
  snprintf(path, size, "%s\\Tallyvox Lite\\TVX.xml", appData);
}

static void ReadUserNames(char* text, size_t size) {
  char path[MAX_PATH];
  HANDLE file;
  DWORD read = 0;
  text[0] = '\0';
  UserNamesPath(path, sizeof path);
  file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  if (ReadFile(file, text, (DWORD)size - 1, &read, NULL)) text[read] = '\0';
  CloseHandle(file);
}

static void CheckNamesFileWritten(void) {
  static char text[1 << 16];
  ReadUserNames(text, sizeof text);
  printf("      user's names file: %s\n", text);
  Check(strncmp(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 38) == 0,
        "OK writes the user's names file, UTF-8 with its declaration");
  {
    const char* label = strstr(text, "<ButtonLabel>go now</ButtonLabel>");
    const char* id = label != NULL ? strstr(label, "<ButtonID>94</ButtonID>") : NULL;
    Check(label != NULL && id != NULL, "the file gives note 94 the label typed");
  }
}

/* Opened by its mnemonic, read, the focus moved by each label's mnemonic;
   Play found by pressing it on the surface, given a label typed as a user
   types it, and saved with Enter (OK); opened again and closed with Escape. */
static void CheckButtonNames(HWND main) {
  HWND dialog, keys, label;
  char text[128] = "";
  ChooseSurfaceInput(main);
  dialog = OpenNames(main);
  if (dialog == NULL) return;
  CheckNamesControls(dialog);
  keys = GetDlgItem(dialog, KEYS_LIST);
  label = GetDlgItem(dialog, KEY_LABEL);
  Check(SendMessageA(keys, LB_GETCOUNT, 0, 0) == 127, "the keys' list has a row for each note 0 to 126");
  ItemText(keys, 0, text, sizeof text);
  Check(strcmp(text, "Record Arm 1") == 0, "the first key is \"Record Arm 1\" (\"%s\")", text);
  ItemText(keys, PLAY_NOTE, text, sizeof text);
  Check(strcmp(text, "Play") == 0, "note 94 is \"Play\" (\"%s\")", text);
  Check(IsDlgButtonChecked(dialog, FIND_KEYS) == BST_UNCHECKED, "finding keys is off when the dialog opens");
  Check(WaitForFocus(dialog, keys), "the focus starts in the keys' list");
  Foreground(dialog);
  AltTap('L');
  Check(WaitForFocus(dialog, label), "Alt+L moves the focus to the label");
  AltTap('C');
  Check(WaitForFocus(dialog, GetDlgItem(dialog, 707)), "Alt+C moves the focus to the assignment codes");
  AltTap('K');
  Check(WaitForFocus(dialog, keys), "Alt+K moves the focus back to the keys' list");
  AltTap('F');
  Check(IsDlgButtonChecked(dialog, FIND_KEYS) == BST_CHECKED, "Alt+F checks \"Find keys on the surface\"");
  Check(DeviceSends(1, "90 5E 7F") && DeviceSends(1, "90 5E 00"), "the surface sends Play's press and release");
  {
    struct ItemWait wait = {keys, PLAY_NOTE};
    Check(WaitFor(ItemSelected, &wait, 5000), "pressing Play on the surface selects its row");
  }
  Screenshot(dialog, "button-names.png");
  Foreground(dialog);
  AltTap('L');
  Check(WaitForFocus(dialog, label), "Alt+L moves the focus to Play's label");
  Tap('G');
  Tap('O');
  Tap(VK_SPACE);
  Tap('N');
  Tap('O');
  Tap('W');
  ItemText(keys, PLAY_NOTE, text, sizeof text);
  Check(strcmp(text, "Play: go now") == 0, "the row shows the label typed (\"%s\")", text);
  Tap(VK_RETURN);
  Check(WaitFor(WindowGone, dialog, 10000), "Enter (OK) closes \"Button names\"");
  CheckNamesFileWritten();

  dialog = OpenNames(main);
  if (dialog == NULL) return;
  ItemText(GetDlgItem(dialog, KEYS_LIST), PLAY_NOTE, text, sizeof text);
  Check(strcmp(text, "Play: go now") == 0, "the saved label is in force when it opens again (\"%s\")", text);
  Foreground(dialog);
  Tap(VK_ESCAPE);
  Check(WaitFor(WindowGone, dialog, 5000), "Escape closes \"Button names\"");
}

/* --- The About box ------------------------------------------------------------ */

/* The program's id of the About box's line that names the route speaking. */
#define ABOUT_SPEECH_LINE 201

static HWND OpenAbout(HWND main) {
  HWND about;
  Foreground(main);
  AltTap('H');
  Tap('A');
  about = WaitForDialog(main, "About Tallyvox Lite");
  Check(about != NULL, "Alt+H, A opens \"About Tallyvox Lite\"");
  return about;
}

static void CheckAbout(HWND main) {
  HWND about, ok;
  char text[64] = "";
  about = OpenAbout(main);
  if (about == NULL) return;
  ok = GetDlgItem(about, IDOK);
  GetWindowTextA(ok, text, sizeof text);
  Check(ok != NULL && strcmp(text, "OK") == 0, "the About box has the button OK with id 1");
  Check(WaitForFocus(about, ok), "the focus starts on OK");
  GetDlgItemTextA(about, ABOUT_SPEECH_LINE, text, sizeof text);
  Check(strncmp(text, "Speech: ", 8) == 0 && text[8] != 0, "the About box names the route speaking (\"%s\")", text);
  Screenshot(about, "about.png");
  Foreground(about);
  Tap(VK_ESCAPE);
  Check(WaitFor(WindowGone, about, 5000), "Escape closes the About box");
  about = OpenAbout(main);
  if (about == NULL) return;
  PostMessageA(about, WM_SYSCOMMAND, SC_CLOSE, 0);
  Check(WaitFor(WindowGone, about, 5000), "the close box closes the About box");
  about = OpenAbout(main);
  if (about == NULL) return;
  Foreground(about);
  Tap(VK_RETURN);
  Check(WaitFor(WindowGone, about, 5000), "Enter on OK closes the About box");
}

/* --- Help ------------------------------------------------------------------ */

static BOOL HelpShown(const void* arg) {
  HWND* window = (HWND*)arg;
  *window = FindWindowA("HH Parent", "Tallyvox Lite Help");
  return *window != NULL && IsWindowVisible(*window);
}

/* The program runs in another folder than its own, so the help window
   shows only if the file was looked up beside the program. */
static void CheckHelp(HWND main) {
  HWND help = NULL;
  Foreground(main);
  AltTap('H');
  Tap('H');
  Check(WaitFor(HelpShown, &help, 30000), "Alt+H, H opens TVXLite.chm in \"Tallyvox Lite Help\"");
  if (help == NULL) return;
  Screenshot(help, "help.png");
  /* The help viewer is not the program's; how fast it goes is no check, but
     the keys that follow must not reach it. */
  PostMessageA(help, WM_CLOSE, 0, 0);
  {
    int waited;
    for (waited = 0; waited < 100 && IsWindow(help); ++waited) Sleep(100);
  }
}

/* --- Every dialog of the menu, whole on screen ------------------------------- */

/* The program's menu commands that open none of its dialogs: File/Exit
   and Help/Help Topics (the help viewer's window). Every other command of
   the menu, whatever the program's menu holds, opens a dialog. */
static const UINT kNoDialog[] = {210, 213};

static UINT menuCommands[32];
static int menuCommandCount;

static void ReadMenuCommands(HMODULE program) {
  HMENU menu = LoadMenuA(program, MAKEINTRESOURCEA(100));
  int popup, item;
  size_t i;
  for (popup = 0; menu != NULL && popup < GetMenuItemCount(menu); ++popup) {
    HMENU sub = GetSubMenu(menu, popup);
    for (item = 0; sub != NULL && item < GetMenuItemCount(sub); ++item) {
      UINT id = GetMenuItemID(sub, item);
      BOOL opensDialog = id != (UINT)-1 && id != 0;
      for (i = 0; i < sizeof kNoDialog / sizeof kNoDialog[0]; ++i) {
        if (id == kNoDialog[i]) opensDialog = FALSE;
      }
      if (opensDialog && menuCommandCount < (int)(sizeof menuCommands / sizeof menuCommands[0])) {
        menuCommands[menuCommandCount++] = id;
      }
    }
  }
  if (menu != NULL) DestroyMenu(menu);
}

static DWORD GuiFlags(HWND window) {
  GUITHREADINFO info;
  memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &info)) return 0;
  return info.flags;
}

static BOOL OutOfMenus(const void* window) {
  return (GuiFlags((HWND)window) & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE)) == 0;
}

/* Opens each dialog of the menu, measures it and closes it with Cancel, so
   nothing is stored; a dialog that Cancel leaves open is closed with OK. */
static void CheckEveryDialogWhole(HWND main) {
  int i;
  for (i = 0; i < menuCommandCount; ++i) {
    HWND dialog;
    Foreground(main);
    WaitFor(OutOfMenus, main, 5000);
    PostMessageA(main, WM_COMMAND, menuCommands[i], 0);
    dialog = WaitForDialog(main, NULL);
    Check(dialog != NULL, "menu command %u opens a dialog (the program's thread's flags %#lx)", menuCommands[i],
          (unsigned long)GuiFlags(main));
    if (dialog == NULL) continue;
    Sleep(300); /* let the dialog finish filling its lists */
    CheckWhole(dialog);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    if (!WaitFor(WindowGone, dialog, 3000)) PressButton(dialog, IDOK);
    Check(!IsWindow(dialog), "the dialog of menu command %u closes", menuCommands[i]);
  }
}

/* --- The main window ------------------------------------------------------ */

static BOOL MainWindowShown(const void* arg) {
  HWND* window = (HWND*)arg;
  *window = FindWindowA("TVXClass", "Tallyvox Lite");
  return *window != NULL && IsWindowVisible(*window);
}

static BOOL PopupMenuShown(const void* arg) {
  HWND* popup = (HWND*)arg;
  *popup = FindWindowA("#32768", NULL);
  return *popup != NULL && IsWindowVisible(*popup);
}

static void CheckOptionsMenu(HWND main) {
  HWND popup = NULL;
  Foreground(main);
  AltTap('O');
  /* A busy machine can take longer than a user would notice. */
  Check(WaitFor(PopupMenuShown, &popup, 5000), "Alt+O opens the Options menu");
  if (popup != NULL) {
    RECT menu, window;
    GetWindowRect(popup, &menu);
    GetWindowRect(main, &window);
    UnionRect(&window, &window, &menu);
    ScreenshotOf(window, "options-menu.png");
  }
  Tap(VK_ESCAPE);
  Tap(VK_ESCAPE);
}

int main(int argc, char** argv) {
  STARTUPINFOA startup;
  PROCESS_INFORMATION process;
  HMODULE program;
  HWND main = NULL;
  DWORD exitCode = 1;
  char commandLine[MAX_PATH + 2];
  size_t i;

  if (argc != 3) {
    fprintf(stderr, "usage: ui-check PROGRAM SHOTS\n");
    return 2;
  }
  snprintf(shots, sizeof shots, "%s", argv[2]);
  /* Window rectangles and screen pixels in physical pixels, as the program,
     which is DPI aware, sees them; a DPI-unaware checker would get them
     scaled. */
  SetProcessDPIAware();

  program = LoadLibraryExA(argv[1], NULL, LOAD_LIBRARY_AS_DATAFILE);
  Check(program != NULL, "the program's resources can be read");
  if (program != NULL) {
    CheckMenu(program);
    CheckManifest(program);
    ReadDialogFonts(program);
    ReadMenuCommands(program);
    FreeLibrary(program);
  }
  CheckVersion(argv[1]);

  /* Each run starts as a first start does: no stored choices (the names
     check stores the surface's path), no names file of the user's. */
  RegDeleteTreeA(HKEY_CURRENT_USER, "SOFTWARE\\Velbrook\\Tallyvox");
  {
    char path[MAX_PATH];
    UserNamesPath(path, sizeof path);
    DeleteFileA(path);
  }
  ServeRig();
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  snprintf(commandLine, sizeof commandLine, "\"%s\"", argv[1]);
  if (!CreateProcessA(argv[1], commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
    Check(FALSE, "the program starts (error %lu)", (unsigned long)GetLastError());
    return 1;
  }
  Check(WaitFor(MainWindowShown, &main, 30000), "the main window \"Tallyvox Lite\" appears");
  if (main == NULL) {
    TerminateProcess(process.hProcess, 1);
    return 1;
  }
  WaitForInputIdle(process.hProcess, 10000);
  Check(GetMenu(main) != NULL, "the main window carries a menu");
  Check(GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(main)) == DPI_AWARENESS_PER_MONITOR_AWARE,
        "the main window is per-monitor DPI aware");
  Screenshot(main, "main-window.png");
  CheckOptionsMenu(main);
  CheckEveryDialogWhole(main);

  for (i = 0; i < sizeof kSetupDialogs / sizeof kSetupDialogs[0]; ++i) CheckSetupDialog(main, &kSetupDialogs[i]);
  CheckExtenderSetup(main);
  CheckButtonNames(main);
  CheckAbout(main);
  CheckHelp(main);

  Foreground(main);
  AltTap('F');
  Tap('X');
  Check(WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0, "Alt+F, X ends the program");
  GetExitCodeProcess(process.hProcess, &exitCode);
  Check(exitCode == 0, "the program exits with 0 (%lu)", (unsigned long)exitCode);
  if (exitCode == STILL_ACTIVE) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  printf("%s: %d check(s) failed\n", failures ? "FAILED" : "passed", failures);
  return failures ? 1 : 0;
}
