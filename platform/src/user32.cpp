// user32: window classes, windows, the user-interface thread's message queue
// and loop, message boxes, and the top-level windows of the screen readers.
#include <windows.h>
#include <commctrl.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"
#include "standin.h"

struct StandInWindow {
  std::string className;
  std::string title;
  WNDPROC procedure = nullptr;
  bool alive = true;
  bool program = true;  // false for the screen readers' windows
};

struct StandInGdiObject {};

namespace {

std::mutex userMutex;
std::condition_variable userChanged;
std::map<std::string, WNDCLASSEXA> classes;
std::vector<std::unique_ptr<StandInWindow>> windows;
std::deque<MSG> queue;
bool waitingForMessage = false;
bool programEnded = false;
bool registrationFails = false;
bool creationFails = false;

StandInWindow jawsWindow{"JFW", "JAWS", nullptr, true, false};
StandInWindow jawsModernWindow{"JFWUI2", "JAWS", nullptr, true, false};
StandInWindow windowEyesWindow{"GWMExternalControl", "External Control", nullptr, true, false};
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
  queue.push_back(message);
  waitingForMessage = false;
  userChanged.notify_all();
}

const char* IconName(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return "error";
    case MB_ICONWARNING: return "warning";
    case MB_ICONINFORMATION: return "information";
    default: return "none";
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

void WaitUntilIdle() {
  std::unique_lock<std::mutex> lock(userMutex);
  userChanged.wait(lock, [] { return programEnded || (waitingForMessage && queue.empty()); });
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

namespace detail {
void ResetUser32() {
  std::lock_guard<std::mutex> lock(userMutex);
  classes.clear();
  windows.clear();
  queue.clear();
  waitingForMessage = false;
  programEnded = false;
  registrationFails = false;
  creationFails = false;
}
}  // namespace detail
}  // namespace standin

void InitCommonControls() {}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  (void)instance;
  (void)name;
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

BOOL DestroyWindow(HWND window) {
  WNDPROC procedure = ProcedureOf(window);
  if (procedure == nullptr) return FALSE;
  procedure(window, WM_DESTROY, 0, 0);
  std::lock_guard<std::mutex> lock(userMutex);
  window->alive = false;
  return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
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
  while (queue.empty()) {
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

HWND FindWindowA(LPCSTR className, LPCSTR title) {
  const standin::Readers readers = standin::RunningReaders();
  if (readers.jaws) {
    StandInWindow& jaws = readers.jawsModernWindow ? jawsModernWindow : jawsWindow;
    if (Matches(jaws, className, title)) return &jaws;
  }
  if (readers.windowEyes && Matches(windowEyesWindow, className, title)) return &windowEyesWindow;
  std::lock_guard<std::mutex> lock(userMutex);
  for (const auto& window : windows) {
    if (window->alive && Matches(*window, className, title)) return window.get();
  }
  return nullptr;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  (void)owner;
  standin::Trace("box " + standin::Quote(caption != nullptr ? caption : "Error") + " " +
                 standin::Quote(text != nullptr ? text : "") + " " + IconName(type));
  return IDOK;
}
