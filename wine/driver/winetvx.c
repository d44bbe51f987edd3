/* winetvx.drv: a virtual MIDI driver for Wine's winmm, so the Windows
   program has the scenario's MIDI devices when it runs under wine64.

   winmm loads the audio driver that HKCU\Software\Wine\Drivers "Audio" names
   (Audio=tvx loads winetvx.drv); the four MMDevAPI entry points report no
   audio endpoints, and midMessage/modMessage serve the MIDI devices listed
   under HKCU\Software\TallyvoxRig (In0, In1, ... Out0, ...; In0Busy = 1 for a
   device another program holds; In0Din = 1 for a device on a DIN cable;
   In0Absent = 1 for one not plugged in at start).

   Devices come and go as on Windows: one that is unplugged leaves its list
   and the devices after it move down a number; one plugged in (again) is a
   new device at the end of the list, and ports still open on its earlier
   plugging stay dead. Wine's winmm asks for the number of devices once, so
   the driver reports every device the scenario knows and answers numbers
   past the devices listed now with MMSYSERR_BADDEVICEID, as for a number
   past the end. Each open port is served by the plugging it opened (the
   driver's instance data), whatever its number is now.
   As on Windows, each input's bytes arrive on their own schedule and fill
   the queued buffers while the program's callback runs on another thread
   (a byte that finds no buffer is lost), and an output finishes its long
   messages on a thread of its own. The scenario runner sends events over a
   named pipe; the work still pending is counted in the runner's shared
   state, which the runner waits on. */
#include <windows.h>
#include <mmsystem.h>
#include <mmddk.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rig_channel.h"

/* winmm's delivery of a driver's notification to the program's callback. */
BOOL WINAPI DriverCallback(DWORD_PTR callback, DWORD flags, HDRVR device, DWORD message, DWORD_PTR user,
                           DWORD_PTR param1, DWORD_PTR param2);

/* Long messages to and from a device on a 5-pin DIN cable: 31,250 bits a
   second, ten bits a byte. */
#define DIN_BYTE_US 320
/* The scenario runner (rig/tvx_rig.cpp) refuses a scenario with more. */
#define MAX_DEVICES 16
/* Every plugging of every device of a kind, for the life of the program. */
#define MAX_PLUGGINGS 64
#define MAX_QUEUED 256
enum { kShortestTimedWaitMs = 2 };

/* Bytes on their way along an input's cable: byte i arrives at due + i *
   perByte. */
typedef struct {
  unsigned char* bytes;
  int count;
  int next;
  LONGLONG due;
  LONGLONG perByte;
} WireItem;

/* A notification waiting for the program's callback. */
typedef struct {
  UINT message;
  DWORD_PTR param1;
  DWORD_PTR param2;
} Note;

typedef struct {
  char name[MAXPNAMELEN * 2];
  BOOL busy;
  BOOL din;
  /* The scenario's device this is a plugging of (its In or Out number). */
  int known;
  volatile LONG unplugged;
  BOOL open;
  BOOL started;
  MIDIOPENDESC desc;
  WORD callbackType;
  /* Input: the queued receive buffers. Output: long messages in flight. */
  MIDIHDR* queue[MAX_QUEUED];
  int queued;
  /* Input: what the cable still carries, and what the callback has yet to
     see; each is worked off by a thread of its own, so the cable keeps
     filling buffers while the program's callback runs. */
  WireItem* wire;
  int wireCount;
  int wireCapacity;
  LONGLONG wireEnd;
  Note* notes;
  int noteCount;
  int noteCapacity;
  BOOL inCallback;
  DWORD callbackThread;
  /* Output: long messages done that the program has not yet unprepared. */
  MIDIHDR* finished[MAX_QUEUED];
  int finishedCount;
  /* Output: when the message at the head of the queue is done. */
  LONGLONG doneAt;
  LONGLONG lastDone;
  /* Wakes the callback thread (input) or the sending thread (output). */
  HANDLE wake;
  HANDLE thread;
  /* Input: wakes the cable's thread. */
  HANDLE cableWake;
} Device;

/* One kind of device: every plugging so far, the latest plugging of each
   known device, and the devices listed now, by number. */
typedef struct {
  Device pluggings[MAX_PLUGGINGS];
  int plugged;
  Device* latest[MAX_DEVICES];
  int known;
  Device* listed[MAX_DEVICES];
  int count;
} Kind;

static CRITICAL_SECTION lock;
static BOOL loaded = FALSE;
static Kind inputs;
static Kind outputs;
static HANDLE commandThread = NULL;
static DWORD startTicks = 0;
static LONGLONG ticksPerSecond = 1;
static volatile LONG dummyPending = 0;

static LONGLONG Now(void) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

static LONGLONG Microseconds(LONGLONG us) { return us * ticksPerSecond / 1000000; }

/* The runner's count of work the driver still has; without a runner, a
   counter nobody reads. */
static void Pending(LONG delta) {
  RigState* shared = RigSharedState();
  RigCount(shared ? &shared->driverPending : &dummyPending, delta);
}

/* Under the lock (or before any port opens): a new plugging of the known
   device, listed at the end. */
