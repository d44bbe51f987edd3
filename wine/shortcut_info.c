/* What the installer check reads through Windows' own calls:
     shortcut-info LNK           the shortcut's target, its "Start in" folder
                                 and its icon, as the shell reads them:
                                   target C:\...\TallyvoxLite.exe
                                   start-in C:\...
                                   icon C:\...\TallyvoxLite.exe,0
     shortcut-info --icons FILE  how many icons the program file carries:
                                   icons 1
     shortcut-info --window CLASS
                                 waits up to 30 seconds for a top-level
                                 window of the class and leaves it be
   Each exits 0 when it could read what it prints, or found the window. */
#define COBJMACROS
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <stdio.h>
#include <string.h>

static int Show(IShellLinkW* link, const WCHAR* path) {
  IPersistFile* file = NULL;
  WCHAR target[MAX_PATH] = L"";
  WCHAR folder[MAX_PATH] = L"";
  WCHAR icon[MAX_PATH] = L"";
  int index = 0;
  int status = 1;
  if (SUCCEEDED(IShellLinkW_QueryInterface(link, &IID_IPersistFile, (void**)&file))) {
    if (SUCCEEDED(IPersistFile_Load(file, path, STGM_READ)) &&
        SUCCEEDED(IShellLinkW_GetPath(link, target, MAX_PATH, NULL, SLGP_RAWPATH)) &&
        SUCCEEDED(IShellLinkW_GetWorkingDirectory(link, folder, MAX_PATH)) &&
        SUCCEEDED(IShellLinkW_GetIconLocation(link, icon, MAX_PATH, &index))) {
      printf("target %ls\nstart-in %ls\nicon %ls,%d\n", target, folder, icon, index);
      status = 0;
    }
    IPersistFile_Release(file);
  }
  return status;
}

static int ShowShortcut(const char* name) {
  WCHAR path[MAX_PATH];
  IShellLinkW* link = NULL;
  int status = 1;
  if (MultiByteToWideChar(CP_ACP, 0, name, -1, path, MAX_PATH) == 0) return 1;
  if (FAILED(CoInitialize(NULL))) return 1;
  if (SUCCEEDED(CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkW,
                                 (void**)&link))) {
    status = Show(link, path);
    IShellLinkW_Release(link);
  }
  CoUninitialize();
  return status;
}

/* Index -1 asks for the number of icons, as Explorer does before it shows
   the first. */
static int ShowIcons(const char* file) {
  const UINT count = ExtractIconExA(file, -1, NULL, NULL, 0);
  printf("icons %u\n", count);
  return 0;
}

static int WaitForWindow(const char* windowClass) {
  for (int tries = 0; tries < 300; ++tries) {
    if (FindWindowA(windowClass, NULL) != NULL) return 0;
    Sleep(100);
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc == 2) return ShowShortcut(argv[1]);
  if (argc == 3 && strcmp(argv[1], "--icons") == 0) return ShowIcons(argv[2]);
  if (argc == 3 && strcmp(argv[1], "--window") == 0) return WaitForWindow(argv[2]);
  fprintf(stderr, "usage: shortcut-info LNK | --icons FILE | --window CLASS\n");
  return 2;
}
