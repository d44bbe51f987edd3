/* winetvx.drv: a virtual MIDI driver for Wine's winmm, so the Windows
   program has the scenario's MIDI devices when it runs under wine64.

   winmm loads the audio driver that HKCU\Software\Wine\Drivers "Audio" names
   (Audio=tvx loads winetvx.drv); the four MMDevAPI entry points report no
   audio endpoints, and midMessage/modMessage serve the MIDI devices listed
   under HKCU\Software\TallyvoxRig (In0, In1, ... Out0, ...; In0Busy = 1 for a
   device another program holds). Input is delivered on a thread of the
   driver, as a real driver does: the scenario runner sends it events over a
   named pipe and waits until the program's callbacks have returned. */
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

#define MAX_DEVICES 16
#define MAX_QUEUED 64

typedef struct {
  char name[MAXPNAMELEN * 2];
  BOOL busy;
  BOOL open;
  BOOL started;
  MIDIOPENDESC desc;
  WORD callbackType;
  MIDIHDR* queue[MAX_QUEUED];
  int queued;
} Device;

static CRITICAL_SECTION lock;
static BOOL loaded = FALSE;
static Device inputs[MAX_DEVICES];
static Device outputs[MAX_DEVICES];
static int inputCount = 0;
static int outputCount = 0;
static HANDLE deliveryThread = NULL;
static DWORD startTicks = 0;

static int LoadKind(const char* prefix, Device* devices) {
  int count = 0;
  for (; count < MAX_DEVICES; ++count) {
    char value[32];
    WCHAR wide[MAXPNAMELEN * 2];
    DWORD size = sizeof wide;
    sprintf(value, "%s%d", prefix, count);
    WCHAR valueW[32];
    MultiByteToWideChar(CP_ACP, 0, value, -1, valueW, 32);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\TallyvoxRig", valueW, RRF_RT_REG_SZ, NULL, wide, &size) != ERROR_SUCCESS) break;
    /* The name as the program sees it, in its ANSI code page. */
    WideCharToMultiByte(CP_ACP, 0, wide, -1, devices[count].name, sizeof devices[count].name, NULL, NULL);
    devices[count].name[MAXPNAMELEN - 1] = '\0';
    sprintf(value, "%s%dBusy", prefix, count);
    devices[count].busy = RigSetting(value, 0) != 0;
  }
  return count;
}

static void LoadDevices(void) {
  if (loaded) return;
  loaded = TRUE;
  inputCount = LoadKind("In", inputs);
  outputCount = LoadKind("Out", outputs);
}

static void Notify(Device* device, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
  DriverCallback(device->desc.dwCallback, device->callbackType, (HDRVR)device->desc.hMidi, message,
                 device->desc.dwInstance, param1, param2);
}

static void TraceDevice(const char* what, const Device* device, const char* tail) {
  RigTraceText(what, device->name, tail);
}

/* --- input ------------------------------------------------------------ */

static MIDIHDR* PopFront(Device* device) {
  MIDIHDR* header = device->queue[0];
  memmove(device->queue, device->queue + 1, (size_t)(device->queued - 1) * sizeof(MIDIHDR*));
  --device->queued;
  header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
  return header;
}

/* A byte of a system-exclusive transmission goes into the first queued
   buffer, which comes back when it is full or the byte is F7; a byte that
   finds no buffer is lost. */
static void ReceiveSysExByte(Device* device, unsigned char byte) {
  MIDIHDR* completed = NULL;
  EnterCriticalSection(&lock);
  if (device->open && device->started && device->queued > 0) {
    MIDIHDR* header = device->queue[0];
    header->lpData[header->dwBytesRecorded++] = (char)byte;
    if (byte == 0xF7 || header->dwBytesRecorded == header->dwBufferLength) completed = PopFront(device);
  }
  LeaveCriticalSection(&lock);
  if (completed) Notify(device, MIM_LONGDATA, (DWORD_PTR)completed, GetTickCount() - startTicks);
}

