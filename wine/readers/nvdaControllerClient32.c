/* Minimal NVDA controller client for running the program under wine64:
   NVDA is reported as not running. */
#include <windows.h>

/* What the real client answers when NVDA is not there. */
#define NVDA_NOT_RUNNING 1722

DWORD WINAPI nvdaController_testIfRunning(void) { return NVDA_NOT_RUNNING; }
DWORD WINAPI nvdaController_cancelSpeech(void) { return NVDA_NOT_RUNNING; }

DWORD WINAPI nvdaController_speakText(const wchar_t* text) {
  (void)text;
  return NVDA_NOT_RUNNING;
}

DWORD WINAPI nvdaController_brailleMessage(const wchar_t* message) {
  (void)message;
  return NVDA_NOT_RUNNING;
}