static Device* PlugIn(Kind* kind, int known, const Device* model) {
  if (kind->plugged == MAX_PLUGGINGS || kind->count == MAX_DEVICES) return NULL;
  Device* device = &kind->pluggings[kind->plugged++];
  memcpy(device->name, model->name, sizeof device->name);
  device->busy = model->busy;
  device->din = model->din;
  device->known = known;
  device->wake = CreateEventA(NULL, FALSE, FALSE, NULL);
  device->cableWake = CreateEventA(NULL, FALSE, FALSE, NULL);
  kind->latest[known] = device;
  kind->listed[kind->count++] = device;
  return device;
}

/* Under the lock: the device leaves its list; those after it move down. */
static void Unlist(Kind* kind, const Device* device) {
  for (int i = 0; i < kind->count; ++i) {
    if (kind->listed[i] != device) continue;
    memmove(kind->listed + i, kind->listed + i + 1, (size_t)(kind->count - i - 1) * sizeof(Device*));
    --kind->count;
    return;
  }
}

static BOOL Listed(const Kind* kind, const Device* device) {
  for (int i = 0; i < kind->count; ++i) {
    if (kind->listed[i] == device) return TRUE;
  }
  return FALSE;
}

/* The port a handle's message is for: the plugging it opened. */
static Device* PortDevice(Kind* kind, DWORD_PTR instance) {
  const DWORD_PTR first = (DWORD_PTR)kind->pluggings;
  if (instance < first || instance >= first + sizeof kind->pluggings) return NULL;
  if ((instance - first) % sizeof(Device) != 0) return NULL;
  return (Device*)instance;
}

static void LoadKind(const char* prefix, Kind* kind) {
  for (int known = 0; known < MAX_DEVICES; ++known) {
    char value[32];
    WCHAR wide[MAXPNAMELEN * 2];
    DWORD size = sizeof wide;
    sprintf(value, "%s%d", prefix, known);
    WCHAR valueW[32];
    MultiByteToWideChar(CP_ACP, 0, value, -1, valueW, 32);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\TallyvoxRig", valueW, RRF_RT_REG_SZ, NULL, wide, &size) != ERROR_SUCCESS) break;
    Device model;
    memset(&model, 0, sizeof model);
    /* The name as the program sees it, in its ANSI code page. */
    WideCharToMultiByte(CP_ACP, 0, wide, -1, model.name, sizeof model.name, NULL, NULL);
    model.name[MAXPNAMELEN - 1] = '\0';
    sprintf(value, "%s%dBusy", prefix, known);
    model.busy = RigSetting(value, 0) != 0;
    sprintf(value, "%s%dDin", prefix, known);
    model.din = RigSetting(value, 0) != 0;
    kind->known = known + 1;
    sprintf(value, "%s%dAbsent", prefix, known);
    if (RigSetting(value, 0) != 0) {
      /* Known, so that it can be plugged in: a model nobody opens. */
      Device* absent = &kind->pluggings[kind->plugged++];
      *absent = model;
      absent->known = known;
      absent->unplugged = 1;
      kind->latest[known] = absent;
      continue;
    }
    PlugIn(kind, known, &model);
  }
}

static void LoadDevices(void) {
  if (loaded) return;
  loaded = TRUE;
  LoadKind("In", &inputs);
  LoadKind("Out", &outputs);
}

typedef void(WINAPI* WakeFunction)(HANDLE);

/* An event the system is about to set wakes a thread of the program: the
   hook DLL counts it busy from now, so the runner never sees it idle with
   work handed over. */
static void WakeEventWaiters(const Device* device) {
  static WakeFunction wake = NULL;
  if (!wake) wake = (WakeFunction)(void (*)(void))GetProcAddress(GetModuleHandleA("tvx-hook.dll"), "RigWakeWaiters");
  if (wake) wake((HANDLE)device->desc.dwCallback);
}

static void Notify(Device* device, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  if (device->callbackType == HIWORD(CALLBACK_EVENT)) WakeEventWaiters(device);
  DriverCallback(device->desc.dwCallback, device->callbackType, (HDRVR)device->desc.hMidi, message,
                 device->desc.dwInstance, param1, param2);
}

static void TraceDevice(const char* what, const Device* device, const char* tail) {
  RigTraceText(what, device->name, tail);
}

/* The driver's threads run in the program, so they have its thread code
   page, as the system's MIDI threads would. */
static void FollowThreadCodePage(void) {
  RigState* shared = RigSharedState();
  if (shared && shared->threadCodePage) SetThreadLocale(RigLocaleOfCodePage((UINT)shared->threadCodePage));
}

static void StartThread(Device* device, LPTHREAD_START_ROUTINE loop) {
  if (!device->thread) device->thread = CreateThread(NULL, 0, loop, device, 0, NULL);
}

/* --- input ------------------------------------------------------------ */

static MIDIHDR* PopFront(Device* device) {
  MIDIHDR* header = device->queue[0];
  memmove(device->queue, device->queue + 1, (size_t)(device->queued - 1) * sizeof(MIDIHDR*));
  --device->queued;
  header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
  return header;
}

/* Under the lock. A long message stays the driver's work until the program
   unprepares its header: between "done" and the program's sender thread
   waking to it, nobody else would count it, and the runner could take the
   program for idle while the output still has messages to send. */
static MIDIHDR* FinishFront(Device* device) {
  MIDIHDR* header = PopFront(device);
  if (device->finishedCount < MAX_QUEUED) {
    device->finished[device->finishedCount++] = header;
  } else {
    Pending(-1);
  }
  return header;
}

