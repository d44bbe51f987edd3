/* tvx-hook.dll: what the scenario runner loads into the program before it
   runs (an APC on the program's first thread, queued while the program is
   created suspended), so that the runner can see what only the program's
   own calls show:

   - when the program is idle: every thread it created waits without a time
     limit or stands in a message box (CreateThread, WaitForSingleObject,
     WaitForMultipleObjects, SetEvent);
   - its message boxes, traced from their arguments, answered at once or
     held until the runner answers them (MessageBoxA);
   - its registry writes, even one that stores the number a value already
     holds (RegSetValueExA), with the keys it opened to write them
     (RegCreateKeyExA, RegOpenKeyExA, RegCloseKey);
   - Windows' refusal of flags with the UTF-8 code page, which Wine accepts
     (MultiByteToWideChar, WideCharToMultiByte).

   Only the program's own imports are redirected, so the system's and the
   stand-ins' calls go on as they were. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rig_channel.h"

#define MAX_WAITERS 64

/* --- threads and waits ------------------------------------------------- */

typedef struct {
  DWORD thread; /* 0: free */
  DWORD count;
  const HANDLE* handles;
  BOOL waitAll;
  BOOL woken;
} Waiter;

static CRITICAL_SECTION waitLock;
static Waiter waiters[MAX_WAITERS];
static DWORD programThreadSlot = TLS_OUT_OF_INDEXES;
static volatile LONG unshared = 0;

static RigState* State(void) { return RigSharedState(); }

static volatile LONG* BusyThreads(void) {
  RigState* state = State();
  return state ? &state->busyThreads : &unshared;
}

static BOOL IsProgramThread(void) { return TlsGetValue(programThreadSlot) != NULL; }

static void FollowThreadCodePage(void) {
  RigState* state = State();
  if (state && state->threadCodePage) SetThreadLocale(RigLocaleOfCodePage((UINT)state->threadCodePage));
}

static BOOL Waits(const Waiter* waiter, HANDLE handle, DWORD exitingThread) {
  for (DWORD i = 0; i < waiter->count; ++i) {
    if (waiter->handles[i] == handle) return TRUE;
    if (exitingThread && GetThreadId(waiter->handles[i]) == exitingThread) return TRUE;
  }
  return FALSE;
}

/* The threads that the handle (or the thread's end) will wake count as busy
   from now, before the signal, so the runner never sees a moment where the
   work is handed over but nobody is busy with it. A wait for all of several
   handles is left to end by itself. */
static void WakeWaiters(HANDLE handle, DWORD exitingThread) {
  LONG woken = 0;
  EnterCriticalSection(&waitLock);
  for (int i = 0; i < MAX_WAITERS; ++i) {
    Waiter* waiter = &waiters[i];
    if (!waiter->thread || waiter->woken || waiter->waitAll || !Waits(waiter, handle, exitingThread)) continue;
    waiter->woken = TRUE;
    ++woken;
  }
  LeaveCriticalSection(&waitLock);
  if (woken) RigCount(BusyThreads(), woken);
}

/* For the MIDI driver, whose events the system sets (CALLBACK_EVENT). */
__declspec(dllexport) void WINAPI RigWakeWaiters(HANDLE handle) { WakeWaiters(handle, 0); }

/* A wait without a time limit by a thread the program created makes it
   idle; returns the waiter's slot + 1, or 0 when the wait does not count.
   The waiter is listed before it counts as idle, so a signal from now on
   finds it (and counts it busy again). */
static int ListWaiter(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
  if (ms != INFINITE || !IsProgramThread()) return 0;
  int slot = -1;
  EnterCriticalSection(&waitLock);
  for (int i = 0; i < MAX_WAITERS && slot < 0; ++i) {
    if (waiters[i].thread) continue;
    waiters[i] = (Waiter){GetCurrentThreadId(), count, handles, waitAll, FALSE};
    slot = i;
  }
  LeaveCriticalSection(&waitLock);
  return slot + 1;
}

