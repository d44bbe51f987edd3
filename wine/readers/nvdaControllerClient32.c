/* The NVDA controller client for running the program under wine64: the
   calls go to the scenario runner's trace, and NVDA runs while the runner's
   setting "nvda" (its kind) is 1. */
#include <windows.h>

#include <stdlib.h>

#include "rig_channel.h"

/* What the real client answers when NVDA is not there. */
#define NVDA_NOT_RUNNING 1722

static void TraceWide(const char* what, const wchar_t* text) {
  char* quoted = RigQuoteWide(text);
  char* line = RigJoin(what, quoted, NULL, NULL);
  RigTrace(line);
  free(line);
  free(quoted);
}

DWORD WINAPI nvdaController_testIfRunning(void) {
  RigReaderDelay();
  return RigSetting("nvda", 0) ? 0 : NVDA_NOT_RUNNING;
}

DWORD WINAPI nvdaController_cancelSpeech(void) {
  RigReaderDelay();
  RigTrace("nvda cancel");
  return 0;
}

DWORD WINAPI nvdaController_speakText(const wchar_t* text) {
  RigReaderDelay();
  TraceWide("nvda speak ", text);
  return 0;
}

DWORD WINAPI nvdaController_brailleMessage(const wchar_t* message) {
  RigReaderDelay();
  TraceWide("nvda braille ", message);
  return 0;
}