/* Under the lock: the header's message, if finished, is no longer work. */
static void ForgetFinished(Device* device, const MIDIHDR* header) {
  for (int i = 0; i < device->finishedCount; ++i) {
    if (device->finished[i] != header) continue;
    memmove(device->finished + i, device->finished + i + 1,
            (size_t)(device->finishedCount - i - 1) * sizeof(MIDIHDR*));
    --device->finishedCount;
    Pending(-1);
    return;
  }
}

/* Under the lock: none of the finished messages is work any more. */
static LONG DropFinished(Device* device) {
  const LONG dropped = device->finishedCount;
  device->finishedCount = 0;
  return dropped;
}

static BOOL Grow(void** items, int* capacity, int count, size_t size) {
  if (count < *capacity) return TRUE;
  const int wanted = *capacity ? *capacity * 2 : 64;
  void* grown = realloc(*items, (size_t)wanted * size);
  if (!grown) return FALSE;
  *items = grown;
  *capacity = wanted;
  return TRUE;
}

/* Under the lock: the note waits for the callback thread; the caller
   counts it and wakes that thread. */
static BOOL QueueNote(Device* device, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  if (!Grow((void**)&device->notes, &device->noteCapacity, device->noteCount, sizeof(Note))) return FALSE;
  device->notes[device->noteCount++] = (Note){message, param1, param2};
  return TRUE;
}

/* Under the lock. */
static void PushNote(Device* device, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  if (!QueueNote(device, message, param1, param2)) return;
  Pending(1);
  SetEvent(device->wake);
}

/* What the cable's thread did under the lock, counted and told once it has
   let go of it: telling the runner and waking a thread are calls into the
   Wine server, which can take longer than the gap between two messages of
   a burst, and the callback's thread needs the lock to take each note. */
typedef struct {
  LONG notes;
  LONG itemsDone;
} CableWork;

static DWORD Elapsed(void) { return GetTickCount() - startTicks; }

/* A byte that found no queued buffer: the runner reports how many, so a run
   that lost input can be told from one that did not. */
static void CountLostByte(void) {
  RigState* shared = RigSharedState();
  if (shared) InterlockedIncrement(&shared->lostInputBytes);
}

/* Under the lock: a byte of a system-exclusive transmission goes into the
   first queued buffer, which comes back when it is full or the byte is F7;
   a byte that finds no buffer is lost. */
static void ReceiveSysExByte(Device* device, unsigned char byte, CableWork* work) {
  if (!device->open || !device->started) return;
  if (device->queued == 0) {
    CountLostByte();
    return;
  }
  MIDIHDR* header = device->queue[0];
  header->lpData[header->dwBytesRecorded++] = (char)byte;
  if (byte == 0xF7 || header->dwBytesRecorded == header->dwBufferLength) {
    work->notes += QueueNote(device, MIM_LONGDATA, (DWORD_PTR)PopFront(device), Elapsed());
  }
}

/* Under the lock: the bytes of the cable's first item that are due by now.
   Returns the milliseconds until its next byte, or 0 when it is through. */
static DWORD ReceiveDue(Device* device, LONGLONG now, CableWork* work) {
  WireItem* item = &device->wire[0];
  const BOOL sysEx = item->bytes[0] == 0xF0;
  while (item->next < item->count) {
    const LONGLONG due = item->due + item->perByte * item->next;
    if (due > now) return (DWORD)((due - now) * 1000 / ticksPerSecond) + 1;
    if (sysEx && !device->unplugged) ReceiveSysExByte(device, item->bytes[item->next], work);
    ++item->next;
  }
  if (!sysEx && !device->unplugged && device->open && device->started) {
    DWORD packed = 0;
    for (int i = 0; i < item->count && i < 3; ++i) packed |= (DWORD)item->bytes[i] << (8 * i);
    work->notes += QueueNote(device, MIM_DATA, packed, Elapsed());
  }
  free(item->bytes);
  memmove(device->wire, device->wire + 1, (size_t)(device->wireCount - 1) * sizeof(WireItem));
  --device->wireCount;
  ++work->itemsDone;
  return 0;
}

/* Under the lock: whether the cable's next byte arrives within the shortest
   timed wait. */
static BOOL ByteDueSoon(const Device* device, LONGLONG now) {
  if (device->wireCount == 0) return FALSE;
  const WireItem* item = &device->wire[0];
  const LONGLONG due = item->due + item->perByte * item->next;
  return due - now <= Microseconds(kShortestTimedWaitMs * 1000);
}

/* Under the lock: the next notification for the callback, if any. */
static BOOL PopNote(Device* device, Note* note) {
  if (device->noteCount == 0) return FALSE;
  *note = device->notes[0];
  memmove(device->notes, device->notes + 1, (size_t)(device->noteCount - 1) * sizeof(Note));
  --device->noteCount;
  device->inCallback = TRUE;
  return TRUE;
}

static void CallbackReturned(Device* device) {
  EnterCriticalSection(&lock);
  device->inCallback = FALSE;
  LeaveCriticalSection(&lock);
  Pending(-1);
}

/* One input's callback thread: the program's callback sees one
   notification at a time, while the cable's thread (below) goes on filling
   buffers, as a device does. */