/* Takes the waiter off the list; true when a signal counted it busy. */
static BOOL UnlistWaiter(int slot) {
  EnterCriticalSection(&waitLock);
  const BOOL woken = waiters[slot - 1].woken;
  waiters[slot - 1].thread = 0;
  LeaveCriticalSection(&waitLock);
  return woken;
}

/* The thread is idle only while it really waits: a wait that a signal given
   earlier satisfies at once (an event set while the thread was still busy)
   returns without the thread ever counting as idle, and a wait that ends
   counts the thread busy before the program sees it return. */
static DWORD Wait(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
  const int slot = ListWaiter(count, handles, waitAll, ms);
  if (!slot) return WaitForMultipleObjects(count, handles, waitAll, ms);
  DWORD result = WaitForMultipleObjects(count, handles, waitAll, 0);
  if (result != WAIT_TIMEOUT) {
    /* A signal that counted it busy meanwhile counted it twice. */
    if (UnlistWaiter(slot)) RigCount(BusyThreads(), -1);
    return result;
  }
  RigCount(BusyThreads(), -1);
  result = WaitForMultipleObjects(count, handles, waitAll, ms);
  if (!UnlistWaiter(slot)) RigCount(BusyThreads(), 1);
  return result;
}

static DWORD WINAPI HookedWaitForSingleObject(HANDLE handle, DWORD ms) { return Wait(1, &handle, FALSE, ms); }

static DWORD WINAPI HookedWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
  return Wait(count, handles, waitAll, ms);
}

static BOOL WINAPI HookedSetEvent(HANDLE event) {
  WakeWaiters(event, 0);
  return SetEvent(event);
}

typedef struct {
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
} ThreadStart;

static DWORD WINAPI ProgramThread(LPVOID parameter) {
  ThreadStart start = *(ThreadStart*)parameter;
  HeapFree(GetProcessHeap(), 0, parameter);
  TlsSetValue(programThreadSlot, (LPVOID)1);
  FollowThreadCodePage();
  const DWORD result = start.start(start.parameter);
  WakeWaiters(NULL, GetCurrentThreadId());
  RigCount(BusyThreads(), -1);
  return result;
}

/* The thread counts as busy from before it exists until it waits. */
static HANDLE WINAPI HookedCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                        LPVOID parameter, DWORD flags, LPDWORD id) {
  ThreadStart* wrapped = HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadStart));
  if (!wrapped) return CreateThread(security, stack, start, parameter, flags, id);
  wrapped->start = start;
  wrapped->parameter = parameter;
  RigCount(BusyThreads(), 1);
  HANDLE thread = CreateThread(security, stack, ProgramThread, wrapped, flags, id);
  if (!thread) {
    HeapFree(GetProcessHeap(), 0, wrapped);
    RigCount(BusyThreads(), -1);
  }
  return thread;
}

/* --- message boxes ----------------------------------------------------- */

static const char* IconName(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return " error";
    case MB_ICONWARNING: return " warning";
    case MB_ICONINFORMATION: return " information";
    case MB_ICONQUESTION: return " question";
    default: return " none";
  }
}

static void TraceBox(LPCSTR text, LPCSTR caption, UINT type) {
  char* quotedCaption = RigQuote(caption);
  char* quotedText = RigQuote(text);
  char* line = RigJoin("box ", quotedCaption, " ", quotedText);
  char* full = RigJoin(line, IconName(type), NULL, NULL);
  RigTrace(full);
  free(full);
  free(line);
  free(quotedText);
  free(quotedCaption);
}

/* Boxes stand in the order they came up; a new one goes last. */
/* A box's buttons as a bit set of their ids, and its default (the one
   Enter presses; past the last button, the first). */
