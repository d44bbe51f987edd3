// tvx-rig.exe [--times] SCENARIO
//
// Runs one scenario against the Windows program under wine64 and prints the
// same trace as the simulator. It sets up the virtual MIDI devices and the
// program's registry values, shows the screen readers' windows, starts
// C:\TallyvoxLite\TallyvoxLite.exe in a fresh folder holding the scenario's
// files, feeds it the scenario's events one at a time, and collects the
// trace lines that the stand-ins loaded into the program (the MIDI driver,
// the readers' DLLs, the hook DLL) send over a named pipe.
//
// The program starts suspended, with an APC on its first thread that loads
// tvx-hook.dll before its entry point; the hook and the driver keep counts
// in a shared mapping (rig_channel.h) that tell when the program is idle, so
// each command waits for events rather than for fixed times.
//
// The driver reports every input the program opens, with the number it
// opened it at, and every one it closes. Which of them the main unit's
// "DAW MIDI In" or "Mackie MIDI In" has is what the user's stored choice
// for that port says, as the program keeps it in the registry: the device of
// the stored name or, without a name, the one opened at the stored number.
#include <windows.h>
#include <dbt.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "rig_channel.h"
#include "scenario.h"
#include "speech/reader_table.h"

namespace {

const char* const kProgram = "C:\\TallyvoxLite\\TallyvoxLite.exe";
const char* const kProgramKey = "SOFTWARE\\Velbrook\\Tallyvox\\MCU";
// The program's own keys: the port values' (kProgramKey) and its others.
const char* const kProgramRoot = "SOFTWARE\\Velbrook\\Tallyvox";
// The names of the devices chosen for the main unit's ports, beside their
// numbers.
const char* const kDeviceNamesKey = "SOFTWARE\\Velbrook\\Tallyvox\\Devices";
const DWORD kCommandTimeoutMs = 20000;

CRITICAL_SECTION traceLock;
std::vector<std::string> inputNames;
std::map<int, unsigned> openInputs;  // open input device -> the number it was opened at
PROCESS_INFORMATION program = {};
volatile bool programRunning = false;
HANDLE midiPipe = INVALID_HANDLE_VALUE;
volatile LONG midiConnected = 0;

std::string Quoted(const std::string& text) {
  char* quoted = RigQuote(text.c_str());
  std::string result = quoted;
  std::free(quoted);
  return result;
}

// With --times each line begins with the microseconds since start began,
// taken when the rig hears of it.
bool withTimes = false;
LARGE_INTEGER timeOrigin = {};

void Emit(const std::string& line) {
  if (withTimes) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    std::printf("[%lld] ", (now.QuadPart - timeOrigin.QuadPart) * 1000000 / frequency.QuadPart);
  }
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void NoteEndedDialogsLocked();

// The user's roaming application-data folder as a trace line quotes it, and
// as the host's trace writes it: %APPDATA%, so the two traces match.
std::string quotedAppData;

std::string WithAppDataShown(std::string line) {
  if (quotedAppData.empty()) return line;
  const std::string shown = "%APPDATA%";
  for (std::size_t at = line.find(quotedAppData); at != std::string::npos;
       at = line.find(quotedAppData, at + shown.size())) {
    line.replace(at, quotedAppData.size(), shown);
  }
  return line;
}

// Everything the program did before this line is recorded first: registry
// writes, and dialogs that have closed since.
void Record(const std::string& line) {
  EnterCriticalSection(&traceLock);
  NoteEndedDialogsLocked();
  Emit(WithAppDataShown(line));
  LeaveCriticalSection(&traceLock);
}


// --- the trace pipe ---------------------------------------------------------------

// One whole message from the pipe, however long (the trace line of a long
// MIDI message takes three characters a byte); false when the pipe is gone.
bool ReadMessage(HANDLE pipe, std::vector<char>& buffer) {
  std::size_t size = 0;
  for (;;) {
    buffer.resize(size + (1 << 16) + 1);
    DWORD read = 0;
    if (ReadFile(pipe, buffer.data() + size, static_cast<DWORD>(buffer.size() - 1 - size), &read, nullptr)) {
      buffer[size + read] = '\0';
      return true;
    }
    if (GetLastError() != ERROR_MORE_DATA) return false;
    size += read;
  }
}

DWORD WINAPI ServeClient(LPVOID parameter) {
  HANDLE pipe = parameter;
  std::vector<char> buffer;
  for (;;) {
    if (!ReadMessage(pipe, buffer)) break;
    char* message = buffer.data();
    if (message[0] == 'T' && message[1] == ' ') {
      Record(message + 2);
    } else if (message[0] == 'I') {
      int device = -1;
      int number = -1;
      if (std::sscanf(message + 2, "%d %d", &device, &number) == 2) {
        EnterCriticalSection(&traceLock);
        if (number < 0) {
          openInputs.erase(device);
        } else {
          openInputs[device] = static_cast<unsigned>(number);
        }
        LeaveCriticalSection(&traceLock);
      }
    }
    DWORD written = 0;
    if (!WriteFile(pipe, "k", 1, &written, nullptr)) break;
  }
  DisconnectNamedPipe(pipe);
  CloseHandle(pipe);
  return 0;
}

DWORD WINAPI AcceptClients(LPVOID) {
  for (;;) {
    HANDLE pipe = CreateNamedPipeA(RIG_TRACE_PIPE, PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                   PIPE_UNLIMITED_INSTANCES, 1 << 16, 1 << 16, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return 1;
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
      CloseHandle(pipe);
      continue;
    }
    CloseHandle(CreateThread(nullptr, 0, ServeClient, pipe, 0, nullptr));
  }
}

DWORD WINAPI AcceptDriver(LPVOID) {
  if (ConnectNamedPipe(midiPipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
    InterlockedExchange(&midiConnected, 1);
  }
  return 0;
}

// --- MIDI --------------------------------------------------------------------------

// A command the driver never answered: the run goes on, to its end, but
// cannot pass.
volatile LONG driverLost = 0;

void DriverCommand(const std::string& command) {
  if (!InterlockedCompareExchange(&midiConnected, 1, 1)) return;
  DWORD written = 0;
  char answer[16];
  DWORD read = 0;
  if (!WriteFile(midiPipe, command.data(), static_cast<DWORD>(command.size()), &written, nullptr) ||
      !ReadFile(midiPipe, answer, sizeof answer, &read, nullptr)) {
    if (!InterlockedExchange(&driverLost, 1)) {
      std::fprintf(stderr, "tvx-rig: the MIDI driver did not take a command of %u bytes (%lu)\n",
                   static_cast<unsigned>(command.size()), GetLastError());
    }
  }
}

// The device number stored for one of the main unit's ports, which the
// program reads by its low eight bits (257 is device 1); false when there
// is none.
bool StoredNumber(const char* port, DWORD* number) {
  DWORD size = sizeof *number;
  if (RegGetValueA(HKEY_CURRENT_USER, kProgramKey, port, RRF_RT_REG_DWORD, nullptr, number, &size) != ERROR_SUCCESS) {
    return false;
  }
  *number &= 0xFF;
  return true;
}

// The name of the device stored beside that number, or an empty text.
std::string StoredName(const char* port) {
  char name[256] = {};
  DWORD size = sizeof name - 1;
  if (RegGetValueA(HKEY_CURRENT_USER, kDeviceNamesKey, port, RRF_RT_REG_SZ, nullptr, name, &size) != ERROR_SUCCESS) {
    return std::string();
  }
  return name;
}

// The open input device that the main unit's port ("DAW MIDI In" or
// "Mackie MIDI In") has, or -1: the one of the name stored for the port
// (of two of that name, the one opened at the stored number) or, with no
// name stored, the one opened at the stored number. The program stores a
// port's new number, with the device's name, whenever it opens the port at
// another number than the stored one.
int DeviceOfPort(const char* port) {
  DWORD number = 0;
  const bool numbered = StoredNumber(port, &number);
  const std::string name = StoredName(port);
  EnterCriticalSection(&traceLock);
  int found = -1;
  for (const auto& entry : openInputs) {
    const bool atNumber = numbered && entry.second == number;
    const bool named = !name.empty() && inputNames[static_cast<std::size_t>(entry.first)] == name;
    if (name.empty() ? atNumber : named && (found < 0 || atNumber)) found = entry.first;
  }
  LeaveCriticalSection(&traceLock);
  return found;
}

const char* PortOf(bool daw) { return daw ? "DAW MIDI In" : "Mackie MIDI In"; }

int OpenDeviceNamed(const std::string& name) {
  EnterCriticalSection(&traceLock);
  int found = -1;
  for (const auto& entry : openInputs) {
    if (inputNames[static_cast<std::size_t>(entry.first)] == name) found = entry.first;
  }
  LeaveCriticalSection(&traceLock);
  return found;
}

std::string HexList(const std::vector<std::uint8_t>& bytes);

void SendBytes(int device, const std::vector<std::uint8_t>& bytes) {
  if (device >= 0) DriverCommand("S " + std::to_string(device) + HexList(bytes));
}

// --- screen readers ------------------------------------------------------------------

// The window each row of the table of readers shows while it runs, if any.
HWND readerWindows[kReaderCount] = {};

LRESULT CALLBACK ReaderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND ShowReaderWindow(const ReaderRow& row) {
  WNDCLASSA definition = {};
  definition.lpfnWndProc = ReaderWindowProc;
  definition.hInstance = GetModuleHandleA(nullptr);
  definition.lpszClassName = row.windowClasses[0];
  RegisterClassA(&definition);
  const char* title = *row.windowTitle != '\0' ? row.windowTitle : row.name;
  return CreateWindowExA(0, row.windowClasses[0], title, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                         definition.hInstance, nullptr);
}

// A running reader shows the first window of its row; its library's
// stand-in reads the setting named by its kind (1 while it runs).
void SetReaders(const std::vector<std::string>& kinds) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, RIG_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  for (std::size_t i = 0; i < kReaderCount; ++i) {
    const ReaderRow& row = kReaderRows[i];
    bool running = false;
    for (const std::string& kind : kinds) running = running || kind == row.kind;
    if (row.windowClasses[0] != nullptr && running && !readerWindows[i]) readerWindows[i] = ShowReaderWindow(row);
    if (!running && readerWindows[i]) {
      DestroyWindow(readerWindows[i]);
      readerWindows[i] = nullptr;
    }
    const DWORD value = running ? 1 : 0;
    RegSetValueExA(key, row.kind, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  RegCloseKey(key);
}

// --- the speech server ------------------------------------------------------------------

const char* const kSayToolsDll = "C:\\TallyvoxLite\\saytools.dll";
const char* const kSayToolsClass = "{5A17C0DE-7A11-4E5A-951D-536179546F6F}";

// Classes as the shell reads them (HKEY_CLASSES_ROOT).
void SetClassesString(const std::string& path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

// The server's states as its DLL reads them; "missing" is no program id.
void SetSayTools(const std::string& state) {
  static const char* const kStates[] = {"ok", "missing", "uncreatable", "no-dispatch", "unknown-name", "fails"};
  DWORD value = 0;
  for (DWORD i = 0; i < sizeof kStates / sizeof kStates[0]; ++i) {
    if (state == kStates[i]) value = i;
  }
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, RIG_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExA(key, "SayTools", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  const std::string classKey = std::string("CLSID\\") + kSayToolsClass;
  SetClassesString(classKey + "\\InprocServer32", nullptr, kSayToolsDll);
  SetClassesString(classKey + "\\InprocServer32", "ThreadingModel", "Apartment");
  if (state == "missing") {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "Say.Tools");
  } else {
    SetClassesString("Say.Tools\\CLSID", nullptr, kSayToolsClass);
  }
}

// --- the readers' automation objects and libraries ----------------------------------------

const char* const kAutomationDll = "C:\\TallyvoxLite\\automation.dll";
const char* const kProgramFolder = "C:\\TallyvoxLite\\";
// Where prepare-prefix keeps every reader library stand-in, so a scenario can
// put one beside the program or take it away.
const char* const kLibraryStore = "C:\\tvx-libraries\\";

struct AutomationClass {
  const char* command;
  const char* progId;
  const char* classId;
  const char* setting;
};
const AutomationClass kAutomationClasses[] = {
    {"jaws-api", "FreedomSci.JawsApi", "{CCE5B1E5-B2ED-45D5-B09F-8EC54B75ABF4}", "JawsApi"},
    {"sapi", "SAPI.SpVoice", "{5A17C0DE-5A91-4E5A-951D-537056566F63}", "Sapi"},
};

// Registers the stand-in under the program id ("ok") or removes the id,
// Wine's own registration of it included ("missing").
void SetAutomationClass(const std::string& command, const std::string& state) {
  for (const AutomationClass& automation : kAutomationClasses) {
    if (command != automation.command) continue;
    const std::string classKey = std::string("CLSID\\") + automation.classId;
    SetClassesString(classKey + "\\InprocServer32", nullptr, kAutomationDll);
    SetClassesString(classKey + "\\InprocServer32", "ThreadingModel", "Apartment");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, automation.progId);
    if (state == "ok") SetClassesString(std::string(automation.progId) + "\\CLSID", nullptr, automation.classId);
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, RIG_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const DWORD value = state == "ok" ? 1 : 0;
    RegSetValueExA(key, automation.setting, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
}

void SetLibrary(const std::string& name, const std::string& state) {
  const std::string beside = kProgramFolder + name;
  if (state == "present") {
    CopyFileA((kLibraryStore + name).c_str(), beside.c_str(), FALSE);
  } else {
    DeleteFileA(beside.c_str());
  }
}

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// --- windows -------------------------------------------------------------------------

const int kBoxIconId = 1088;
const int kBoxTextId = 0xFFFF;

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  GetWindowTextA(window, &text[0], length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

struct OpenDialog {
  HWND window;
  std::string title;
  int lastPress;
};
std::vector<OpenDialog> openDialogs;

struct WindowSearch {
  DWORD process;
  const char* wantedClass;
  std::vector<HWND> found;
};

// A named CALLBACK, not a lambda: on i686 a lambda converts only to a cdecl
// function, and EnumWindows calls a stdcall one.
BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) {
  WindowSearch* s = reinterpret_cast<WindowSearch*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char windowClass[16] = {};
  GetClassNameA(window, windowClass, sizeof windowClass);
  if (process == s->process && (!s->wantedClass || std::string(windowClass) == s->wantedClass)) {
    s->found.push_back(window);
  }
  return TRUE;
}

// The program's top-level windows of one class (of any, for nullptr).
std::vector<HWND> ProgramWindows(const char* wantedClass) {
  WindowSearch search = {program.dwProcessId, wantedClass, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> ProgramDialogWindows() {
  std::vector<HWND> visible;
  for (HWND window : ProgramWindows("#32770")) {
    if (IsWindowVisible(window)) visible.push_back(window);
  }
  return visible;
}

// A message box has its text control and its icon control (the program's
// own dialogs use the text control's id too, for their labels).
bool IsBox(HWND window) {
  return GetDlgItem(window, kBoxTextId) != nullptr && GetDlgItem(window, kBoxIconId) != nullptr;
}

// A dialog that is gone ended with the button last pressed in it (what the
// program's dialog procedures end it with), or 0 when its owner took it
// down.
void NoteEndedDialogsLocked() {
  for (std::size_t i = 0; i < openDialogs.size();) {
    const OpenDialog& dialog = openDialogs[i];
    if (IsWindow(dialog.window) && IsWindowVisible(dialog.window)) {
      ++i;
      continue;
    }
    Emit("end-dialog " + Quoted(dialog.title) + " " + std::to_string(dialog.lastPress));
    openDialogs.erase(openDialogs.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void NoteNewDialogsLocked() {
  for (HWND window : ProgramDialogWindows()) {
    if (IsBox(window)) continue;
    bool known = false;
    for (const OpenDialog& dialog : openDialogs) known |= dialog.window == window;
    if (known) continue;
    openDialogs.push_back(OpenDialog{window, WindowText(window), 0});
    Emit("dialog " + Quoted(openDialogs.back().title));
  }
}

HWND CurrentDialog() {
  EnterCriticalSection(&traceLock);
  HWND window = openDialogs.empty() ? nullptr : openDialogs.back().window;
  LeaveCriticalSection(&traceLock);
  return window;
}

void NotePress(HWND window, int id) {
  EnterCriticalSection(&traceLock);
  for (OpenDialog& dialog : openDialogs) {
    if (dialog.window == window) dialog.lastPress = id;
  }
  LeaveCriticalSection(&traceLock);
}

bool IsAutoCheckBox(HWND control) {
  if (control == nullptr) return false;
  char windowClass[16] = {};
  GetClassNameA(control, windowClass, sizeof windowClass);
  return lstrcmpiA(windowClass, "Button") == 0 &&
         (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX;
}

// One look at the program's windows: dialogs that opened or closed are
// traced. (Its message boxes are traced by the hook DLL.)
void Scan() {
  if (!programRunning) return;
  EnterCriticalSection(&traceLock);
  NoteEndedDialogsLocked();
  NoteNewDialogsLocked();
  LeaveCriticalSection(&traceLock);
}

// --- the program --------------------------------------------------------------------

HWND MainWindow() {
  const std::vector<HWND> windows = ProgramWindows("TVXClass");
  return windows.empty() ? nullptr : windows.front();
}

// As Windows tells of devices that came or went: WM_DEVICECHANGE with
// DBT_DEVNODES_CHANGED, sent to every top-level window of the program. The
// next Settle reaches the user-interface thread after it took them.
void SendDeviceChange() {
  for (HWND window : ProgramWindows(nullptr)) SendNotifyMessageA(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
}

// The shell runs the help file's handler (rig-shell.exe) as its own
// process; what it reports belongs to the command that asked for it.
void WaitForShellRequests() {
  for (int i = 0; i < 500; ++i) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    bool running = false;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
      running |= lstrcmpiA(entry.szExeFile, "rig-shell.exe") == 0;
    }
    CloseHandle(snapshot);
    if (!running) return;
    Sleep(10);
  }
}

void NoteExit() {
  if (!programRunning) return;
  if (WaitForSingleObject(program.hProcess, 0) != WAIT_OBJECT_0) return;
  programRunning = false;
  DWORD code = 0;
  GetExitCodeProcess(program.hProcess, &code);
  Record("exit " + std::to_string(code));
}

RigState* state = nullptr;
HANDLE changed = nullptr;

void MakeSharedState() {
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(RigState),
                                      RIG_STATE_MAPPING);
  state = static_cast<RigState*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(RigState)));
  ZeroMemory(const_cast<RigState*>(state), sizeof(RigState));
  changed = CreateEventA(nullptr, FALSE, FALSE, RIG_CHANGED_EVENT);
}

// The driver has delivered everything and finished every long message, and
// every thread the program made waits for new work (or in a box while boxes
// are held; otherwise a box is still on its way to being answered).
bool WorkDone() {
  return state->driverPending == 0 && state->busyThreads == 0 && (state->holdBoxes || state->standingBoxes == 0);
}

// The user-interface thread has come back to its message loop (or a box's
// or a dialog's): it takes a sent message only there.
bool InterfaceIdle() {
  HWND window = MainWindow();
  if (!window) return true;
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 100, &result) != 0;
}

// Waits until the program is idle: nothing changed in the shared state
// while the user-interface thread was reached. What a command may have
// started on the user-interface side (dialogs, the help file's handler) is
// looked at after the commands that can start it.
void Settle(bool interfaceCommand = false) {
  const DWORD start = GetTickCount();
  while (programRunning && GetTickCount() - start < kCommandTimeoutMs) {
    PumpMessages();
    if (WaitForSingleObject(program.hProcess, 0) == WAIT_OBJECT_0) break;
    const LONG generation = state->generation;
    if (!WorkDone()) {
      HANDLE handles[2] = {changed, program.hProcess};
      WaitForMultipleObjects(2, handles, FALSE, 50);
      continue;
    }
    if (InterfaceIdle() && WorkDone() && state->generation == generation) break;
  }
  if (interfaceCommand) {
    Sleep(20);
    WaitForShellRequests();
    Scan();
  }
  NoteExit();
}

const char* const kHook = "C:\\TallyvoxLite\\tvx-hook.dll";

// The hook DLL is loaded by an APC queued on the suspended first thread: it
// runs once the loader has resolved the program's imports and before the
// program's entry point, on the thread that becomes the user-interface one.
bool QueueHook() {
  const SIZE_T size = std::strlen(kHook) + 1;
  void* remote = VirtualAllocEx(program.hProcess, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote || !WriteProcessMemory(program.hProcess, remote, kHook, size, nullptr)) return false;
  const auto load = reinterpret_cast<PAPCFUNC>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
  return QueueUserAPC(load, program.hThread, reinterpret_cast<ULONG_PTR>(remote)) != 0;
}

void Start(const std::string& folder) {
  QueryPerformanceCounter(&timeOrigin);
  SetEnvironmentVariableA("TVX_RIG", "1");
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  char commandLine[MAX_PATH];
  std::snprintf(commandLine, sizeof commandLine, "\"%s\"", kProgram);
  if (!CreateProcessA(kProgram, commandLine, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, folder.c_str(),
                      &startup, &program)) {
    std::fprintf(stderr, "tvx-rig: cannot start %s (%lu)\n", kProgram, GetLastError());
    std::exit(2);
  }
  if (!QueueHook()) {
    std::fprintf(stderr, "tvx-rig: cannot load the hook into the program (%lu)\n", GetLastError());
    TerminateProcess(program.hProcess, 2);
    std::exit(2);
  }
  ResumeThread(program.hThread);
  programRunning = true;
  WaitForInputIdle(program.hProcess, kCommandTimeoutMs);
  // The program may take messages (COM does) before it has its window, and
  // until then Settle cannot reach its user-interface thread: under load
  // the first commands came before the ports were open. Start-up has
  // opened them once the window is there, unless a box held before it, or
  // start-up failed, stops it on the way.
  const DWORD start = GetTickCount();
  while (!MainWindow() && WaitForSingleObject(program.hProcess, 10) == WAIT_TIMEOUT &&
         !(state->holdBoxes && state->standingBoxes > 0) && GetTickCount() - start < kCommandTimeoutMs) {
  }
  Settle(true);
}

void CloseMainWindow() {
  if (!programRunning) return;
  // While a modal dialog disables the window, its close box does nothing;
  // the window is then closed as the close box would close it.
  if (HWND window = MainWindow()) {
    if (IsWindowEnabled(window)) {
      PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else {
      PostMessageA(window, WM_CLOSE, 0, 0);
    }
  }
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(program.hProcess, 20) == WAIT_TIMEOUT && GetTickCount() - start < kCommandTimeoutMs) {
    PumpMessages();
  }
  NoteExit();
}

// --- set-up ----------------------------------------------------------------------------

void ClearKey(const char* path) { RegDeleteTreeA(HKEY_CURRENT_USER, path); }

void AddDevice(const char* kind, int index, const std::string& name, const std::string& setting, bool absent) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, RIG_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  // Scenario names are bytes of the ANSI code page.
  WCHAR wide[256] = {};
  MultiByteToWideChar(1252, 0, name.c_str(), -1, wide, 255);
  const std::string value = std::string(kind) + std::to_string(index);
  WCHAR valueW[32] = {};
  MultiByteToWideChar(CP_ACP, 0, value.c_str(), -1, valueW, 31);
  RegSetValueExW(key, valueW, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide),
                 static_cast<DWORD>((lstrlenW(wide) + 1) * sizeof(WCHAR)));
  const DWORD busyValue = setting == "busy" ? 1 : 0;
  RegSetValueExA(key, (value + "Busy").c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&busyValue),
                 sizeof busyValue);
  const DWORD dinValue = setting == "din" ? 1 : 0;
  RegSetValueExA(key, (value + "Din").c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dinValue),
                 sizeof dinValue);
  const DWORD absentValue = absent ? 1 : 0;
  RegSetValueExA(key, (value + "Absent").c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&absentValue),
                 sizeof absentValue);
  RegCloseKey(key);
}

// A value under one of the program's own keys (SOFTWARE\Velbrook\Tallyvox\KEY):
// a quoted TEXT, bytes of the ANSI code page like the devices' names, is a
// REG_SZ; anything else a REG_DWORD.
void StoreSetting(const Command& command) {
  const std::string path = std::string(kProgramRoot) + "\\" + command.args[0];
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  WCHAR name[256] = {};
  MultiByteToWideChar(1252, 0, command.args[1].c_str(), -1, name, 255);
  if (command.quoted[2]) {
    WCHAR text[1024] = {};
    MultiByteToWideChar(1252, 0, command.args[2].c_str(), -1, text, 1023);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(WCHAR)));
  } else {
    const DWORD value = static_cast<DWORD>(std::strtoull(command.args[2].c_str(), nullptr, 10));
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  RegCloseKey(key);
}

