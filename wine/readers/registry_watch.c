/* Reports the program's registry writes to the scenario runner, in the
   order it makes them. The runner cannot see a write that stores the number
   a value already holds, so this DLL, which the runner loads into the
   program before it runs, points the program's import of RegSetValueExA at
   a wrapper that calls the real function and then reports each REG_DWORD it
   stored. */
#include <windows.h>

#include <string.h>

#include "rig_channel.h"

typedef LONG(WINAPI* SetValueFunction)(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD);
static SetValueFunction realSetValue = NULL;

static LONG WINAPI ReportingSetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                     DWORD size) {
  const LONG result = realSetValue(key, name, reserved, type, data, size);
  if (result == ERROR_SUCCESS && type == REG_DWORD && size == 4) {
    DWORD value = 0;
    memcpy(&value, data, 4);
    char number[16];
    wsprintfA(number, " %lu", (unsigned long)value);
    RigTraceText("registry ", name, number);
  }
  return result;
}

static void WatchProgramRegistryWrites(void) {
  HMODULE program = GetModuleHandleA(NULL);
  BYTE* base = (BYTE*)program;
  IMAGE_NT_HEADERS* headers = (IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY* directory = &headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory->VirtualAddress == 0) return;
  realSetValue = (SetValueFunction)(void (*)(void))GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegSetValueExA");
  if (!realSetValue) return;
  for (IMAGE_IMPORT_DESCRIPTOR* import = (IMAGE_IMPORT_DESCRIPTOR*)(base + directory->VirtualAddress);
       import->Name != 0; ++import) {
    IMAGE_THUNK_DATA* thunk = (IMAGE_THUNK_DATA*)(base + import->FirstThunk);
    for (; thunk->u1.Function != 0; ++thunk) {
      if ((SetValueFunction)thunk->u1.Function != realSetValue) continue;
      DWORD old = 0;
      VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, PAGE_READWRITE, &old);
      thunk->u1.Function = (ULONG_PTR)ReportingSetValue;
      VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, old, &old);
    }
  }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) WatchProgramRegistryWrites();
  return TRUE;
}