static void Deliver(int index, const unsigned char* bytes, int count) {
  if (index < 0 || index >= inputCount || count < 1) return;
  Device* device = &inputs[index];
  EnterCriticalSection(&lock);
  const BOOL running = device->open && device->started;
  LeaveCriticalSection(&lock);
  if (!running) return;
  if (bytes[0] == 0xF0) {
    for (int i = 0; i < count; ++i) ReceiveSysExByte(device, bytes[i]);
    return;
  }
  DWORD packed = 0;
  for (int i = 0; i < count && i < 3; ++i) packed |= (DWORD)bytes[i] << (8 * i);
  Notify(device, MIM_DATA, packed, GetTickCount() - startTicks);
}

static void DeliverEvent(int index, UINT code) {
  if (index < 0 || index >= inputCount) return;
  Device* device = &inputs[index];
  EnterCriticalSection(&lock);
  const BOOL open = device->open;
  LeaveCriticalSection(&lock);
  if (open) Notify(device, code, 0, 0);
}

/* Commands from the runner: "S dev hex..." delivers bytes, "E dev code" an
   event; each is answered "done" once the callbacks have returned. */
static void RunCommand(char* command) {
  int index = -1;
  if (command[0] == 'E') {
    unsigned long code = 0;
    if (sscanf(command + 2, "%d %lu", &index, &code) == 2) DeliverEvent(index, (UINT)code);
    return;
  }
  if (command[0] != 'S') return;
  char* p = command + 2;
  index = (int)strtol(p, &p, 10);
  unsigned char* bytes = malloc(strlen(command) / 2 + 1);
  int count = 0;
  for (;;) {
    char* end = NULL;
    long value = strtol(p, &end, 16);
    if (end == p) break;
    bytes[count++] = (unsigned char)value;
    p = end;
  }
  Deliver(index, bytes, count);
  free(bytes);
}

static DWORD WINAPI DeliveryLoop(LPVOID parameter) {
  (void)parameter;
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 100 && pipe == INVALID_HANDLE_VALUE; ++tries) {
    pipe = CreateFileA(RIG_MIDI_PIPE, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (pipe == INVALID_HANDLE_VALUE) WaitNamedPipeA(RIG_MIDI_PIPE, 100);
  }
  if (pipe == INVALID_HANDLE_VALUE) return 0;
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe, &mode, NULL, NULL);
  static char command[1 << 16];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(pipe, command, sizeof command - 1, &read, NULL)) break;
    command[read] = '\0';
    RunCommand(command);
    DWORD written = 0;
    if (!WriteFile(pipe, "done", 4, &written, NULL)) break;
  }
  CloseHandle(pipe);
  return 0;
}

static DWORD OpenInput(UINT index, DWORD_PTR param1, DWORD_PTR flags) {
  if (index >= (UINT)inputCount) return MMSYSERR_BADDEVICEID;
  Device* device = &inputs[index];
  EnterCriticalSection(&lock);
  if (device->busy || device->open) {
    LeaveCriticalSection(&lock);
    return MMSYSERR_ALLOCATED;
  }
  device->open = TRUE;
  device->started = FALSE;
  device->queued = 0;
  device->desc = *(const MIDIOPENDESC*)param1;
  device->callbackType = HIWORD(flags & CALLBACK_TYPEMASK);
  LeaveCriticalSection(&lock);
  /* Which of the program's callbacks this is tells the runner which port
     has the device. */
  char info[64];
  sprintf(info, "I %u %llu", index,
          (unsigned long long)(device->desc.dwCallback - (DWORD_PTR)GetModuleHandleA(NULL)));
  RigSend(info);
  TraceDevice("open in ", device, NULL);
  Notify(device, MIM_OPEN, 0, 0);
  return MMSYSERR_NOERROR;
}