void StorePortValue(const std::string& name, DWORD value) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

void WriteFileBytes(const std::string& folder, const std::string& name, const std::string& content) {
  const std::string path = folder + "\\" + name;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
}

// --- the user's own folder: Tallyvox Lite under the roaming application-data
// folder, which this prefix's every run shares; each run starts without it.

std::string appDataFolder;
std::map<std::string, HANDLE> heldUserFiles;
bool userFolderReadOnly = false;

std::string UserFolder() { return appDataFolder + "\\Tallyvox Lite"; }

// Starts a program of the host (not of Wine), which Wine runs as such; false
// when it could not. Wine's handle of such a process tells neither when it
// ends nor its exit code: whoever starts one looks at its effect.
bool StartHostProgram(const std::string& commandLine) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// Whether a new file in the user's folder is refused now.
bool UserFolderRefusesFiles() {
  const std::string probe = UserFolder() + "\\rig-probe.tmp";
  HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  CloseHandle(file);
  DeleteFileA(probe.c_str());
  return false;
}

// Windows refuses a user a folder whose access list denies writing; Wine
// keeps no access lists and the rig runs as root, whom no mode bits stop,
// so the folder is made immutable on the host instead (chattr +i), which
// stops root too: no file in it can be created, renamed or deleted.
bool SetUserFolderImmutable(bool immutable) {
  using UnixName = char* (CDECL*)(LPCWSTR);
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (unixName == nullptr) return false;
  WCHAR folder[MAX_PATH] = {};
  MultiByteToWideChar(CP_ACP, 0, UserFolder().c_str(), -1, folder, MAX_PATH - 1);
  char* path = unixName(folder);
  if (path == nullptr) return false;
  const std::string command = std::string("/usr/bin/chattr ") + (immutable ? "+i" : "-i") + " \"" + path + "\"";
  HeapFree(GetProcessHeap(), 0, path);
  if (!StartHostProgram(command)) return false;
  const DWORD start = GetTickCount();
  while (UserFolderRefusesFiles() != immutable) {
    if (GetTickCount() - start > kCommandTimeoutMs / 4) return false;
    Sleep(10);
  }
  return true;
}

