// user32: window classes, windows, the user-interface thread's message queue
// and loop, message boxes, modal dialogs with their list boxes and buttons,
// the keyboard focus, timers, and the top-level windows of the screen
// readers.
//
// A message sent from another thread (WM_DEVICECHANGE, which Windows sends
// to every top-level window) waits until the user-interface thread takes
// messages: in its loop, a dialog's, or a message box it stands in. It is
// handled there before anything posted, and not while the thread waits for
// something else.
#include <windows.h>
#include <commctrl.h>
#include <dbt.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "internal.h"
#include "standin.h"

struct StandInWindow {
  std::string className;
  std::string title;
  WNDPROC procedure = nullptr;
  bool alive = true;
  bool program = true;  // false for the screen readers' windows
  HWND owner = nullptr;   // the window that owns a dialog
  HWND parent = nullptr;  // the dialog that holds a control
  int id = 0;             // a control's id
  DWORD style = 0;
  DLGPROC dialogProcedure = nullptr;
  bool ended = false;  // EndDialog was called, with result
  INT_PTR result = 0;
  std::vector<std::string> items;  // a list box's items and selected item
  int selection = LB_ERR;
  int horizontalExtent = 0;  // a list box's, in pixels
  UINT check = BST_UNCHECKED;  // a check box's
  LONG_PTR user = 0;           // a dialog's DWLP_USER
  std::vector<LONG_PTR> itemData;  // a list box's item data, beside items
  std::string typed;               // what the user types next into an edit
  std::size_t limit = 32767;       // an edit's limit for the user's typing
  bool disabled = false;
};

struct StandInGdiObject {};

namespace {

std::mutex userMutex;
std::condition_variable userChanged;
std::map<std::string, WNDCLASSEXA> classes;
std::vector<std::unique_ptr<StandInWindow>> windows;
std::deque<MSG> queue;
// Messages other threads sent, waiting for the user-interface thread to
// take messages; sentCount grows with each, so a box standing on that
// thread can tell that one came.
std::deque<MSG> sent;
std::atomic<std::uint64_t> sentCount{0};
bool waitingForMessage = false;
bool programEnded = false;
bool registrationFails = false;
bool creationFails = false;
bool dialogCreationFails = false;
HWND focused = nullptr;
HWND lastBoxOwner = nullptr;
// Messages posted so far: the user-interface thread's work for the
// simulator's idle check.
std::atomic<std::uint64_t> posted{0};

// Message boxes. Held: a box stays up until the simulator answers it, the
// thread that showed it waiting in it. The list has a lock of its own.
struct StandingBox {
  bool answered = false;
  // The buttons the box shows, and the one it was answered with.
  std::vector<int> buttons;
  int button = 0;
  standin::detail::ThreadMark* mark = nullptr;
};
std::mutex boxesMutex;
std::condition_variable boxAnswered;
std::deque<StandingBox*> standingBoxes;
bool boxesHeld = false;

}  // namespace

namespace standin {
namespace detail {
extern std::atomic<ThreadMark*> uiMark;
}  // namespace detail
}  // namespace standin

namespace {

constexpr const char* kDialogClass = "#32770";
constexpr DWORD kTabStop = 0x00010000L;    // WS_TABSTOP
constexpr DWORD kListNotifies = 0x0001L;  // LBS_NOTIFY
// What the simulator's user does to a list box: select item wParam.
constexpr UINT kUserSelects = 0x7F00;
// What the simulator's user does to an edit control: type its typed text.
constexpr UINT kUserTypes = 0x7F01;

StandInWindow ReaderWindow(const char* className, const char* title) {
  StandInWindow window;
  window.className = className;
  window.title = title;
  window.program = false;
  return window;
}

// Each row's windows; a row that needs no title gets the reader's name.
std::vector<std::vector<StandInWindow>> MakeReaderWindows() {
  std::vector<std::vector<StandInWindow>> rows;
  for (const ReaderRow& row : kReaderRows) {
    rows.emplace_back();
    for (const char* windowClass : row.windowClasses) {
      if (windowClass == nullptr) break;
      rows.back().push_back(ReaderWindow(windowClass, *row.windowTitle != '\0' ? row.windowTitle : row.name));
    }
  }
  return rows;
}

std::vector<std::vector<StandInWindow>> readerWindows = MakeReaderWindows();

// The window a running reader shows, if it shows one.
StandInWindow* ShownReaderWindow(const standin::Readers& readers, std::size_t row) {
  std::vector<StandInWindow>& shown = readerWindows[row];
  if (!(readers.*standin::kReaderFlags[row]) || shown.empty()) return nullptr;
  return readers.modernWindow ? &shown.back() : &shown.front();
}
StandInGdiObject stockObject;

bool Matches(const StandInWindow& window, LPCSTR className, LPCSTR title) {
  if (className != nullptr && window.className != className) return false;
  if (title != nullptr && window.title != title) return false;
  return true;
}

WNDPROC ProcedureOf(HWND window) {
  std::lock_guard<std::mutex> lock(userMutex);
  if (window == nullptr || !window->alive || !window->program) return nullptr;
  return window->procedure;
}

void Post(const MSG& message) {
  std::lock_guard<std::mutex> lock(userMutex);
  posted.fetch_add(1, std::memory_order_release);
  queue.push_back(message);
  waitingForMessage = false;
  userChanged.notify_all();
}

const char* IconName(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return "error";
    case MB_ICONWARNING: return "warning";
    case MB_ICONINFORMATION: return "information";
    case MB_ICONQUESTION: return "question";
    default: return "none";
  }
}