static LONG BoxButtons(UINT type, LONG* defaultButton) {
  static const LONG kOk[] = {IDOK}, kOkCancel[] = {IDOK, IDCANCEL}, kYesNoCancel[] = {IDYES, IDNO, IDCANCEL},
                    kYesNo[] = {IDYES, IDNO};
  const LONG* buttons = kOk;
  UINT count = 1;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = kOkCancel; count = 2; break;
    case MB_YESNOCANCEL: buttons = kYesNoCancel; count = 3; break;
    case MB_YESNO: buttons = kYesNo; count = 2; break;
    default: break;
  }
  const UINT index = (type & MB_DEFMASK) >> 8;
  *defaultButton = index < count ? buttons[index] : buttons[0];
  LONG set = 0;
  for (UINT i = 0; i < count; ++i) set |= 1L << buttons[i];
  return set;
}

static BOOL AddBox(RigState* state, UINT type) {
  EnterCriticalSection(&waitLock);
  const LONG count = state->standingBoxes;
  if (count < RIG_MAX_BOXES) {
    state->boxThreads[count] = (LONG)GetCurrentThreadId();
    state->boxWindows[count] = 0;
    LONG defaultButton = IDOK;
    state->boxButtons[count] = BoxButtons(type, &defaultButton);
    state->boxDefaults[count] = defaultButton;
    InterlockedIncrement(&state->standingBoxes);
  }
  LeaveCriticalSection(&waitLock);
  RigChanged();
  return count < RIG_MAX_BOXES;
}

static void RemoveBox(RigState* state) {
  EnterCriticalSection(&waitLock);
  const LONG count = state->standingBoxes;
  const LONG self = (LONG)GetCurrentThreadId();
  for (LONG i = 0; i < count; ++i) {
    if (state->boxThreads[i] != self) continue;
    for (LONG j = i; j + 1 < count; ++j) {
      state->boxThreads[j] = state->boxThreads[j + 1];
      state->boxWindows[j] = state->boxWindows[j + 1];
      state->boxButtons[j] = state->boxButtons[j + 1];
      state->boxDefaults[j] = state->boxDefaults[j + 1];
    }
    InterlockedDecrement(&state->standingBoxes);
    InterlockedIncrement(&state->answeredBoxes);
    break;
  }
  LeaveCriticalSection(&waitLock);
  RigChanged();
}

/* The box's window as it becomes active: noted for the runner, and answered
   at once with its default button unless boxes are held. */
static LRESULT CALLBACK WatchBox(int code, WPARAM wParam, LPARAM lParam) {
  RigState* state = State();
  if (code == HCBT_ACTIVATE && state) {
    char windowClass[16] = "";
    GetClassNameA((HWND)wParam, windowClass, sizeof windowClass);
    if (strcmp(windowClass, "#32770") == 0) {
      /* Only the first activation is the box's own: the owner's dialog is
         activated again while the box goes away. */
      BOOL first = FALSE;
      LONG defaultButton = IDOK;
      EnterCriticalSection(&waitLock);
      const LONG self = (LONG)GetCurrentThreadId();
      for (LONG i = 0; i < state->standingBoxes; ++i) {
        if (state->boxThreads[i] != self || state->boxWindows[i]) continue;
        state->boxWindows[i] = (LONG64)(INT_PTR)wParam;
        defaultButton = state->boxDefaults[i];
        first = TRUE;
      }
      LeaveCriticalSection(&waitLock);
      if (first && !state->holdBoxes) PostMessageA((HWND)wParam, WM_COMMAND, (WPARAM)defaultButton, 0);
      if (first) RigChanged();
    }
  }
  return CallNextHookEx(NULL, code, wParam, lParam);
}

static int WINAPI HookedMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  RigState* state = State();
  if (!state) return MessageBoxA(owner, text, caption, type);
  TraceBox(text, caption, type);
  const BOOL programThread = IsProgramThread();
  if (!AddBox(state, type)) return MessageBoxA(owner, text, caption, type);
  if (programThread) RigCount(BusyThreads(), -1);
  HHOOK hook = SetWindowsHookExA(WH_CBT, WatchBox, NULL, GetCurrentThreadId());
  const int result = MessageBoxA(owner, text, caption, type);
  UnhookWindowsHookEx(hook);
  if (programThread) RigCount(BusyThreads(), 1);
  RemoveBox(state);
  return result;
}

