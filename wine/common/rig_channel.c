#include "rig_channel.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static CRITICAL_SECTION channelLock;
static INIT_ONCE channelOnce = INIT_ONCE_STATIC_INIT;
static HANDLE channel = INVALID_HANDLE_VALUE;
static BOOL channelTried = FALSE;

static BOOL CALLBACK InitChannel(PINIT_ONCE once, PVOID parameter, PVOID* context) {
  (void)once;
  (void)parameter;
  (void)context;
  InitializeCriticalSection(&channelLock);
  return TRUE;
}

/* A process the runner started (TVX_RIG set) waits for the runner's pipe,
   which may be between two instances for a moment; any other process (the
   start check) has no runner and gives up at once. */
static void Connect(void) {
  channelTried = TRUE;
  const BOOL runner = GetEnvironmentVariableA("TVX_RIG", NULL, 0) > 0;
  for (int tries = 0; tries < 100; ++tries) {
    channel = CreateFileA(RIG_TRACE_PIPE, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (channel != INVALID_HANDLE_VALUE) break;
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_BUSY) {
      WaitNamedPipeA(RIG_TRACE_PIPE, 100);
    } else if (runner) {
      Sleep(50);
    } else {
      return;
    }
  }
  if (channel == INVALID_HANDLE_VALUE) return;
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(channel, &mode, NULL, NULL);
}

void RigSend(const char* message) {
  InitOnceExecuteOnce(&channelOnce, InitChannel, NULL, NULL);
  EnterCriticalSection(&channelLock);
  if (!channelTried) Connect();
  if (channel != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    char answer[16];
    DWORD read = 0;
    if (!WriteFile(channel, message, (DWORD)strlen(message), &written, NULL) ||
        !ReadFile(channel, answer, sizeof answer, &read, NULL)) {
      CloseHandle(channel);
      channel = INVALID_HANDLE_VALUE;
    }
  }
  LeaveCriticalSection(&channelLock);
}

void RigTrace(const char* line) {
  char* message = RigJoin("T ", line, NULL, NULL);
  RigSend(message);
  free(message);
}

void RigTraceText(const char* before, const char* text, const char* after) {
  char* quoted = RigQuote(text);
  char* line = RigJoin(before, quoted, after, NULL);
  RigTrace(line);
  free(line);
  free(quoted);
}

char* RigJoin(const char* a, const char* b, const char* c, const char* d) {
  const char* pieces[4] = {a, b, c, d};
  size_t length = 1;
  for (int i = 0; i < 4; ++i) length += pieces[i] ? strlen(pieces[i]) : 0;
  char* out = malloc(length);
  out[0] = '\0';
  for (int i = 0; i < 4; ++i) {
    if (pieces[i]) strcat(out, pieces[i]);
  }
  return out;
}

static char* QuoteUnits(const void* text, size_t unitSize) {
  size_t count = 0;
  if (unitSize == 1) {
    count = strlen((const char*)text);
  } else {
    while (((const WCHAR*)text)[count] != 0) ++count;
  }
  char* out = malloc(count * 6 + 3);
  char* p = out;
  *p++ = '"';
  for (size_t i = 0; i < count; ++i) {
    unsigned value = unitSize == 1 ? ((const unsigned char*)text)[i] : ((const WCHAR*)text)[i];
    if (value == '"' || value == '\\') {
      *p++ = '\\';
      *p++ = (char)value;
    } else if (value >= 0x20 && value <= 0x7E) {
      *p++ = (char)value;
    } else if (unitSize == 1) {
      p += sprintf(p, "\\x%02X", value);
    } else {
      p += sprintf(p, "\\u%04X", value);
    }
  }
  *p++ = '"';
  *p = '\0';
  return out;
}

char* RigQuote(const char* text) { return QuoteUnits(text ? text : "", 1); }

char* RigQuoteWide(const WCHAR* text) {
  static const WCHAR empty[1] = {0};
  return QuoteUnits(text ? text : empty, 2);
}

char* RigHex(const unsigned char* bytes, size_t count) {
  char* out = malloc(count * 3 + 1);
  char* p = out;
  *p = '\0';
  for (size_t i = 0; i < count; ++i) p += sprintf(p, i ? " %02X" : "%02X", bytes[i]);
  return out;
}

DWORD RigSetting(const char* name, DWORD fallback) {
  DWORD value = fallback;
  DWORD size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, RIG_KEY, name, RRF_RT_REG_DWORD, NULL, &value, &size) != ERROR_SUCCESS) {
    return fallback;
  }
  return value;
}

static INIT_ONCE stateOnce = INIT_ONCE_STATIC_INIT;
static RigState* state = NULL;
static HANDLE changed = NULL;

static BOOL CALLBACK OpenState(PINIT_ONCE once, PVOID parameter, PVOID* context) {
  (void)once;
  (void)parameter;
  (void)context;
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, RIG_STATE_MAPPING);
  if (mapping) state = (RigState*)MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(RigState));
  changed = OpenEventA(EVENT_MODIFY_STATE, FALSE, RIG_CHANGED_EVENT);
  return TRUE;
}

RigState* RigSharedState(void) {
  InitOnceExecuteOnce(&stateOnce, OpenState, NULL, NULL);
  return state;
}

void RigChanged(void) {
  RigState* shared = RigSharedState();
  if (!shared) return;
  InterlockedIncrement(&shared->generation);
  if (changed) SetEvent(changed);
}

/* The runner can only become idle when a count comes down to zero, so only
   then is it woken: setting the event is a call into the Wine server, too
   slow to make for every message of a burst (the runner looks again now and
   then anyway, and the generation tells it that something moved). */
void RigCount(volatile LONG* counter, LONG delta) {
  const LONG now = InterlockedExchangeAdd(counter, delta) + delta;
  RigState* shared = RigSharedState();
  if (!shared) return;
  InterlockedIncrement(&shared->generation);
  if (now == 0 && changed) SetEvent(changed);
}

void RigReaderDelay(void) {
  RigState* shared = RigSharedState();
  if (shared && shared->readerDelayMs > 0) Sleep((DWORD)shared->readerDelayMs);
}

LCID RigLocaleOfCodePage(UINT codePage) {
  static const struct {
    UINT codePage;
    LCID locale;
  } kLocales[] = {{1250, 0x405}, {1251, 0x419}, {1252, 0x409}, {1253, 0x408}, {65001, 0x439}};
  for (size_t i = 0; i < sizeof kLocales / sizeof kLocales[0]; ++i) {
    if (kLocales[i].codePage == codePage) return kLocales[i].locale;
  }
  return 0;
}
