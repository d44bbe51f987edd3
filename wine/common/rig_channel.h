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

#ifdef __cplusplus
}
#endif

#endif