void ReleaseUserFiles() {
  for (auto& held : heldUserFiles) CloseHandle(held.second);
  heldUserFiles.clear();
}

// Nothing of an earlier run stays: not a file, not a hold, not the folder.
void ClearUserFolder() {
  ReleaseUserFiles();
  if (userFolderReadOnly || GetFileAttributesA(UserFolder().c_str()) != INVALID_FILE_ATTRIBUTES) {
    SetUserFolderImmutable(false);
  }
  userFolderReadOnly = false;
  WIN32_FIND_DATAA found = {};
  HANDLE search = FindFirstFileA((UserFolder() + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      DeleteFileA((UserFolder() + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(UserFolder().c_str());
}

void FindAppData() {
  char folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    std::fprintf(stderr, "tvx-rig: Wine names no application-data folder\n");
    std::exit(2);
  }
  appDataFolder = folder;
  const std::string quoted = Quoted(appDataFolder);
  quotedAppData = quoted.substr(1, quoted.size() - 2);
}

void WriteUserFile(const std::string& name, const std::string& content) {
  CreateDirectoryA(UserFolder().c_str(), nullptr);
  const std::string path = UserFolder() + "\\" + name;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
}

// The file as it is now, one trace line for each of its lines.
void ShowUserFile(const std::string& name) {
  const std::string lead = "user-file " + Quoted(name) + " ";
  HANDLE file = CreateFileA((UserFolder() + "\\" + name).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Record(lead + "missing");
    return;
  }
  std::string content;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) content.append(buffer, read);
  CloseHandle(file);
  if (content.empty()) Record(lead + "empty");
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    Record(lead + Quoted(content.substr(start, end - start)));
    start = end + 1;
  }
}

// Another program holds the file open without sharing it, or no longer.
void HoldUserFile(const std::string& name, bool hold) {
  auto held = heldUserFiles.find(name);
  if (held != heldUserFiles.end()) {
    CloseHandle(held->second);
    heldUserFiles.erase(held);
  }
  if (!hold) return;
  HANDLE file = CreateFileA((UserFolder() + "\\" + name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) heldUserFiles[name] = file;
}

void SetUserFolderReadOnly(bool readOnly) {
  if (readOnly == userFolderReadOnly) return;
  CreateDirectoryA(UserFolder().c_str(), nullptr);
  if (!SetUserFolderImmutable(readOnly)) {
    std::fprintf(stderr, "tvx-rig: the user's folder cannot be made %s here (chattr)\n",
                 readOnly ? "read-only" : "writable");
    std::exit(77);
  }
  userFolderReadOnly = readOnly;
}

// Files a scenario puts beside the program (the names files that ship with
// it); the prefix's program folder holds no names file of its own, so every
// one there is a scenario's and goes before and after each run.
void ClearProgramFiles() {
  WIN32_FIND_DATAA found = {};
  HANDLE search = FindFirstFileA("C:\\TallyvoxLite\\*.xml", &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    DeleteFileA((std::string("C:\\TallyvoxLite\\") + found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// A folder no earlier run has used, so no file of another scenario is there.
std::string FreshFolder() {
  CreateDirectoryA("C:\\tvx-run", nullptr);
  for (unsigned attempt = 0;; ++attempt) {
    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "C:\\tvx-run\\%lu-%lu-%u", GetCurrentProcessId(), GetTickCount(), attempt);
    if (CreateDirectoryA(folder, nullptr)) return folder;
  }
}

std::vector<std::string> outputNames;

// The scenario's devices of one kind, in the order declared, and the order
// of those listed now, as Windows numbers them. Before start this is what
// the driver will find; after, the driver knows each by its index here.
struct RigDevice {
  std::string name;
  std::string setting;
  bool listed;
};
struct RigDevices {
  std::vector<RigDevice> devices;
  std::vector<std::size_t> order;

  // The first listed device of that name leaves the list; its index, or -1.
  int Unlist(const std::string& name) {
    for (auto at = order.begin(); at != order.end(); ++at) {
      if (devices[*at].name != name) continue;
      const std::size_t index = *at;
      order.erase(at);
      devices[index].listed = false;
      return static_cast<int>(index);
    }
    return -1;
  }
  // Every device of that name not listed joins the end of the list.
  std::vector<std::size_t> List(const std::string& name) {
    std::vector<std::size_t> plugged;
    for (std::size_t i = 0; i < devices.size(); ++i) {
      if (devices[i].name != name || devices[i].listed) continue;
      devices[i].listed = true;
      order.push_back(i);
      plugged.push_back(i);
    }
    return plugged;
  }
};
RigDevices inputDevices;
RigDevices outputDevices;

void Declare(RigDevices& kind, const std::vector<std::string>& args) {
  const std::string setting = args.size() == 2 ? args[1] : "";
  kind.devices.push_back(RigDevice{args[0], setting == "absent" ? "" : setting, setting != "absent"});
  if (kind.devices.back().listed) kind.order.push_back(kind.devices.size() - 1);
}

// At start: the devices listed then, in their order, and then the others;
// each keeps that index for the driver from then on.
void WriteDevices(RigDevices& kind, const char* prefix, std::vector<std::string>& names) {
  std::vector<std::size_t> known = kind.order;
  for (std::size_t i = 0; i < kind.devices.size(); ++i) {
    if (!kind.devices[i].listed) known.push_back(i);
  }
  std::vector<RigDevice> renumbered;
  for (std::size_t index : known) {
    const RigDevice& device = kind.devices[index];
    AddDevice(prefix, static_cast<int>(renumbered.size()), device.name, device.setting, !device.listed);
    names.push_back(device.name);
    renumbered.push_back(device);
  }
  kind.devices = renumbered;
  kind.order.clear();
  for (std::size_t i = 0; i < kind.devices.size(); ++i) {
    if (kind.devices[i].listed) kind.order.push_back(i);
  }
}

std::string HexList(const std::vector<std::uint8_t>& bytes) {
  std::string list;
  char hex[4];
  for (std::uint8_t byte : bytes) {
    std::snprintf(hex, sizeof hex, " %02X", byte);
    list += hex;
  }
  return list;
}

// Each line's time counts from the line before it; the driver sets them all
// off together once it has every one.
void RunTimeline(const std::vector<TimedLine>& lines) {
  unsigned long long at = 0;
  for (const TimedLine& line : lines) {
    at += line.afterMicroseconds;
    const int device = line.target == TimedTarget::Device ? OpenDeviceNamed(line.device)
                                                          : DeviceOfPort(PortOf(line.target == TimedTarget::Daw));
    if (device >= 0) DriverCommand("P " + std::to_string(device) + " " + std::to_string(at) + HexList(line.bytes));
  }
  DriverCommand("G");
}

// The device leaves its lists; a name may be an input, an output or both.
// True when one was listed.
bool Unplug(const std::string& name) {
  const int input = inputDevices.Unlist(name);
  const int output = outputDevices.Unlist(name);
  if (input >= 0 && programRunning) {
    DriverCommand("U in " + std::to_string(input));
    EnterCriticalSection(&traceLock);
    openInputs.erase(input);
    LeaveCriticalSection(&traceLock);
  }
  if (output >= 0 && programRunning) DriverCommand("U out " + std::to_string(output));
  return input >= 0 || output >= 0;
}

// The device is plugged in (again), at the end of its lists.
bool Plug(const std::string& name) {
  const std::vector<std::size_t> inputs = inputDevices.List(name);
  const std::vector<std::size_t> outputs = outputDevices.List(name);
  if (programRunning) {
    for (std::size_t index : inputs) DriverCommand("L in " + std::to_string(index));
    for (std::size_t index : outputs) DriverCommand("L out " + std::to_string(index));
  }
  return !inputs.empty() || !outputs.empty();
}

// A button in the oldest standing box (0: its default, as Enter); the box's
// thread takes it once the box is up (the hook notes the window when the
// box becomes active). A button the box does not show leaves it standing,
// as on the host. The command ends once the box is gone: until then its
// thread still counts as waiting in it, and what it does next would look
// like work already done.
void AnswerOldestBox(int button) {
  const LONG answered = state->answeredBoxes;
  const DWORD start = GetTickCount();
  bool posted = false;
  while (state->answeredBoxes == answered && GetTickCount() - start < kCommandTimeoutMs) {
    if (!posted && state->standingBoxes == 0) return;
    const HWND box = reinterpret_cast<HWND>(static_cast<INT_PTR>(state->boxWindows[0]));
    if (box && !posted) {
      if (button != 0 && (state->boxButtons[0] & (1L << button)) == 0) return;
      PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(button != 0 ? button : state->boxDefaults[0]), 0);
      posted = true;
    }
    WaitForSingleObject(changed, 10);
  }
}

// What the rig cannot do under Wine, with the reason the runner reports;
// nullptr when the command runs here.
const char* WhyNotHere(const Command& command) {
  static const struct {
    const char* name;
    const char* reason;
  } kNotHere[] = {
      {"registry-unavailable", "host only: the program's registry key cannot be made unavailable under Wine"},
  };
  for (const auto& entry : kNotHere) {
    if (command.name == entry.name) return entry.reason;
  }
  if (command.name == "codepage" && !std::getenv("TVX_RIG_CODEPAGE")) {
    return "codepage: run through run-scenario, which starts Wine in a locale of that code page";
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--times") == 0) {
    withTimes = true;
    --argc;
    ++argv;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: tvx-rig [--times] SCENARIO\n");
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY);
  const ParseResult parsed = ParseScenarioFile(argv[1]);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "error %d: %s\n", parsed.errorLine, parsed.error.c_str());
    return 2;
  }
  for (const Command& command : parsed.commands) {
    if (const char* reason = WhyNotHere(command)) {
      std::fprintf(stderr, "%s\n", reason);
      return 77;
    }
  }
  // The driver (driver/winetvx.c, MAX_DEVICES) knows this many devices of
  // each kind; one declared past them would be missing from Windows' lists
  // without a word, and the trace would differ from the host's for no
  // fault of the program's.
  constexpr int kDriverDevices = 16;
  int inputs = 0;
  int outputs = 0;
  for (const Command& command : parsed.commands) {
    inputs += command.name == "midi-in";
    outputs += command.name == "midi-out";
  }
  if (inputs > kDriverDevices || outputs > kDriverDevices) {
    std::fprintf(stderr, "error: the Wine MIDI driver knows at most %d devices of each kind\n", kDriverDevices);
    return 2;
  }

  InitializeCriticalSection(&traceLock);
  MakeSharedState();
  ClearKey(RIG_KEY);
  ClearKey(kProgramRoot);
  SetReaders({});
  SetSayTools("ok");
  SetAutomationClass("jaws-api", "missing");
  SetAutomationClass("sapi", "missing");
  // Help files open with rig-shell.exe, which reports the request.
  SetClassesString(".chm", nullptr, "TallyvoxRig.chm");
  SetClassesString("TallyvoxRig.chm\\shell\\open\\command", nullptr,
            "\"C:\\TallyvoxLite\\rig-shell.exe\" \"open\" \"%1\"");
  midiPipe = CreateNamedPipeA(RIG_MIDI_PIPE, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                              1, 1 << 16, 1 << 16, 0, nullptr);
  CloseHandle(CreateThread(nullptr, 0, AcceptDriver, nullptr, 0, nullptr));
  CloseHandle(CreateThread(nullptr, 0, AcceptClients, nullptr, 0, nullptr));

  const std::string folder = FreshFolder();
  FindAppData();
  ClearUserFolder();
  ClearProgramFiles();
  for (const Command& command : parsed.commands) {
    const std::string& name = command.name;
    const auto& args = command.args;
    if (name == "midi-in") {
      Declare(inputDevices, args);
    } else if (name == "midi-out") {
      Declare(outputDevices, args);
    } else if (name == "setting") {
      StoreSetting(command);
    } else if (name == "registry") {
      StorePortValue(args[0], static_cast<DWORD>(std::strtoull(args[1].c_str(), nullptr, 10)));
    } else if (name == "file") {
      WriteFileBytes(folder, args[0], command.content);
    } else if (name == "file-hex") {
      WriteFileBytes(folder, args[0], std::string(command.bytes.begin(), command.bytes.end()));
    } else if (name == "program-file") {
      WriteFileBytes("C:\\TallyvoxLite", args[0], command.content);
    } else if (name == "user-file") {
      WriteUserFile(args[0], command.content);
    } else if (name == "user-file-hex") {
      WriteUserFile(args[0], std::string(command.bytes.begin(), command.bytes.end()));
    } else if (name == "user-folder") {
      SetUserFolderReadOnly(args[0] == "read-only");
      if (programRunning) Settle();
    } else if (name == "hold-user-file" || name == "release-user-file") {
      HoldUserFile(args[0], name == "hold-user-file");
      if (programRunning) Settle();
    } else if (name == "show-user-file") {
      ShowUserFile(args[0]);
    } else if (name == "reader") {
      SetReaders(args);
    } else if (name == "saytools") {
      SetSayTools(args[0]);
    } else if (name == "jaws-api" || name == "sapi") {
      SetAutomationClass(name, args[0]);
    } else if (name == "library") {
      SetLibrary(args[0], args[1]);
    } else if (name == "start") {
      WriteDevices(inputDevices, "In", inputNames);
      WriteDevices(outputDevices, "Out", outputNames);
      Start(folder);
    } else if (name == "thread-codepage") {
      state->threadCodePage = static_cast<LONG>(std::strtoul(args[0].c_str(), nullptr, 10));
    } else if (name == "reader-delay") {
      state->readerDelayMs = static_cast<LONG>(std::strtoul(args[0].c_str(), nullptr, 10));
    } else if (name == "boxes") {
      state->holdBoxes = args[0] == "hold";
    } else if (name == "answer") {
      AnswerOldestBox(args.empty() ? 0 : BoxButton(args[0]));
      Settle();
    } else if (name == "unplug" || name == "plug") {
      const bool changed = name == "unplug" ? Unplug(args[0]) : Plug(args[0]);
      if (changed && programRunning) SendDeviceChange();
      Settle();
    } else if (name == "timeline") {
      RunTimeline(command.timeline);
      Settle();
    } else if (name == "wait") {
      Sleep(static_cast<DWORD>(std::strtoul(args[0].c_str(), nullptr, 10)));
      Settle();
    } else if (name == "burst") {
      const int device = DeviceOfPort(PortOf(args[0] == "daw"));
      if (device >= 0) DriverCommand("B " + std::to_string(device) + " " + args[1] + " " + args[2] + HexList(command.bytes));
      Settle();
    } else if (name == "daw" || name == "surface") {
      SendBytes(DeviceOfPort(PortOf(name == "daw")), command.bytes);
      Settle();
    } else if (name == "in") {
      SendBytes(OpenDeviceNamed(args[0]), command.bytes);
      Settle();
    } else if (name == "event") {
      const int device = DeviceOfPort(PortOf(args[0] == "daw"));
      if (device >= 0) DriverCommand("E " + std::to_string(device) + " " + args[1]);
      Settle();
    } else if (name == "menu") {
      // Sent without waiting, so it is handled before the Settle's own sent
      // message, which a modal dialog's loop takes once the dialog is up.
      if (HWND window = MainWindow()) SendNotifyMessageA(window, WM_COMMAND, std::strtoul(args[0].c_str(), nullptr, 10), 0);
      Settle(true);
    } else if (name == "select") {
      if (HWND dialog = CurrentDialog()) {
        const int list = std::atoi(args[0].c_str());
        if (HWND control = GetDlgItem(dialog, list)) {
          DWORD_PTR result = 0;
          SendMessageTimeoutA(control, LB_SETCURSEL, std::strtoul(args[1].c_str(), nullptr, 10), 0, SMTO_NORMAL,
                              kCommandTimeoutMs, &result);
          SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(control), SMTO_NORMAL, kCommandTimeoutMs, &result);
        }
      }
      Settle(true);
    } else if (name == "press") {
      if (HWND dialog = CurrentDialog()) {
        const int id = std::atoi(args[0].c_str());
        HWND control = GetDlgItem(dialog, id);
        if (IsAutoCheckBox(control)) {
          // As a click does: the mark changes, then the dialog hears of it.
          DWORD_PTR result = 0;
          const LRESULT checked = SendMessageA(control, BM_GETCHECK, 0, 0);
          SendMessageTimeoutA(control, BM_SETCHECK, checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0,
                              SMTO_NORMAL, kCommandTimeoutMs, &result);
          SendNotifyMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
        } else {
          NotePress(dialog, id);
          SendNotifyMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0);
        }
      }
      Settle(true);
    } else if (name == "type") {
      // As typing leaves it: the text, cut to the edit's limit, replaces
      // what was there; a single-line edit then tells its dialog EN_CHANGE.
      if (HWND dialog = CurrentDialog()) {
        if (HWND control = GetDlgItem(dialog, std::atoi(args[0].c_str()))) {
          DWORD_PTR limit = 0;
          SendMessageTimeoutA(control, EM_GETLIMITTEXT, 0, 0, SMTO_NORMAL, kCommandTimeoutMs, &limit);
          std::string text = args[1];
          if (limit > 0 && text.size() > limit) text.resize(limit);
          DWORD_PTR result = 0;
          SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL,
                              kCommandTimeoutMs, &result);
        }
      }
      Settle(true);
    } else if (name == "close") {
      CloseMainWindow();
    }
    PumpMessages();
  }
  CloseMainWindow();
  ClearUserFolder();
  ClearProgramFiles();
  if (const LONG lost = state->lostInputBytes) {
    std::fprintf(stderr, "tvx-rig: %ld input bytes were lost: no receive buffer was queued\n", static_cast<long>(lost));
  }
  // The pipe threads may still be serving a client (a reader stand-in, the
  // shell) and use the globals that a return from main would destroy under
  // them: the run ends here, its whole trace written, without the C
  // runtime's exit. The file named by TVX_RIG_ENDED tells the runner so.
  std::fflush(stdout);
  std::fflush(stderr);
  char ended[MAX_PATH] = {};
  if (GetEnvironmentVariableA("TVX_RIG_ENDED", ended, MAX_PATH) - 1 < MAX_PATH - 1) {
    CloseHandle(CreateFileA(ended, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  TerminateProcess(GetCurrentProcess(), driverLost ? 3 : 0);
  return driverLost ? 3 : 0;
}