// A box's buttons, left to right, as its type shows them.
std::vector<int> BoxButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    default: return {IDOK};
  }
}

// Enter answers with the default button; a default past the last button is
// the first, as Windows has it.
int DefaultButton(const std::vector<int>& buttons, UINT type) {
  const std::size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

HWND ControlLocked(HWND dialog, int id) {
  if (dialog == nullptr) return nullptr;
  for (const auto& window : windows) {
    if (window->alive && window->parent == dialog && window->id == id) return window.get();
  }
  return nullptr;
}

HWND ListLocked(HWND dialog, int id) {
  HWND list = ControlLocked(dialog, id);
  return list != nullptr && list->className == "ListBox" ? list : nullptr;
}

std::vector<HWND> DependentsLocked(HWND window, HWND StandInWindow::*link) {
  std::vector<HWND> found;
  for (const auto& other : windows) {
    if (other->alive && other.get()->*link == window) found.push_back(other.get());
  }
  return found;
}

std::vector<HWND> Dependents(HWND window, HWND StandInWindow::*link) {
  std::lock_guard<std::mutex> lock(userMutex);
  return DependentsLocked(window, link);
}

LRESULT ListBoxCommand(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(userMutex);
  std::vector<std::string>& items = list->items;
  const auto item = static_cast<std::size_t>(wParam);
  const bool valid = item < items.size();
  switch (message) {
    case LB_ADDSTRING:  // not sorted: added at the end
      items.emplace_back(reinterpret_cast<LPCSTR>(lParam));
      list->itemData.push_back(0);
      return static_cast<LRESULT>(items.size() - 1);
    case LB_INSERTSTRING: {  // -1: at the end
      const std::size_t at = static_cast<int>(wParam) == -1 ? items.size() : item;
      if (at > items.size()) return LB_ERR;
      items.emplace(items.begin() + static_cast<std::ptrdiff_t>(at), reinterpret_cast<LPCSTR>(lParam));
      list->itemData.emplace(list->itemData.begin() + static_cast<std::ptrdiff_t>(at), 0);
      if (list->selection != LB_ERR && static_cast<std::size_t>(list->selection) >= at) ++list->selection;
      return static_cast<LRESULT>(at);
    }
    case LB_DELETESTRING:
      if (!valid) return LB_ERR;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(item));
      list->itemData.erase(list->itemData.begin() + static_cast<std::ptrdiff_t>(item));
      // Windows takes the selection away with a selected item, and moves it
      // up with the items after it.
      if (list->selection == static_cast<int>(item)) {
        list->selection = LB_ERR;
      } else if (list->selection > static_cast<int>(item)) {
        --list->selection;
      }
      return static_cast<LRESULT>(items.size());
    case LB_GETCOUNT:
      return static_cast<LRESULT>(items.size());
    case LB_SETITEMDATA:
      if (!valid) return LB_ERR;
      list->itemData[item] = lParam;
      return 0;
    case LB_GETITEMDATA:
      return valid ? list->itemData[item] : LB_ERR;
    case LB_RESETCONTENT:
      items.clear();
      list->itemData.clear();
      list->selection = LB_ERR;
      return 0;
    case LB_SETCURSEL:
      if (static_cast<int>(wParam) == -1) list->selection = LB_ERR;
      if (!valid) return LB_ERR;
      list->selection = static_cast<int>(item);
      return list->selection;
    case LB_GETCURSEL:
      return list->selection;
    case LB_GETTEXTLEN:
      return valid ? static_cast<LRESULT>(items[item].size()) : LB_ERR;
    case LB_GETTEXT:
      if (!valid) return LB_ERR;
      std::memcpy(reinterpret_cast<char*>(lParam), items[item].c_str(), items[item].size() + 1);
      return static_cast<LRESULT>(items[item].size());
    case LB_SETHORIZONTALEXTENT:
      list->horizontalExtent = static_cast<int>(wParam);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return list->horizontalExtent;
    default:
      return 0;
  }
}

