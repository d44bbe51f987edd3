/* shortcut-info LNK: prints the shortcut's target and its "Start in" folder,
   as the shell reads them, one per line:
     target C:\...\TallyvoxLite.exe
     start-in C:\...
   Exits 0 when the shortcut could be read. */
#define COBJMACROS
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <stdio.h>

static int Show(IShellLinkW* link, const WCHAR* path) {
  IPersistFile* file = NULL;
  WCHAR target[MAX_PATH] = L"";
  WCHAR folder[MAX_PATH] = L"";
  int status = 1;
  if (SUCCEEDED(IShellLinkW_QueryInterface(link, &IID_IPersistFile, (void**)&file))) {
    if (SUCCEEDED(IPersistFile_Load(file, path, STGM_READ)) &&
        SUCCEEDED(IShellLinkW_GetPath(link, target, MAX_PATH, NULL, SLGP_RAWPATH)) &&
        SUCCEEDED(IShellLinkW_GetWorkingDirectory(link, folder, MAX_PATH))) {
      printf("target %ls\nstart-in %ls\n", target, folder);
      status = 0;
    }
    IPersistFile_Release(file);
  }
  return status;
}

int main(int argc, char** argv) {
  WCHAR path[MAX_PATH];
  IShellLinkW* link = NULL;
  int status = 1;
  if (argc != 2) {
    fprintf(stderr, "usage: shortcut-info LNK\n");
    return 2;
  }
  if (MultiByteToWideChar(CP_ACP, 0, argv[1], -1, path, MAX_PATH) == 0) return 1;
  if (FAILED(CoInitialize(NULL))) return 1;
  if (SUCCEEDED(CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkW,
                                 (void**)&link))) {
    status = Show(link, path);
    IShellLinkW_Release(link);
  }
  CoUninitialize();
  return status;
}
