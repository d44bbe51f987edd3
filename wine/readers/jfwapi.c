/* jfwapi.dll for running the program under wine64: the calls go to the
   scenario runner's trace. JAWS counts as running while the runner shows a
   window of class "JFW". */
#include <windows.h>


#include "rig_channel.h"

BOOL WINAPI JFWSayString(LPCSTR text, BOOL interrupt) {
  RigReaderDelay();
  RigTraceText("jaws say ", text, interrupt ? " 1" : " 0");
  return TRUE;
}

BOOL WINAPI JFWRunScript(LPCSTR scriptName) {
  RigReaderDelay();
  RigTraceText("jaws script ", scriptName, NULL);
  return TRUE;
}
