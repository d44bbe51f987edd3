/* The channel from the stand-ins loaded into the program under Wine (the
   MIDI driver, the screen-reader DLLs, the speech server) to the scenario
   runner, tvx-rig.exe. Every line is one message on a named pipe, answered
   before the caller goes on, so lines from one thread keep their order and
   everything the program did before an event is recorded before it. */
#ifndef TVX_RIG_CHANNEL_H
#define TVX_RIG_CHANNEL_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RIG_TRACE_PIPE "\\\\.\\pipe\\tvx-rig-trace"
#define RIG_MIDI_PIPE "\\\\.\\pipe\\tvx-rig-midi"
#define RIG_KEY "Software\\TallyvoxRig"

/* Sends one message ("T line" for a trace line) and waits for the answer.
   Without a runner (the start check) the message is dropped. */
void RigSend(const char* message);
void RigTrace(const char* line);

/* Traces before + the quoted narrow text + after (after may be NULL). */
void RigTraceText(const char* before, const char* text, const char* after);

/* The trace's text forms: "..." with \xHH for bytes outside 20..7E, the
   same with \uHHHH for UTF-16 code units, and hex pairs. Each returns a
   malloc'd string. */
char* RigQuote(const char* text);
char* RigQuoteWide(const WCHAR* text);
char* RigHex(const unsigned char* bytes, size_t count);
/* Joins up to four pieces into a malloc'd string (NULL pieces skipped). */
char* RigJoin(const char* a, const char* b, const char* c, const char* d);

/* A DWORD value under HKCU\Software\TallyvoxRig, or fallback. */
DWORD RigSetting(const char* name, DWORD fallback);

/* What the runner needs to know to tell when the program is idle, shared
   between the runner, the MIDI driver and the hook DLL in the program
   (a named mapping the runner creates before it starts the program). Each
   counter is changed with Interlocked calls, and every change bumps
   generation and sets the "changed" event, so the runner waits for events
   instead of polling and can tell that nothing happened between two looks. */
#define RIG_STATE_MAPPING "tvx-rig-state"
#define RIG_CHANGED_EVENT "tvx-rig-changed"
#define RIG_MAX_BOXES 16
typedef struct {
  volatile LONG generation;
  /* Driver: input bytes and events not yet through the program's callback
     (a callback that runs counts), and long messages an output has not
     finished (an unplugged device's never finish and do not count). */
  volatile LONG driverPending;
  /* Hook: threads the program created that neither wait without a time
     limit nor stand in a message box. */
  volatile LONG busyThreads;
  /* Boxes: the runner sets holdBoxes; the hook lists each standing box's
     window in the order they came up (0 while it is being created). */
  volatile LONG holdBoxes;
  volatile LONG standingBoxes;
  volatile LONG64 boxWindows[RIG_MAX_BOXES];
  volatile LONG boxThreads[RIG_MAX_BOXES];
  /* Boxes gone so far; the box's thread counts busy again before this
     grows, so a runner that waits for it cannot find the thread idle in
     between. */
  volatile LONG answeredBoxes;
  /* Set-up the runner asks for. */
  volatile LONG readerDelayMs;
  volatile LONG threadCodePage; /* 0: the thread's follows the system's */
  /* Driver: system-exclusive bytes that found no queued receive buffer. */
  volatile LONG lostInputBytes;
  /* Each standing box's buttons (bit n: the button whose id is n) and the
     one Enter presses, beside boxWindows. */
  volatile LONG boxButtons[RIG_MAX_BOXES];
  volatile LONG boxDefaults[RIG_MAX_BOXES];
} RigState;

/* A locale whose ANSI code page is the given one, for SetThreadLocale. */
LCID RigLocaleOfCodePage(UINT codePage);

/* The shared state, or NULL when no runner made it (the start check). */
RigState* RigSharedState(void);
/* Adds delta to one of the shared counters; wakes the runner when it comes
   down to zero. */
void RigCount(volatile LONG* counter, LONG delta);
/* Tells the runner that something it waits for may have changed. */
void RigChanged(void);
/* Sleeps for the scenario's reader-delay (readers and the speech server). */
void RigReaderDelay(void);

#ifdef __cplusplus
}
#endif

#endif