/* --- the registry ------------------------------------------------------- */

/* The keys the program has open, by what follows its own root: the port
   values' key is traced as `registry`, its others as `setting WORD` (words
   joined by backslashes for a key below one, as Extenders\1). */
#define MAX_KEYS 16
#define PROGRAM_ROOT "SOFTWARE\\Velbrook\\Tallyvox\\"
static CRITICAL_SECTION keyLock;
static struct {
  HKEY key;
  char word[32];
} openKeys[MAX_KEYS];

static void NoteKey(HKEY parent, LPCSTR path, HKEY key) {
  const size_t root = strlen(PROGRAM_ROOT);
  if (parent != HKEY_CURRENT_USER || !path || _strnicmp(path, PROGRAM_ROOT, root) != 0) return;
  const char* word = path + root;
  if (strlen(word) >= sizeof openKeys[0].word) return;
  EnterCriticalSection(&keyLock);
  for (int i = 0; i < MAX_KEYS; ++i) {
    if (openKeys[i].key) continue;
    openKeys[i].key = key;
    strcpy(openKeys[i].word, word);
    break;
  }
  LeaveCriticalSection(&keyLock);
}

/* The word of an open key of the program's; "" for any other. */
static void KeyWord(HKEY key, char* word) {
  word[0] = '\0';
  EnterCriticalSection(&keyLock);
  for (int i = 0; i < MAX_KEYS; ++i) {
    if (openKeys[i].key == key) strcpy(word, openKeys[i].word);
  }
  LeaveCriticalSection(&keyLock);
}

static LONG WINAPI HookedRegCreateKeyExA(HKEY parent, LPCSTR path, DWORD reserved, LPSTR keyClass, DWORD options,
                                         REGSAM desired, LPSECURITY_ATTRIBUTES security, PHKEY result,
                                         LPDWORD disposition) {
  const LONG status =
      RegCreateKeyExA(parent, path, reserved, keyClass, options, desired, security, result, disposition);
  if (status == ERROR_SUCCESS) NoteKey(parent, path, *result);
  return status;
}

static LONG WINAPI HookedRegOpenKeyExA(HKEY parent, LPCSTR path, DWORD options, REGSAM desired, PHKEY result) {
  const LONG status = RegOpenKeyExA(parent, path, options, desired, result);
  if (status == ERROR_SUCCESS) NoteKey(parent, path, *result);
  return status;
}

static LONG WINAPI HookedRegCloseKey(HKEY key) {
  EnterCriticalSection(&keyLock);
  for (int i = 0; i < MAX_KEYS; ++i) {
    if (openKeys[i].key == key) openKeys[i].key = NULL;
  }
  LeaveCriticalSection(&keyLock);
  return RegCloseKey(key);
}

static LONG WINAPI HookedRegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                        DWORD size) {
  const LONG result = RegSetValueExA(key, name, reserved, type, data, size);
  if (result != ERROR_SUCCESS) return result;
  char word[32];
  KeyWord(key, word);
  const BOOL other = word[0] != '\0' && _stricmp(word, "MCU") != 0;
  char tail[1100];
  if (type == REG_DWORD && size == 4) {
    DWORD value = 0;
    memcpy(&value, data, 4);
    sprintf(tail, " %lu", (unsigned long)value);
  } else if (type == REG_SZ && other) {
    char text[1024];
    const size_t length = strnlen((const char*)data, min(size, sizeof text - 1));
    memcpy(text, data, length);
    text[length] = '\0';
    char* quoted = RigQuote(text);
    snprintf(tail, sizeof tail, " %s", quoted);
    free(quoted);
  } else {
    return result;
  }
  if (!other) {
    RigTraceText("registry ", name, tail);
    return result;
  }
  char before[48];
  snprintf(before, sizeof before, "setting %s ", word);
  RigTraceText(before, name, tail);
  return result;
}

/* --- text conversions -------------------------------------------------- */