// As a click or an arrow key selects: the dialog hears of it when the list
// has LBS_NOTIFY.
void UserSelects(HWND list, std::size_t item) {
  bool notify = false;
  {
    std::lock_guard<std::mutex> lock(userMutex);
    if (item >= list->items.size()) return;
    list->selection = static_cast<int>(item);
    notify = (list->style & kListNotifies) != 0;
  }
  if (notify) {
    SendMessageA(list->parent, WM_COMMAND, MAKEWPARAM(list->id, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
  }
}

LRESULT CALLBACK ListBoxProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_GETCOUNT:
    case LB_SETITEMDATA:
    case LB_GETITEMDATA:
    case LB_RESETCONTENT:
    case LB_SETCURSEL:
    case LB_GETCURSEL:
    case LB_GETTEXTLEN:
    case LB_GETTEXT:
    case LB_SETHORIZONTALEXTENT:
    case LB_GETHORIZONTALEXTENT:
      return ListBoxCommand(list, message, wParam, lParam);
    case kUserSelects:
      UserSelects(list, static_cast<std::size_t>(wParam));
      return 0;
    default:
      return DefWindowProcA(list, message, wParam, lParam);
  }
}

// The text of a window or control (WM_SETTEXT, WM_GETTEXT,
// WM_GETTEXTLENGTH), for every kind of window.
LRESULT TextCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(userMutex);
  switch (message) {
    case WM_SETTEXT:
      window->title = lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "";
      return TRUE;
    case WM_GETTEXT: {
      const std::size_t size = static_cast<std::size_t>(wParam);
      if (size == 0 || lParam == 0) return 0;
      const std::size_t copied = window->title.size() < size ? window->title.size() : size - 1;
      std::memcpy(reinterpret_cast<char*>(lParam), window->title.data(), copied);
      reinterpret_cast<char*>(lParam)[copied] = '\0';
      return static_cast<LRESULT>(copied);
    }
    default:  // WM_GETTEXTLENGTH
      return static_cast<LRESULT>(window->title.size());
  }
}

bool IsTextMessage(UINT message) {
  return message == WM_SETTEXT || message == WM_GETTEXT || message == WM_GETTEXTLENGTH;
}

// ES_UPPERCASE and ES_LOWERCASE change what is typed or set, as Windows'
// edit control does (the ASCII letters here).
std::string Cased(std::string text, DWORD style) {
  for (char& c : text) {
    if ((style & ES_UPPERCASE) != 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((style & ES_LOWERCASE) != 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void NotifyEditChanged(HWND edit) {
  HWND parent = nullptr;
  int id = 0;
  {
    std::lock_guard<std::mutex> lock(userMutex);
    if ((edit->style & ES_MULTILINE) != 0) return;
    parent = edit->parent;
    id = edit->id;
  }
  if (parent == nullptr) return;
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, EN_UPDATE), reinterpret_cast<LPARAM>(edit));
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(edit));
}

// The user's typing: the text the simulator gave, cut to the edit's limit
// as the keyboard would be, takes the focus and replaces what was there.
void UserTypes(HWND edit) {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(userMutex);
    text = Cased(edit->typed, edit->style);
    if (text.size() > edit->limit) text.resize(edit->limit);
    edit->title = text;
    edit->typed.clear();
  }
  SetFocus(edit);
  NotifyEditChanged(edit);
}

LRESULT CALLBACK EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: {
      std::string text;
      {
        std::lock_guard<std::mutex> lock(userMutex);
        text = Cased(lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "", edit->style);
        edit->title = text;
      }
      NotifyEditChanged(edit);
      return TRUE;
    }
    case EM_LIMITTEXT: {
      std::lock_guard<std::mutex> lock(userMutex);
      edit->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<std::size_t>(wParam);
      return 0;
    }
    case EM_GETLIMITTEXT: {
      std::lock_guard<std::mutex> lock(userMutex);
      return static_cast<LRESULT>(edit->limit);
    }
    case kUserTypes:
      UserTypes(edit);
      return 0;
    default:
      return DefWindowProcA(edit, message, wParam, lParam);
  }
}

bool IsAutoCheckBox(const StandInWindow& control) {
  return control.className == "Button" && (control.style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
}

// Buttons: a check box keeps its state; a click (the user's, or BM_CLICK)
// changes an automatic check box's mark, then tells the dialog.
LRESULT CALLBACK ButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BM_GETCHECK: {
      std::lock_guard<std::mutex> lock(userMutex);
      return button->check;
    }
    case BM_SETCHECK: {
      std::lock_guard<std::mutex> lock(userMutex);
      button->check = static_cast<UINT>(wParam) == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
      return 0;
    }
    case BM_CLICK: {
      HWND parent = nullptr;
      int id = 0;
      {
        std::lock_guard<std::mutex> lock(userMutex);
        if (IsAutoCheckBox(*button)) button->check = button->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        parent = button->parent;
        id = button->id;
      }
      if (parent != nullptr) {
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      }
      return 0;
    }
    default:
      return DefWindowProcA(button, message, wParam, lParam);
  }
}

// The system's part of every dialog: the program's dialog procedure first,
// then what it leaves.
LRESULT CALLBACK DialogWindowProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DLGPROC procedure = nullptr;
  {
    std::lock_guard<std::mutex> lock(userMutex);
    procedure = dialog->dialogProcedure;
  }
  const INT_PTR handled = procedure(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG || handled != FALSE) return handled;
  if (message == WM_NEXTDLGCTL && LOWORD(lParam) != 0) SetFocus(reinterpret_cast<HWND>(wParam));
  return 0;
}