__attribute__((noreturn)) static DWORD WINAPI CallbackLoop(LPVOID parameter) {
  Device* device = parameter;
  FollowThreadCodePage();
  EnterCriticalSection(&lock);
  device->callbackThread = GetCurrentThreadId();
  LeaveCriticalSection(&lock);
  for (;;) {
    Note note;
    EnterCriticalSection(&lock);
    const BOOL have = PopNote(device, &note);
    const BOOL soon = !have && ByteDueSoon(device, Now());
    LeaveCriticalSection(&lock);
    if (soon) {
      /* Woken through the Wine server, the thread would come a millisecond
         or more after the byte; the system's callback thread is there at
         once. */
      Sleep(0);
      continue;
    }
    if (!have) {
      WaitForSingleObject(device->wake, INFINITE);
      continue;
    }
    if (!device->unplugged) Notify(device, note.message, note.param1, note.param2);
    CallbackReturned(device);
  }
}

__attribute__((noreturn)) static DWORD WINAPI CableLoop(LPVOID parameter) {
  Device* device = parameter;
  for (;;) {
    DWORD waitMs = INFINITE;
    CableWork work = {0, 0};
    EnterCriticalSection(&lock);
    while (device->wireCount > 0) {
      waitMs = ReceiveDue(device, Now(), &work);
      if (waitMs) break;
      waitMs = INFINITE;
    }
    LeaveCriticalSection(&lock);
    /* The notes count before the items they came from stop counting. */
    if (work.notes) {
      Pending(work.notes);
      SetEvent(device->wake);
    }
    if (work.itemsDone) Pending(-work.itemsDone);
    /* A timed wait under Wine lasts a millisecond or two at the least, some
       ten messages of a burst at USB pace: bytes due sooner are waited for
       by yielding, so they reach the buffers when they are due. */
    if (waitMs <= kShortestTimedWaitMs) {
      Sleep(0);
      continue;
    }
    WaitForSingleObject(device->cableWake, waitMs);
  }
}

static void StartInputThreads(Device* device) {
  if (device->thread) return;
  device->thread = CreateThread(NULL, 0, CallbackLoop, device, 0, NULL);
  CloseHandle(CreateThread(NULL, 0, CableLoop, device, 0, NULL));
}

/* Under the lock: the bytes set off at due; on a DIN cable each byte takes
   its time, and a message waits for the one before it. */
static BOOL TransmitAt(Device* device, const unsigned char* bytes, int count, LONGLONG due) {
  const LONGLONG perByte = device->din ? Microseconds(DIN_BYTE_US) : 0;
  if (!Grow((void**)&device->wire, &device->wireCapacity, device->wireCount, sizeof(WireItem))) return FALSE;
  if (due < device->wireEnd) due = device->wireEnd;
  WireItem item = {malloc((size_t)count), count, 0, due, perByte};
  memcpy(item.bytes, bytes, (size_t)count);
  device->wire[device->wireCount++] = item;
  device->wireEnd = due + perByte * count;
  Pending(1);
  return TRUE;
}

/* Under the lock: COUNT copies of the bytes set off GAP microseconds apart. */
static void Transmit(Device* device, const unsigned char* bytes, int count, int copies, LONGLONG gapUs) {
  const LONGLONG first = Now();
  for (int i = 0; i < copies; ++i) {
    if (!TransmitAt(device, bytes, count, first + Microseconds(gapUs * i))) break;
  }
  SetEvent(device->cableWake);
}

/* The latest plugging of the runner's device number index (its In
   number), or NULL. */
static Device* LatestInput(int index) {
  return index >= 0 && index < inputs.known ? inputs.latest[index] : NULL;
}

/* A timeline: messages the runner prepares one by one (each with its time
   from the start), then sets off together, so the time it takes to hand
   them over does not shift them. */
typedef struct {
  int device;
  LONGLONG offsetUs;
  unsigned char* bytes;
  int count;
} TimedMessage;
static TimedMessage* prepared = NULL;
static int preparedCount = 0;
static int preparedCapacity = 0;

static void PrepareTimed(int index, LONGLONG offsetUs, unsigned char* bytes, int count) {
  if (!LatestInput(index) || count < 1 ||
      !Grow((void**)&prepared, &preparedCapacity, preparedCount, sizeof(TimedMessage))) {
    free(bytes);
    return;
  }
  prepared[preparedCount++] = (TimedMessage){index, offsetUs, bytes, count};
}

static void SetOff(void) {
  EnterCriticalSection(&lock);
  const LONGLONG start = Now();
  for (int i = 0; i < preparedCount; ++i) {
    Device* device = LatestInput(prepared[i].device);
    if (!device->unplugged) TransmitAt(device, prepared[i].bytes, prepared[i].count, start + Microseconds(prepared[i].offsetUs));
    free(prepared[i].bytes);
  }
  for (int i = 0; i < inputs.count; ++i) SetEvent(inputs.listed[i]->cableWake);
  preparedCount = 0;
  LeaveCriticalSection(&lock);
}

static void Deliver(int index, const unsigned char* bytes, int count, int copies, LONGLONG gapUs) {
  Device* device = LatestInput(index);
  if (!device || count < 1 || copies < 1) return;
  EnterCriticalSection(&lock);
  if (!device->unplugged) Transmit(device, bytes, count, copies, gapUs);
  LeaveCriticalSection(&lock);
}

static void DeliverEvent(int index, UINT code) {
  Device* device = LatestInput(index);
  if (!device) return;
  EnterCriticalSection(&lock);
  if (device->open && !device->unplugged) PushNote(device, code, 0, 0);
  LeaveCriticalSection(&lock);
}

