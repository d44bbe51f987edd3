// Host stand-in for the shell's ShellExecuteExA (shell32).
#ifndef TALLYVOX_STANDIN_SHELLAPI_H
#define TALLYVOX_STANDIN_SHELLAPI_H

#include <windows.h>

struct SHELLEXECUTEINFOA {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpFile;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};
typedef SHELLEXECUTEINFOA* LPSHELLEXECUTEINFOA;

// Asks the shell to carry out the verb on the file; FALSE when the request is malformed.
BOOL ShellExecuteExA(LPSHELLEXECUTEINFOA request);

#endif