HWND CreateDialogWindow(const standin::DialogTemplate& form, HWND owner, DLGPROC procedure) {
  std::lock_guard<std::mutex> lock(userMutex);
  windows.push_back(std::make_unique<StandInWindow>());
  HWND dialog = windows.back().get();
  dialog->className = kDialogClass;
  dialog->title = form.title;
  dialog->procedure = DialogWindowProcedure;
  dialog->owner = owner;
  dialog->style = form.style;
  dialog->dialogProcedure = procedure;
  for (const standin::DialogItem& item : form.items) {
    windows.push_back(std::make_unique<StandInWindow>());
    HWND control = windows.back().get();
    control->className = item.className;
    control->title = item.text;
    control->procedure = item.className == "ListBox" ? ListBoxProcedure
                         : item.className == "Button" ? ButtonProcedure
                         : item.className == "Edit"   ? EditProcedure
                                                      : DefWindowProcA;
    control->disabled = (item.style & WS_DISABLED) != 0;
    control->parent = dialog;
    control->id = item.id;
    control->style = item.style;
  }
  return dialog;
}

HWND FirstTabStop(HWND dialog) {
  std::lock_guard<std::mutex> lock(userMutex);
  for (HWND control : DependentsLocked(dialog, &StandInWindow::parent)) {
    if ((control->style & kTabStop) != 0 && !control->disabled) return control;
  }
  return nullptr;
}

bool DialogOver(HWND dialog) {
  std::lock_guard<std::mutex> lock(userMutex);
  return dialog->ended || !dialog->alive;
}

// The dialog's own message loop, on the same queue as the program's loop,
// so the simulator sees the user-interface thread idle in it. A quit
// message ends it and is posted again for the loop outside.
INT_PTR RunModalLoop(HWND dialog) {
  MSG message = {};
  while (!DialogOver(dialog)) {
    if (GetMessageA(&message, nullptr, 0, 0) == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    DispatchMessageA(&message);
  }
  bool destroyed = false;
  INT_PTR result = 0;
  HWND owner = nullptr;
  {
    std::lock_guard<std::mutex> lock(userMutex);
    destroyed = !dialog->alive;
    result = dialog->ended ? dialog->result : 0;
    owner = dialog->owner;
  }
  if (destroyed) return 0;
  DestroyWindow(dialog);
  SetFocus(owner);
  return result;
}

// Handles the messages sent to the user-interface thread, in the order
// they came. A thread that stands in a box (boxMark) counts as busy from
// taking each until it is handled.
void DeliverSentMessages(standin::detail::ThreadMark* boxMark) {
  for (;;) {
    MSG message = {};
    {
      std::lock_guard<std::mutex> lock(userMutex);
      if (sent.empty()) return;
      message = sent.front();
      sent.pop_front();
      if (boxMark != nullptr) boxMark->boxes.fetch_sub(1, std::memory_order_release);
    }
    SendMessageA(message.hwnd, message.message, message.wParam, message.lParam);
    if (boxMark != nullptr) boxMark->boxes.fetch_add(1, std::memory_order_release);
  }
}

// A held box keeps its thread here until the simulator answers it; the thread
// counts as idle meanwhile. On the user-interface thread the box takes sent
// messages, as a message box's own loop does.
int StandWhileHeld(std::vector<int> buttons, int defaultButton) {
  std::unique_lock<std::mutex> lock(boxesMutex);
  if (!boxesHeld) return defaultButton;
  StandingBox box;
  box.buttons = std::move(buttons);
  box.mark = standin::detail::CurrentThreadMark();
  if (box.mark != nullptr) {
    box.mark->boxes.fetch_add(1, std::memory_order_release);
  } else {
    standin::detail::unmarkedBoxes.fetch_add(1, std::memory_order_release);
  }
  standingBoxes.push_back(&box);
  const bool takesSent = box.mark != nullptr && box.mark == standin::detail::uiMark.load(std::memory_order_acquire);
  std::uint64_t seen = sentCount.load(std::memory_order_acquire);
  while (!box.answered) {
    if (takesSent) {
      lock.unlock();
      DeliverSentMessages(box.mark);
      lock.lock();
    }
    boxAnswered.wait(lock, [&] { return box.answered || (takesSent && sentCount.load() != seen); });
    seen = sentCount.load(std::memory_order_acquire);
  }
  return box.button != 0 ? box.button : defaultButton;
}

// Timers: each has a thread that posts WM_TIMER to its window every
// elapse milliseconds, in real time, until it is killed.
struct Timer {
  HWND window = nullptr;
  UINT_PTR id = 0;
  std::chrono::milliseconds elapse{0};
  std::mutex mutex;
  std::condition_variable killed;
  bool stopping = false;
  std::thread ticker;
};
std::mutex timersMutex;
std::vector<std::unique_ptr<Timer>> timers;

void Tick(Timer* timer) {
  std::unique_lock<std::mutex> lock(timer->mutex);
  for (;;) {
    if (timer->killed.wait_for(lock, timer->elapse, [&] { return timer->stopping; })) return;
    standin::PostToWindow(timer->window, WM_TIMER, timer->id, 0);
  }
}

// Takes the timers that match out of the list and ends their threads.
template <class Matches>
void KillTimers(Matches matches) {
  std::vector<std::unique_ptr<Timer>> ended;
  {
    std::lock_guard<std::mutex> lock(timersMutex);
    for (auto timer = timers.begin(); timer != timers.end();) {
      if (!matches(**timer)) {
        ++timer;
        continue;
      }
      ended.push_back(std::move(*timer));
      timer = timers.erase(timer);
    }
  }
  for (auto& timer : ended) {
    {
      std::lock_guard<std::mutex> lock(timer->mutex);
      timer->stopping = true;
    }
    timer->killed.notify_all();
    timer->ticker.join();
  }
}

}  // namespace