/* The device is gone: it leaves its list; what it still carried, and what
   its callback had yet to see, never arrive; an output's messages in
   flight never finish. */
static void Unplug(Kind* kind, Device* device, BOOL input) {
  EnterCriticalSection(&lock);
  if (!Listed(kind, device)) {
    LeaveCriticalSection(&lock);
    return;
  }
  Unlist(kind, device);
  InterlockedExchange(&device->unplugged, 1);
  LONG dropped = 0;
  if (input) {
    for (int i = 0; i < device->wireCount; ++i) free(device->wire[i].bytes);
    dropped = device->wireCount + device->noteCount;
    device->wireCount = 0;
    device->noteCount = 0;
  } else {
    dropped = device->queued + DropFinished(device);
  }
  LeaveCriticalSection(&lock);
  Pending(-dropped);
}

static unsigned char* ParseHexList(char* p, int* count) {
  unsigned char* bytes = malloc(strlen(p) / 2 + 1);
  *count = 0;
  for (;;) {
    char* end = NULL;
    long value = strtol(p, &end, 16);
    if (end == p) break;
    bytes[(*count)++] = (unsigned char)value;
    p = end;
  }
  return bytes;
}

/* A device that is not listed is plugged in again, as a new device at the
   end of its list. */
static void Plug(Kind* kind, int known) {
  EnterCriticalSection(&lock);
  Device* latest = kind->latest[known];
  if (latest && !Listed(kind, latest)) PlugIn(kind, known, latest);
  LeaveCriticalSection(&lock);
}

/* Commands from the runner, each answered "done" once the work is queued
   (the runner then waits for the shared count of pending work):
   "S dev hex..." bytes, "B dev copies gap-us hex..." a burst, "E dev code"
   an event, "U in dev" / "U out dev" unplugs a device, "L in dev" / "L out
   dev" plugs it in again, "P dev at-us hex..." prepares a message of a
   timeline and "G" sets the timeline off. A device is named by its In or
   Out number, and the command goes to its latest plugging. */
static void RunCommand(char* command) {
  int index = -1;
  if (command[0] == 'G') {
    SetOff();
    return;
  }
  if (command[0] == 'P') {
    char* p = command + 2;
    index = (int)strtol(p, &p, 10);
    const long long offsetUs = strtoll(p, &p, 10);
    int count = 0;
    unsigned char* bytes = ParseHexList(p, &count);
    PrepareTimed(index, offsetUs, bytes, count);
    return;
  }
  if (command[0] == 'E') {
    unsigned long code = 0;
    if (sscanf(command + 2, "%d %lu", &index, &code) == 2) DeliverEvent(index, (UINT)code);
    return;
  }
  if (command[0] == 'U' || command[0] == 'L') {
    const BOOL input = strncmp(command + 2, "in ", 3) == 0;
    Kind* kind = input ? &inputs : &outputs;
    index = atoi(command + (input ? 5 : 6));
    if (index < 0 || index >= kind->known || !kind->latest[index]) return;
    if (command[0] == 'U') {
      Unplug(kind, kind->latest[index], input);
    } else {
      Plug(kind, index);
    }
    return;
  }
  if (command[0] != 'S' && command[0] != 'B') return;
  char* p = command + 2;
  index = (int)strtol(p, &p, 10);
  long copies = 1;
  long long gapUs = 0;
  if (command[0] == 'B') {
    copies = strtol(p, &p, 10);
    gapUs = strtoll(p, &p, 10);
  }
  int count = 0;
  unsigned char* bytes = ParseHexList(p, &count);
  Deliver(index, bytes, count, (int)copies, gapUs);
  free(bytes);
}

/* One whole command from the pipe, however long: a transmission's hex
   takes three characters a byte, so a long one does not fit any fixed
   buffer, and a message cut short would end the loop and with it all MIDI.
   Reuses (or frees) the previous command's memory; NULL when the pipe is
   gone. */
static char* ReadCommand(HANDLE pipe, char* buffer) {
  size_t size = 0;
  for (;;) {
    const size_t wanted = size + (1 << 16);
    char* grown = realloc(buffer, wanted + 1);
    if (!grown) break;
    buffer = grown;
    DWORD read = 0;
    if (ReadFile(pipe, buffer + size, (DWORD)(wanted - size), &read, NULL)) {
      buffer[size + read] = '\0';
      return buffer;
    }
    if (GetLastError() != ERROR_MORE_DATA) break;
    size += read;
  }
  free(buffer);
  return NULL;
}

static DWORD WINAPI CommandLoop(LPVOID parameter) {
  (void)parameter;
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 100 && pipe == INVALID_HANDLE_VALUE; ++tries) {
    pipe = CreateFileA(RIG_MIDI_PIPE, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (pipe == INVALID_HANDLE_VALUE) WaitNamedPipeA(RIG_MIDI_PIPE, 100);
  }
  if (pipe == INVALID_HANDLE_VALUE) return 0;
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe, &mode, NULL, NULL);
  char* command = NULL;
  for (;;) {
    command = ReadCommand(pipe, command);
    if (!command) break;
    RunCommand(command);
    DWORD written = 0;
    if (!WriteFile(pipe, "done", 4, &written, NULL)) break;
  }
  free(command);
  CloseHandle(pipe);
  return 0;
}

/* Under the lock: the device listed at number index now, or NULL. */
static Device* ListedAt(const Kind* kind, UINT index) {
  return index < (UINT)kind->count ? kind->listed[index] : NULL;
}