static UINT ActualCodePage(UINT codePage) {
  if (codePage == CP_ACP) return GetACP();
  if (codePage != CP_THREAD_ACP) return codePage;
  UINT thread = 0;
  if (GetLocaleInfoA(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, (LPSTR)&thread,
                     sizeof thread / sizeof(char)) == 0 || thread == 0) {
    return GetACP();
  }
  return thread;
}

static int Refuse(DWORD error) {
  SetLastError(error);
  return 0;
}

static int WINAPI HookedMultiByteToWideChar(UINT codePage, DWORD flags, LPCCH text, int length, LPWSTR wide,
                                            int wideLength) {
  if (ActualCodePage(codePage) == CP_UTF8 && (flags & ~(DWORD)MB_ERR_INVALID_CHARS)) {
    return Refuse(ERROR_INVALID_FLAGS);
  }
  return MultiByteToWideChar(codePage, flags, text, length, wide, wideLength);
}

static int WINAPI HookedWideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, int wideLength, LPSTR text,
                                            int length, LPCCH defaultChar, LPBOOL usedDefault) {
  if (ActualCodePage(codePage) == CP_UTF8) {
    if (flags & ~(DWORD)WC_ERR_INVALID_CHARS) return Refuse(ERROR_INVALID_FLAGS);
    if (defaultChar || usedDefault) return Refuse(ERROR_INVALID_PARAMETER);
  }
  return WideCharToMultiByte(codePage, flags, wide, wideLength, text, length, defaultChar, usedDefault);
}

/* --- the program's imports ---------------------------------------------- */

static const struct {
  const char* name;
  void* replacement;
} kHooks[] = {
    {"CreateThread", (void*)HookedCreateThread},
    {"WaitForSingleObject", (void*)HookedWaitForSingleObject},
    {"WaitForMultipleObjects", (void*)HookedWaitForMultipleObjects},
    {"SetEvent", (void*)HookedSetEvent},
    {"MessageBoxA", (void*)HookedMessageBoxA},
    {"RegSetValueExA", (void*)HookedRegSetValueExA},
    {"RegCreateKeyExA", (void*)HookedRegCreateKeyExA},
    {"RegOpenKeyExA", (void*)HookedRegOpenKeyExA},
    {"RegCloseKey", (void*)HookedRegCloseKey},
    {"MultiByteToWideChar", (void*)HookedMultiByteToWideChar},
    {"WideCharToMultiByte", (void*)HookedWideCharToMultiByte},
};

static void* ReplacementOf(const char* name) {
  for (size_t i = 0; i < sizeof kHooks / sizeof kHooks[0]; ++i) {
    if (strcmp(kHooks[i].name, name) == 0) return kHooks[i].replacement;
  }
  return NULL;
}

static void Patch(ULONG_PTR* slot, void* replacement) {
  DWORD old = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *slot = (ULONG_PTR)replacement;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

/* Each import is found by its name, whichever DLL the program takes it
   from. */
static void HookImports(void) {
  BYTE* base = (BYTE*)GetModuleHandleA(NULL);
  IMAGE_NT_HEADERS* headers = (IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY* directory = &headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory->VirtualAddress == 0) return;
  for (IMAGE_IMPORT_DESCRIPTOR* import = (IMAGE_IMPORT_DESCRIPTOR*)(base + directory->VirtualAddress);
       import->Name != 0; ++import) {
    if (!import->OriginalFirstThunk) continue;
    IMAGE_THUNK_DATA* names = (IMAGE_THUNK_DATA*)(base + import->OriginalFirstThunk);
    IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(base + import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const IMAGE_IMPORT_BY_NAME* byName = (const IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
      void* replacement = ReplacementOf((const char*)byName->Name);
      if (replacement) Patch(&slots->u1.Function, replacement);
    }
  }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  InitializeCriticalSection(&waitLock);
  InitializeCriticalSection(&keyLock);
  programThreadSlot = TlsAlloc();
  /* Loaded on the program's first thread, before its entry point. */
  FollowThreadCodePage();
  HookImports();
  return TRUE;
}