namespace standin {

void SetWindowClassRegistrationFails(bool fails) {
  std::lock_guard<std::mutex> lock(userMutex);
  registrationFails = fails;
}

void SetWindowCreationFails(bool fails) {
  std::lock_guard<std::mutex> lock(userMutex);
  creationFails = fails;
}

HWND FindProgramWindow(const std::string& title) {
  std::lock_guard<std::mutex> lock(userMutex);
  for (const auto& window : windows) {
    if (window->alive && window->title == title) return window.get();
  }
  return nullptr;
}

void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG posted = {};
  posted.hwnd = window;
  posted.message = message;
  posted.wParam = wParam;
  posted.lParam = lParam;
  Post(posted);
}

void SetBoxesHeld(bool held) {
  std::lock_guard<std::mutex> lock(boxesMutex);
  boxesHeld = held;
}

bool AnswerBox(int button) {
  std::lock_guard<std::mutex> lock(boxesMutex);
  if (standingBoxes.empty()) return false;
  StandingBox* box = standingBoxes.front();
  // A button the box does not show cannot be pressed: the box stays.
  if (button != 0 && std::find(box->buttons.begin(), box->buttons.end(), button) == box->buttons.end()) return false;
  standingBoxes.pop_front();
  box->answered = true;
  box->button = button;
  // Busy again before the simulator looks, not only once the thread runs.
  if (box->mark != nullptr) {
    box->mark->boxes.fetch_sub(1, std::memory_order_release);
  } else {
    detail::unmarkedBoxes.fetch_sub(1, std::memory_order_release);
  }
  boxAnswered.notify_all();
  return true;
}

std::size_t StandingBoxCount() {
  std::lock_guard<std::mutex> lock(boxesMutex);
  return standingBoxes.size();
}

void ProgramEnded() {
  std::lock_guard<std::mutex> lock(userMutex);
  programEnded = true;
  userChanged.notify_all();
}

bool HasProgramEnded() {
  std::lock_guard<std::mutex> lock(userMutex);
  return programEnded;
}

void SetDialogCreationFails(bool fails) {
  std::lock_guard<std::mutex> lock(userMutex);
  dialogCreationFails = fails;
}

std::size_t RunningTimerCount() {
  std::lock_guard<std::mutex> lock(timersMutex);
  return timers.size();
}

HWND OpenDialog() {
  std::lock_guard<std::mutex> lock(userMutex);
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    if ((*window)->alive && (*window)->className == kDialogClass) return window->get();
  }
  return nullptr;
}

void SelectListItem(HWND dialog, int list, int item) {
  HWND box = nullptr;
  {
    std::lock_guard<std::mutex> lock(userMutex);
    box = ListLocked(dialog, list);
  }
  if (box != nullptr && item >= 0) PostToWindow(box, kUserSelects, static_cast<WPARAM>(item), 0);
}