static DWORD AddBuffer(Device* device, MIDIHDR* header) {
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

static DWORD ResetInput(Device* device) {
  for (;;) {
    EnterCriticalSection(&lock);
    device->started = FALSE;
    MIDIHDR* header = device->queued > 0 ? PopFront(device) : NULL;
    if (header) header->dwBytesRecorded = 0;
    LeaveCriticalSection(&lock);
    if (!header) return MMSYSERR_NOERROR;
    Notify(device, MIM_LONGDATA, (DWORD_PTR)header, 0);
  }
}

static DWORD CloseInput(Device* device) {
  EnterCriticalSection(&lock);
  if (device->queued > 0) {
    LeaveCriticalSection(&lock);
    return MIDIERR_STILLPLAYING;
  }
  LeaveCriticalSection(&lock);
  Notify(device, MIM_CLOSE, 0, 0);
  EnterCriticalSection(&lock);
  device->open = FALSE;
  device->started = FALSE;
  LeaveCriticalSection(&lock);
  char info[32];
  sprintf(info, "I %d 0", (int)(device - inputs));
  RigSend(info);
  TraceDevice("close in ", device, NULL);
  return MMSYSERR_NOERROR;
}

/* --- output ------------------------------------------------------------ */

static DWORD OpenOutput(UINT index, DWORD_PTR param1, DWORD_PTR flags) {
  if (index >= (UINT)outputCount) return MMSYSERR_BADDEVICEID;
  Device* device = &outputs[index];
  EnterCriticalSection(&lock);
  if (device->busy || device->open) {
    LeaveCriticalSection(&lock);
    return MMSYSERR_ALLOCATED;
  }
  device->open = TRUE;
  device->desc = *(const MIDIOPENDESC*)param1;
  device->callbackType = HIWORD(flags & CALLBACK_TYPEMASK);
  LeaveCriticalSection(&lock);
  TraceDevice("open out ", device, NULL);
  Notify(device, MOM_OPEN, 0, 0);
  return MMSYSERR_NOERROR;
}

static DWORD SendShort(Device* device, DWORD message) {
  const unsigned char bytes[3] = {(unsigned char)message, (unsigned char)(message >> 8),
                                  (unsigned char)(message >> 16)};
  char* hex = RigHex(bytes, 3);
  char* tail = RigJoin(" ", hex, NULL, NULL);
  TraceDevice("out ", device, tail);
  free(tail);
  free(hex);
  return MMSYSERR_NOERROR;
}

/* The long message is sent at once: the header comes back done before the
   call returns. */
static DWORD SendLong(Device* device, MIDIHDR* header) {
  if (!header || !header->lpData) return MMSYSERR_INVALPARAM;
  if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  char* hex = RigHex((const unsigned char*)header->lpData, header->dwBufferLength);
  char* tail = RigJoin(" long ", hex, NULL, NULL);
  TraceDevice("out ", device, tail);
  free(tail);
  free(hex);
  header->dwFlags |= MHDR_DONE;
  Notify(device, MOM_DONE, (DWORD_PTR)header, 0);
  return MMSYSERR_NOERROR;
}

static DWORD CloseOutput(Device* device) {
  Notify(device, MOM_CLOSE, 0, 0);
  EnterCriticalSection(&lock);
  device->open = FALSE;
  LeaveCriticalSection(&lock);
  TraceDevice("close out ", device, NULL);
  return MMSYSERR_NOERROR;
}

/* Wine's winmm leaves preparing headers to the driver. */
static DWORD Prepare(MIDIHDR* header, DWORD_PTR size) {
  if (!header || size < sizeof(MIDIHDR) || !header->lpData) return MMSYSERR_INVALPARAM;
  header->dwFlags |= MHDR_PREPARED;
  header->dwFlags &= ~(MHDR_DONE | MHDR_INQUEUE);
  return MMSYSERR_NOERROR;
}

static DWORD Unprepare(MIDIHDR* header, DWORD_PTR size) {
  if (!header || size < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags &= ~MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

/* --- entry points ---------------------------------------------------------- */

static DWORD Init(void) {
  EnterCriticalSection(&lock);
  LoadDevices();
  /* Only the program the runner started talks to the runner. */
  if (!deliveryThread && GetEnvironmentVariableA("TVX_RIG", NULL, 0) > 0) {
    startTicks = GetTickCount();
    deliveryThread = CreateThread(NULL, 0, DeliveryLoop, NULL, 0, NULL);
  }
  LeaveCriticalSection(&lock);
  return MMSYSERR_NOERROR;
}

static void FillName(WCHAR* target, const Device* device) {
  MultiByteToWideChar(CP_ACP, 0, device->name, -1, target, MAXPNAMELEN);
  target[MAXPNAMELEN - 1] = 0;
}

/* The capabilities, as much of them as the caller's structure holds. */
static DWORD InputCaps(UINT index, void* target, size_t size) {
  if (index >= (UINT)inputCount) return MMSYSERR_BADDEVICEID;
  MIDIINCAPSW caps;
  memset(&caps, 0, sizeof caps);
  FillName(caps.szPname, &inputs[index]);
  memcpy(target, &caps, min(sizeof caps, size));
  return MMSYSERR_NOERROR;
}

static DWORD OutputCaps(UINT index, void* target, size_t size) {
  if (index >= (UINT)outputCount) return MMSYSERR_BADDEVICEID;
  MIDIOUTCAPSW caps;
  memset(&caps, 0, sizeof caps);
  FillName(caps.szPname, &outputs[index]);
  caps.wTechnology = MOD_MIDIPORT;
  memcpy(target, &caps, min(sizeof caps, size));
  return MMSYSERR_NOERROR;
}

static DWORD SetStarted(Device* device, BOOL started) {
  EnterCriticalSection(&lock);
  device->started = started;
  LeaveCriticalSection(&lock);
  return MMSYSERR_NOERROR;
}

DWORD WINAPI midMessage(UINT index, UINT message, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR param2) {
  (void)user;

  switch (message) {
    case DRVM_INIT: return Init();
    case DRVM_EXIT:
    case DRVM_ENABLE:
    case DRVM_DISABLE: return MMSYSERR_NOERROR;
    case MIDM_GETNUMDEVS: Init(); return (DWORD)inputCount;
    case MIDM_GETDEVCAPS: return InputCaps(index, (void*)param1, (size_t)param2);
    case MIDM_OPEN: Init(); return OpenInput(index, param1, param2);
  }
  if (index >= (UINT)inputCount) return MMSYSERR_BADDEVICEID;
  Device* device = &inputs[index];
  switch (message) {
    case MIDM_CLOSE: return CloseInput(device);
    case MIDM_ADDBUFFER: return AddBuffer(device, (MIDIHDR*)param1);
    case MIDM_START: return SetStarted(device, TRUE);
    case MIDM_STOP: return SetStarted(device, FALSE);
    case MIDM_RESET: return ResetInput(device);
    case MIDM_PREPARE: return Prepare((MIDIHDR*)param1, param2);
    case MIDM_UNPREPARE: return Unprepare((MIDIHDR*)param1, param2);
    default: return MMSYSERR_NOTSUPPORTED;
  }
}

DWORD WINAPI modMessage(UINT index, UINT message, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR param2) {
  (void)user;
  switch (message) {
    case DRVM_INIT: return Init();
    case DRVM_EXIT:
    case DRVM_ENABLE:
    case DRVM_DISABLE: return MMSYSERR_NOERROR;
    case MODM_GETNUMDEVS: Init(); return (DWORD)outputCount;
    case MODM_GETDEVCAPS: return OutputCaps(index, (void*)param1, (size_t)param2);
    case MODM_OPEN: Init(); return OpenOutput(index, param1, param2);
  }
  if (index >= (UINT)outputCount) return MMSYSERR_BADDEVICEID;
  Device* device = &outputs[index];
  switch (message) {
    case MODM_CLOSE: return CloseOutput(device);
    case MODM_DATA: return SendShort(device, (DWORD)param1);
    case MODM_LONGDATA: return SendLong(device, (MIDIHDR*)param1);
    case MODM_RESET: return MMSYSERR_NOERROR;
    case MODM_PREPARE: return Prepare((MIDIHDR*)param1, param2);
    case MODM_UNPREPARE: return Unprepare((MIDIHDR*)param1, param2);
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
  if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&lock);
  return TRUE;
}
