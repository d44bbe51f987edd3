/* jfwapi.dll for running the program under wine64: the calls go to the
   scenario runner's trace. JAWS counts as running while the runner shows a
   window of class "JFW". */
#include <windows.h>


#include "rig_channel.h"

void WatchProgramRegistryWrites(void);

/* Loaded with the program, before it runs: the place to watch its
   registry writes from (registry_watch.c). */
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) WatchProgramRegistryWrites();
  return TRUE;
}

BOOL WINAPI JFWSayString(LPCSTR text, BOOL interrupt) {
  RigTraceText("jaws say ", text, interrupt ? " 1" : " 0");
  return TRUE;
}

BOOL WINAPI JFWRunScript(LPCSTR scriptName) {
  RigTraceText("jaws script ", scriptName, NULL);
  return TRUE;
}