void PressDialogButton(HWND dialog, int id) {
  if (dialog == nullptr) return;
  HWND button = nullptr;
  bool checkBox = false;
  {
    std::lock_guard<std::mutex> lock(userMutex);
    button = ControlLocked(dialog, id);
    // A disabled button cannot be pressed (Escape still cancels).
    if (button != nullptr && button->disabled && id != IDCANCEL) return;
    checkBox = button != nullptr && IsAutoCheckBox(*button);
  }
  // A check box is clicked: its mark changes before the dialog hears of it.
  if (checkBox) {
    PostToWindow(button, BM_CLICK, 0, 0);
    return;
  }
  PostToWindow(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

bool TypeIntoControl(HWND dialog, int id, const std::string& text) {
  HWND edit = nullptr;
  {
    std::lock_guard<std::mutex> lock(userMutex);
    edit = ControlLocked(dialog, id);
    if (edit == nullptr || edit->className != "Edit" || edit->disabled) return false;
    edit->typed = text;
  }
  PostToWindow(edit, kUserTypes, 0, 0);
  return true;
}

std::string WindowTitle(HWND window) {
  std::lock_guard<std::mutex> lock(userMutex);
  return window != nullptr ? window->title : std::string();
}

std::vector<std::string> ListItems(HWND dialog, int list) {
  std::lock_guard<std::mutex> lock(userMutex);
  HWND box = ListLocked(dialog, list);
  return box != nullptr ? box->items : std::vector<std::string>();
}

std::string ControlText(HWND dialog, int id) {
  std::lock_guard<std::mutex> lock(userMutex);
  HWND control = ControlLocked(dialog, id);
  return control != nullptr ? control->title : std::string();
}

int ListHorizontalExtent(HWND dialog, int list) {
  std::lock_guard<std::mutex> lock(userMutex);
  HWND box = ListLocked(dialog, list);
  return box != nullptr ? box->horizontalExtent : 0;
}

int ListSelection(HWND dialog, int list) {
  std::lock_guard<std::mutex> lock(userMutex);
  HWND box = ListLocked(dialog, list);
  return box != nullptr ? box->selection : LB_ERR;
}

int FocusedControlId() {
  std::lock_guard<std::mutex> lock(userMutex);
  if (focused == nullptr) return -1;
  return focused->parent != nullptr ? focused->id : 0;
}

HWND LastMessageBoxOwner() {
  std::lock_guard<std::mutex> lock(userMutex);
  return lastBoxOwner;
}

namespace detail {
std::atomic<ThreadMark*> uiMark{nullptr};

void ScanUser32(IdleScan& scan) {
  const std::uint64_t token = posted.load(std::memory_order_acquire);
  // Marked, the user-interface thread is also idle while it waits with no
  // time limit for a thread of the program's own (which then works), or
  // stands in a box; in a box it still has the messages sent to it to take.
  std::uint64_t waitToken = 0;
  const ThreadMark* mark = uiMark.load(std::memory_order_acquire);
  const bool waiting = mark != nullptr && mark->Idle(&waitToken);
  const bool inBox = mark != nullptr && mark->boxes.load(std::memory_order_acquire) > 0;
  std::lock_guard<std::mutex> lock(userMutex);
  const bool taking = (waitingForMessage && queue.empty()) || inBox;
  const bool idle = programEnded || unmarkedBoxes.load(std::memory_order_acquire) > 0 ||
                    (waiting && !inBox) || (taking && sent.empty());
  scan.Add(idle, token);
  scan.Add(true, waitToken);
}

void SendDeviceChange() {
  {
    std::lock_guard<std::mutex> lock(userMutex);
    for (const auto& window : windows) {
      if (!window->alive || !window->program || window->parent != nullptr) continue;
      MSG message = {};
      message.hwnd = window.get();
      message.message = WM_DEVICECHANGE;
      message.wParam = DBT_DEVNODES_CHANGED;
      sent.push_back(message);
      posted.fetch_add(1, std::memory_order_release);
      sentCount.fetch_add(1, std::memory_order_release);
    }
    userChanged.notify_all();
  }
  std::lock_guard<std::mutex> lock(boxesMutex);
  boxAnswered.notify_all();
}

void ResetUser32() {
  while (AnswerBox()) {
  }
  KillTimers([](const Timer&) { return true; });
  uiMark.store(nullptr, std::memory_order_release);
  SetBoxesHeld(false);
  std::lock_guard<std::mutex> lock(userMutex);
  classes.clear();
  windows.clear();
  queue.clear();
  sent.clear();
  waitingForMessage = false;
  programEnded = false;
  registrationFails = false;
  creationFails = false;
  dialogCreationFails = false;
  focused = nullptr;
  lastBoxOwner = nullptr;
}
}  // namespace detail

void MarkUserInterfaceThread() {
  // Earlier marks are kept: a thread of an earlier run may still hold one.
  static std::mutex marksMutex;
  static std::vector<std::unique_ptr<detail::ThreadMark>> marks;
  detail::ThreadMark* mark = nullptr;
  {
    std::lock_guard<std::mutex> lock(marksMutex);
    marks.push_back(std::make_unique<detail::ThreadMark>());
    mark = marks.back().get();
  }
  mark->activity.Begin();
  detail::uiMark.store(mark, std::memory_order_release);
  detail::SetCurrentThreadMark(mark);
}
}  // namespace standin

void InitCommonControls() {}

// Without an instance only the system's icons (IDI_APPLICATION to
// IDI_SHIELD) are there; with one, the icon groups of the program's
// resources, as Windows finds them in the module.
HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  constexpr WORD kGroupIconType = 14;  // RT_GROUP_ICON
  constexpr std::uintptr_t kFirstSystemIcon = 32512;
  constexpr std::uintptr_t kLastSystemIcon = 32518;
  const auto id = reinterpret_cast<std::uintptr_t>(name);
  const bool found = instance == nullptr
                         ? id >= kFirstSystemIcon && id <= kLastSystemIcon
                         : id <= 0xFFFF && standin::detail::HasProgramResource(kGroupIconType, static_cast<int>(id));
  if (!found) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return &stockObject;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  (void)instance;
  (void)name;
  return &stockObject;
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
  std::lock_guard<std::mutex> lock(userMutex);
  if (registrationFails || windowClass == nullptr || windowClass->lpszClassName == nullptr) return 0;
  if (windowClass->cbSize != sizeof(WNDCLASSEXA)) return 0;
  if (classes.count(windowClass->lpszClassName) != 0) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  classes[windowClass->lpszClassName] = *windowClass;
  return static_cast<ATOM>(0xC000 + classes.size());
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  (void)exStyle; (void)style; (void)x; (void)y; (void)width; (void)height;
  (void)parent; (void)menu; (void)instance; (void)param;
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> lock(userMutex);
    const auto found = className != nullptr ? classes.find(className) : classes.end();
    if (creationFails || found == classes.end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    windows.push_back(std::make_unique<StandInWindow>());
    window = windows.back().get();
    window->className = className;
    window->title = title != nullptr ? title : "";
    window->procedure = found->second.lpfnWndProc;
  }
  if (SendMessageA(window, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  return window;
}

// Returns whether the window was visible before: never, here.
BOOL ShowWindow(HWND window, int show) {
  (void)window;
  (void)show;
  return FALSE;
}

BOOL UpdateWindow(HWND window) { return ProcedureOf(window) != nullptr ? TRUE : FALSE; }

// Owned dialogs go first; a dialog's controls after the dialog itself. The
// window's timers end with it.
BOOL DestroyWindow(HWND window) {
  WNDPROC procedure = ProcedureOf(window);
  if (procedure == nullptr) return FALSE;
  for (HWND owned : Dependents(window, &StandInWindow::owner)) DestroyWindow(owned);
  KillTimers([window](const Timer& timer) { return timer.window == window; });
  procedure(window, WM_DESTROY, 0, 0);
  for (HWND control : Dependents(window, &StandInWindow::parent)) DestroyWindow(control);
  std::lock_guard<std::mutex> lock(userMutex);
  window->alive = false;
  if (focused == window) focused = nullptr;
  return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsTextMessage(message)) return ProcedureOf(window) != nullptr ? TextCommand(window, message, wParam, lParam) : 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
      return 0;
    default:
      return 0;
  }
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC procedure = ProcedureOf(window);
  return procedure != nullptr ? procedure(window, message, wParam, lParam) : 0;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ProcedureOf(window) == nullptr) return FALSE;
  standin::PostToWindow(window, message, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  standin::PostToWindow(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  (void)window;
  (void)filterMin;
  (void)filterMax;
  std::unique_lock<std::mutex> lock(userMutex);
  for (;;) {
    if (!sent.empty()) {
      waitingForMessage = false;
      lock.unlock();
      DeliverSentMessages(nullptr);
      lock.lock();
      continue;
    }
    if (!queue.empty()) break;
    waitingForMessage = true;
    userChanged.notify_all();
    userChanged.wait(lock);
  }
  waitingForMessage = false;
  *msg = queue.front();
  queue.pop_front();
  return msg->message == WM_QUIT ? 0 : 1;
}

BOOL TranslateMessage(const MSG* msg) {
  (void)msg;
  return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
  if (ProcedureOf(window) == nullptr || procedure != nullptr || id == 0) return 0;
  // Setting a timer again starts it afresh.
  KillTimers([window, id](const Timer& timer) { return timer.window == window && timer.id == id; });
  auto timer = std::make_unique<Timer>();
  timer->window = window;
  timer->id = id;
  timer->elapse = std::chrono::milliseconds(elapse < 10 ? 10 : elapse);
  timer->ticker = std::thread(Tick, timer.get());
  std::lock_guard<std::mutex> lock(timersMutex);
  timers.push_back(std::move(timer));
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  bool found = false;
  KillTimers([&](const Timer& timer) {
    const bool match = timer.window == window && timer.id == id;
    found = found || match;
    return match;
  });
  return found ? TRUE : FALSE;
}

HWND FindWindowA(LPCSTR className, LPCSTR title) {
  const standin::Readers readers = standin::RunningReaders();
  for (std::size_t row = 0; row < kReaderCount; ++row) {
    StandInWindow* shown = ShownReaderWindow(readers, row);
    if (shown != nullptr && Matches(*shown, className, title)) return shown;
  }
  std::lock_guard<std::mutex> lock(userMutex);
  for (const auto& window : windows) {
    if (window->alive && Matches(*window, className, title)) return window.get();
  }
  return nullptr;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  {
    std::lock_guard<std::mutex> lock(userMutex);
    lastBoxOwner = owner;
  }
  standin::Trace("box " + standin::Quote(caption != nullptr ? caption : "Error") + " " +
                 standin::Quote(standin::TracedPaths(text != nullptr ? text : "")) + " " + IconName(type));
  std::vector<int> buttons = BoxButtons(type);
  const int defaultButton = DefaultButton(buttons, type);
  return StandWhileHeld(std::move(buttons), defaultButton);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                        LPARAM param) {
  (void)instance;
  const auto id = reinterpret_cast<std::uintptr_t>(templateName);
  standin::DialogTemplate form;
  bool fails = false;
  {
    std::lock_guard<std::mutex> lock(userMutex);
    fails = dialogCreationFails;
  }
  if (fails || procedure == nullptr || id > 0xFFFF ||
      !standin::FindDialogTemplate(static_cast<int>(id), &form)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  HWND dialog = CreateDialogWindow(form, owner, procedure);
  standin::Trace("dialog " + standin::Quote(form.title));
  // TRUE from WM_INITDIALOG asks for the focus on the first tab stop.
  HWND firstTabStop = FirstTabStop(dialog);
  if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), param) != FALSE &&
      firstTabStop != nullptr) {
    SetFocus(firstTabStop);
  }
  const INT_PTR result = RunModalLoop(dialog);
  standin::Trace("end-dialog " + standin::Quote(form.title) + " " + std::to_string(result));
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::lock_guard<std::mutex> lock(userMutex);
  if (dialog == nullptr || !dialog->alive || dialog->className != kDialogClass) return FALSE;
  dialog->ended = true;
  dialog->result = result;
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  std::lock_guard<std::mutex> lock(userMutex);
  return ControlLocked(dialog, id);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return FALSE;
  return static_cast<BOOL>(SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
  if (text != nullptr && size > 0) text[0] = '\0';
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr || size <= 0) return 0;
  return static_cast<UINT>(SendMessageA(control, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  if (ProcedureOf(window) == nullptr) return FALSE;
  return static_cast<BOOL>(SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextA(HWND window, LPSTR text, int size) {
  if (text != nullptr && size > 0) text[0] = '\0';
  if (ProcedureOf(window) == nullptr || size <= 0) return 0;
  return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND window) {
  if (ProcedureOf(window) == nullptr) return 0;
  return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL EnableWindow(HWND window, BOOL enable) {
  HWND lostFocus = nullptr;
  bool wasDisabled = false;
  {
    std::lock_guard<std::mutex> lock(userMutex);
    if (window == nullptr || !window->alive) return FALSE;
    wasDisabled = window->disabled;
    window->disabled = enable == FALSE;
    if (window->disabled && focused == window) lostFocus = window;
  }
  // Windows takes the focus from a window it disables.
  if (lostFocus != nullptr) SetFocus(nullptr);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  std::lock_guard<std::mutex> lock(userMutex);
  return window != nullptr && window->alive && !window->disabled ? TRUE : FALSE;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  std::lock_guard<std::mutex> lock(userMutex);
  if (window == nullptr || !window->alive || window->className != kDialogClass || index != DWLP_USER) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  const LONG_PTR previous = window->user;
  window->user = value;
  return previous;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  std::lock_guard<std::mutex> lock(userMutex);
  if (window == nullptr || !window->alive || window->className != kDialogClass || index != DWLP_USER) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return window->user;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND button = GetDlgItem(dialog, id);
  if (button == nullptr) return FALSE;
  SendMessageA(button, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  return button != nullptr ? static_cast<UINT>(SendMessageA(button, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

HWND SetFocus(HWND window) {
  std::lock_guard<std::mutex> lock(userMutex);
  HWND previous = focused;
  if (window == nullptr || (window->alive && window->program)) focused = window;
  return previous;
}

struct StandInDeviceContext {
  HWND window = nullptr;
};

namespace {
StandInDeviceContext screenContext;
constexpr int kScreenDpi = 96;
// The widest character of "MS Sans Serif" at 8 points and 96 dots an inch
// ("W", "M") and its line height, in pixels.
constexpr LONG kCharacterWidth = 11;
constexpr LONG kLineHeight = 13;
}  // namespace

HDC GetDC(HWND window) {
  if (window == nullptr) return &screenContext;
  std::lock_guard<std::mutex> lock(userMutex);
  if (!window->alive || !window->program) return nullptr;
  return new StandInDeviceContext{window};
}

int ReleaseDC(HWND window, HDC context) {
  if (window == nullptr) return context == &screenContext ? 1 : 0;
  if (context == nullptr || context == &screenContext || context->window != window) return 0;
  delete context;
  return 1;
}

HGDIOBJ SelectObject(HDC context, HGDIOBJ object) {
  (void)object;
  return context != nullptr ? &stockObject : nullptr;
}

BOOL GetTextExtentPoint32A(HDC context, LPCSTR text, int count, SIZE* size) {
  if (context == nullptr || text == nullptr || count < 0 || size == nullptr) return FALSE;
  size->cx = count * kCharacterWidth;
  size->cy = kLineHeight;
  return TRUE;
}

int GetDeviceCaps(HDC context, int index) {
  if (context != &screenContext) return 0;
  return index == LOGPIXELSX || index == LOGPIXELSY ? kScreenDpi : 0;
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(number) * numerator;
  // Rounded half away from zero, as Windows rounds.
  const long long half = (denominator < 0 ? -denominator : denominator) / 2;
  const long long rounded = ((product < 0) != (denominator < 0)) ? (product - half) / denominator
                                                                   : (product + half) / denominator;
  return static_cast<int>(rounded);
}
