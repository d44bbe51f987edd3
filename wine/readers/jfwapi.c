/* Minimal jfwapi.dll for running the program under wine64: JAWS is never
   found there (no "JFW" window), so these only have to exist. */
#include <windows.h>

BOOL WINAPI JFWSayString(LPCSTR text, BOOL interrupt) {
  (void)text;
  (void)interrupt;
  return TRUE;
}

BOOL WINAPI JFWRunScript(LPCSTR scriptName) {
  (void)scriptName;
  return TRUE;
}