static DWORD OpenInput(UINT index, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR flags) {
  EnterCriticalSection(&lock);
  Device* device = ListedAt(&inputs, index);
  if (!device) {
    LeaveCriticalSection(&lock);
    return MMSYSERR_BADDEVICEID;
  }
  if (device->busy || device->open) {
    LeaveCriticalSection(&lock);
    return MMSYSERR_ALLOCATED;
  }
  /* winmm hands every later message of this port the instance data the
     driver leaves here. */
  *(DWORD_PTR*)user = (DWORD_PTR)device;
  device->open = TRUE;
  device->started = FALSE;
  device->queued = 0;
  device->desc = *(const MIDIOPENDESC*)param1;
  device->callbackType = HIWORD(flags & CALLBACK_TYPEMASK);
  StartInputThreads(device);
  LeaveCriticalSection(&lock);
  /* The runner keeps which devices are open, each with the number it was
     opened at, as the system numbered the devices then. */
  char info[64];
  sprintf(info, "I %d %u", device->known, index);
  RigSend(info);
  TraceDevice("open in ", device, NULL);
  Notify(device, MIM_OPEN, 0, 0);
  return MMSYSERR_NOERROR;
}

static DWORD AddBuffer(Device* device, MIDIHDR* header) {
  if (device->unplugged) return MMSYSERR_NODRIVER;
  if (!header || !header->lpData || header->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  EnterCriticalSection(&lock);
  DWORD result = MMSYSERR_NOERROR;
  if (header->dwFlags & MHDR_INQUEUE) {
    result = MIDIERR_STILLPLAYING;
  } else if (device->queued == MAX_QUEUED) {
    result = MMSYSERR_NOMEM;
  } else {
    header->dwBytesRecorded = 0;
    header->dwFlags = (header->dwFlags | MHDR_INQUEUE) & ~MHDR_DONE;
    device->queue[device->queued++] = header;
  }
  LeaveCriticalSection(&lock);
  return result;
}

/* Until the callback has seen everything queued for it and returned; the
   callback's own thread does not wait for itself. */
static void WaitForCallbacks(Device* device) {
  for (;;) {
    EnterCriticalSection(&lock);
    const BOOL busy = device->callbackThread != GetCurrentThreadId() && (device->noteCount > 0 || device->inCallback);
    LeaveCriticalSection(&lock);
    if (!busy) return;
    Sleep(1);
  }
}

/* Every queued buffer comes back through the callback before the reset
   returns, as the system's reset waits for them. */
static DWORD ResetInput(Device* device) {
  if (device->unplugged) return MMSYSERR_NODRIVER;
  EnterCriticalSection(&lock);
  device->started = FALSE;
  while (device->queued > 0) {
    MIDIHDR* header = PopFront(device);
    header->dwBytesRecorded = 0;
    PushNote(device, MIM_LONGDATA, (DWORD_PTR)header, 0);
  }
  const BOOL own = device->callbackThread == GetCurrentThreadId();
  LeaveCriticalSection(&lock);
  if (own) {
    /* Called from the callback: the buffers go back on return. */
    return MMSYSERR_NOERROR;
  }
  WaitForCallbacks(device);
  return MMSYSERR_NOERROR;
}

static DWORD CloseInput(Device* device) {
  EnterCriticalSection(&lock);
  if (device->queued > 0) {
    LeaveCriticalSection(&lock);
    return MIDIERR_STILLPLAYING;
  }
  LeaveCriticalSection(&lock);
  if (device->unplugged) return MMSYSERR_NODRIVER;
  WaitForCallbacks(device);
  Notify(device, MIM_CLOSE, 0, 0);
  EnterCriticalSection(&lock);
  device->open = FALSE;
  device->started = FALSE;
  LeaveCriticalSection(&lock);
  char info[32];
  sprintf(info, "I %d -1", device->known);
  RigSend(info);
  TraceDevice("close in ", device, NULL);
  return MMSYSERR_NOERROR;
}

/* --- output ------------------------------------------------------------ */

/* Finishes an output's long messages one after another: a DIN cable takes
   its time for every byte, a USB device none. */
__attribute__((noreturn)) static DWORD WINAPI SendLoop(LPVOID parameter) {
  Device* device = parameter;
  FollowThreadCodePage();
  for (;;) {
    DWORD waitMs = INFINITE;
    MIDIHDR* done = NULL;
    EnterCriticalSection(&lock);
    if (device->queued > 0 && !device->unplugged) {
      const LONGLONG now = Now();
      if (!device->doneAt) {
        const LONGLONG begin = device->lastDone > now ? device->lastDone : now;
        const LONGLONG perByte = device->din ? Microseconds(DIN_BYTE_US) : 0;
        device->doneAt = begin + perByte * (LONGLONG)device->queue[0]->dwBufferLength;
      }
      if (device->doneAt <= now) {
        done = FinishFront(device);
        device->lastDone = device->doneAt;
        device->doneAt = 0;
        waitMs = 0;
      } else {
        waitMs = (DWORD)((device->doneAt - now) * 1000 / ticksPerSecond) + 1;
      }
    }
    LeaveCriticalSection(&lock);
    if (done) {
      Notify(device, MOM_DONE, (DWORD_PTR)done, 0);
      continue;
    }
    WaitForSingleObject(device->wake, waitMs);
  }
}

static DWORD OpenOutput(UINT index, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR flags) {
  EnterCriticalSection(&lock);
  Device* device = ListedAt(&outputs, index);
  if (!device) {
    LeaveCriticalSection(&lock);
    return MMSYSERR_BADDEVICEID;
  }
  if (device->busy || device->open) {
    LeaveCriticalSection(&lock);
    return MMSYSERR_ALLOCATED;
  }
  *(DWORD_PTR*)user = (DWORD_PTR)device;
  device->open = TRUE;
  device->desc = *(const MIDIOPENDESC*)param1;
  device->callbackType = HIWORD(flags & CALLBACK_TYPEMASK);
  StartThread(device, SendLoop);
  LeaveCriticalSection(&lock);
  TraceDevice("open out ", device, NULL);
  Notify(device, MOM_OPEN, 0, 0);
  return MMSYSERR_NOERROR;
}

static DWORD SendShort(Device* device, DWORD message) {
  if (device->unplugged) return MMSYSERR_NODRIVER;
  const unsigned char bytes[3] = {(unsigned char)message, (unsigned char)(message >> 8),
                                  (unsigned char)(message >> 16)};
  char* hex = RigHex(bytes, 3);
  char* tail = RigJoin(" ", hex, NULL, NULL);
  TraceDevice("out ", device, tail);
  free(tail);
  free(hex);
  return MMSYSERR_NOERROR;
}

/* The message is handed to the device, which finishes it on its own thread
   (MHDR_DONE, then MOM_DONE) after the messages before it. */
static DWORD SendLong(Device* device, MIDIHDR* header) {
  if (device->unplugged) return MMSYSERR_NODRIVER;
  if (!header || !header->lpData) return MMSYSERR_INVALPARAM;
  if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  EnterCriticalSection(&lock);
  const BOOL full = device->queued == MAX_QUEUED;
  if (!full) {
    header->dwFlags = (header->dwFlags | MHDR_INQUEUE) & ~MHDR_DONE;
    device->queue[device->queued++] = header;
    Pending(1);
  }
  LeaveCriticalSection(&lock);
  if (full) return MMSYSERR_NOMEM;
  char* hex = RigHex((const unsigned char*)header->lpData, header->dwBufferLength);
  char* tail = RigJoin(" long ", hex, NULL, NULL);
  TraceDevice("out ", device, tail);
  free(tail);
  free(hex);
  SetEvent(device->wake);
  return MMSYSERR_NOERROR;
}

/* Every message in flight comes back done at once. */
static DWORD ResetOutput(Device* device) {
  if (device->unplugged) return MMSYSERR_NODRIVER;
  for (;;) {
    EnterCriticalSection(&lock);
    MIDIHDR* header = device->queued > 0 ? FinishFront(device) : NULL;
    device->doneAt = 0;
    LeaveCriticalSection(&lock);
    if (!header) return MMSYSERR_NOERROR;
    Notify(device, MOM_DONE, (DWORD_PTR)header, 0);
  }
}

static DWORD CloseOutput(Device* device) {
  if (device->unplugged) return MMSYSERR_NODRIVER;
  EnterCriticalSection(&lock);
  const BOOL playing = device->queued > 0;
  LeaveCriticalSection(&lock);
  if (playing) return MIDIERR_STILLPLAYING;
  Notify(device, MOM_CLOSE, 0, 0);
  EnterCriticalSection(&lock);
  device->open = FALSE;
  const LONG dropped = DropFinished(device);
  LeaveCriticalSection(&lock);
  Pending(-dropped);
  TraceDevice("close out ", device, NULL);
  return MMSYSERR_NOERROR;
}

/* Wine's winmm leaves preparing headers to the driver. */
static DWORD Prepare(Device* device, MIDIHDR* header, DWORD_PTR size) {
  if (device->unplugged) return MMSYSERR_NODRIVER;
  if (!header || size < sizeof(MIDIHDR) || !header->lpData) return MMSYSERR_INVALPARAM;
  EnterCriticalSection(&lock);
  /* A header prepared again has been taken back, unprepared or not. */
  ForgetFinished(device, header);
  LeaveCriticalSection(&lock);
  header->dwFlags |= MHDR_PREPARED;
  header->dwFlags &= ~(MHDR_DONE | MHDR_INQUEUE);
  return MMSYSERR_NOERROR;
}

static DWORD Unprepare(Device* device, MIDIHDR* header, DWORD_PTR size) {
  if (device->unplugged) return MMSYSERR_NODRIVER;
  if (!header || size < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags &= ~MHDR_PREPARED;
  EnterCriticalSection(&lock);
  ForgetFinished(device, header);
  LeaveCriticalSection(&lock);
  return MMSYSERR_NOERROR;
}

/* --- entry points ---------------------------------------------------------- */

static DWORD Init(void) {
  EnterCriticalSection(&lock);
  LoadDevices();
  /* Only the program the runner started talks to the runner. */
  if (!commandThread && GetEnvironmentVariableA("TVX_RIG", NULL, 0) > 0) {
    startTicks = GetTickCount();
    commandThread = CreateThread(NULL, 0, CommandLoop, NULL, 0, NULL);
  }
  LeaveCriticalSection(&lock);
  return MMSYSERR_NOERROR;
}

static void FillName(WCHAR* target, const Device* device) {
  MultiByteToWideChar(CP_ACP, 0, device->name, -1, target, MAXPNAMELEN);
  target[MAXPNAMELEN - 1] = 0;
}

/* The capabilities of the device listed at number index now, as much of
   them as the caller's structure holds. */
static DWORD InputCaps(UINT index, void* target, size_t size) {
  MIDIINCAPSW caps;
  memset(&caps, 0, sizeof caps);
  EnterCriticalSection(&lock);
  const Device* device = ListedAt(&inputs, index);
  if (device) FillName(caps.szPname, device);
  LeaveCriticalSection(&lock);
  if (!device) return MMSYSERR_BADDEVICEID;
  memcpy(target, &caps, min(sizeof caps, size));
  return MMSYSERR_NOERROR;
}

static DWORD OutputCaps(UINT index, void* target, size_t size) {
  MIDIOUTCAPSW caps;
  memset(&caps, 0, sizeof caps);
  EnterCriticalSection(&lock);
  const Device* device = ListedAt(&outputs, index);
  if (device) FillName(caps.szPname, device);
  LeaveCriticalSection(&lock);
  if (!device) return MMSYSERR_BADDEVICEID;
  caps.wTechnology = MOD_MIDIPORT;
  memcpy(target, &caps, min(sizeof caps, size));
  return MMSYSERR_NOERROR;
}

static DWORD SetStarted(Device* device, BOOL started) {
  if (device->unplugged) return MMSYSERR_NODRIVER;
  EnterCriticalSection(&lock);
  device->started = started;
  LeaveCriticalSection(&lock);
  return MMSYSERR_NOERROR;
}

/* winmm asks for the number once: every device the scenario knows. */
DWORD WINAPI midMessage(UINT index, UINT message, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR param2) {
  switch (message) {
    case DRVM_INIT: return Init();
    case DRVM_EXIT:
    case DRVM_ENABLE:
    case DRVM_DISABLE: return MMSYSERR_NOERROR;
    case MIDM_GETNUMDEVS: Init(); return (DWORD)inputs.known;
    case MIDM_GETDEVCAPS: return InputCaps(index, (void*)param1, (size_t)param2);
    case MIDM_OPEN: Init(); return OpenInput(index, user, param1, param2);
  }
  Device* device = PortDevice(&inputs, user);
  if (!device) return MMSYSERR_INVALHANDLE;
  switch (message) {
    case MIDM_CLOSE: return CloseInput(device);
    case MIDM_ADDBUFFER: return AddBuffer(device, (MIDIHDR*)param1);
    case MIDM_START: return SetStarted(device, TRUE);
    case MIDM_STOP: return SetStarted(device, FALSE);
    case MIDM_RESET: return ResetInput(device);
    case MIDM_PREPARE: return Prepare(device, (MIDIHDR*)param1, param2);
    case MIDM_UNPREPARE: return Unprepare(device, (MIDIHDR*)param1, param2);
    default: return MMSYSERR_NOTSUPPORTED;
  }
}

DWORD WINAPI modMessage(UINT index, UINT message, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR param2) {
  switch (message) {
    case DRVM_INIT: return Init();
    case DRVM_EXIT:
    case DRVM_ENABLE:
    case DRVM_DISABLE: return MMSYSERR_NOERROR;
    case MODM_GETNUMDEVS: Init(); return (DWORD)outputs.known;
    case MODM_GETDEVCAPS: return OutputCaps(index, (void*)param1, (size_t)param2);
    case MODM_OPEN: Init(); return OpenOutput(index, user, param1, param2);
  }
  Device* device = PortDevice(&outputs, user);
  if (!device) return MMSYSERR_INVALHANDLE;
  switch (message) {
    case MODM_CLOSE: return CloseOutput(device);
    case MODM_DATA: return SendShort(device, (DWORD)param1);
    case MODM_LONGDATA: return SendLong(device, (MIDIHDR*)param1);
    case MODM_RESET: return ResetOutput(device);
    case MODM_PREPARE: return Prepare(device, (MIDIHDR*)param1, param2);
    case MODM_UNPREPARE: return Unprepare(device, (MIDIHDR*)param1, param2);
    default: return MMSYSERR_NOTSUPPORTED;
  }
}

LRESULT CALLBACK DriverProc(DWORD_PTR id, HDRVR driver, UINT message, LPARAM param1, LPARAM param2) {
  switch (message) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_OPEN:
    case DRV_CLOSE:
    case DRV_ENABLE:
    case DRV_DISABLE:
      return 1;
    default:
      return DefDriverProc(id, driver, message, param1, param2);
  }
}

/* MMDevAPI: no audio endpoints at all. */
int WINAPI GetPriority(void) { return 3; }

HRESULT WINAPI GetEndpointIDs(int flow, WCHAR*** ids, GUID** guids, UINT* count, UINT* defaultIndex) {
  (void)flow;
  *ids = NULL;
  *guids = NULL;
  *count = 0;
  *defaultIndex = 0;
  return S_OK;
}

HRESULT WINAPI GetAudioEndpoint(void* key, void* device, void** client) {
  (void)key;
  (void)device;
  *client = NULL;
  return E_NOTIMPL;
}

HRESULT WINAPI GetAudioSessionManager(void* device, void** manager) {
  (void)device;
  *manager = NULL;
  return E_NOTIMPL;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    InitializeCriticalSection(&lock);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    ticksPerSecond = frequency.QuadPart;
  }
  return TRUE;
}
