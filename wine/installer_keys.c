/* installer-keys SETUP SHOTS: runs the installer SETUP with the keyboard as a
   user would: Enter on the welcome page, Enter (Install) on the folder page,
   Enter (Finish) on the last page. Checks that each page shows the button a
   screen reader announces for it, writes a screenshot of each page into the
   folder SHOTS, and exits 0 when the installer went through and ended
   with 0. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "png_writer.h"

static int failures;

static void Check(int ok, const char* what, const char* detail) {
  printf("%s%s (%s)\n", ok ? "ok    " : "FAIL  ", what, detail);
  fflush(stdout);
  if (!ok) ++failures;
}

struct Page {
  const char* button; /* the text of the default button, id 1 */
  const char* shot;
};
static const struct Page kPages[] = {
    {"&Next >", "installer-welcome.png"},
    {"&Install", "installer-folder.png"},
    {"&Finish", "installer-finish.png"},
};

struct Search {
  DWORD process;
  HWND found;
};

static BOOL CALLBACK MatchSetup(HWND window, LPARAM param) {
  struct Search* search = (struct Search*)param;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process && IsWindowVisible(window) && GetDlgItem(window, 1) != NULL) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

/* The installer's window once its default button reads text; NULL after
   60 seconds (installing takes a while on a busy machine). */
static HWND WaitForPage(DWORD process, const char* text, char* seen, int size) {
  DWORD start = GetTickCount();
  seen[0] = '\0';
  while (GetTickCount() - start < 60000) {
    struct Search search = {process, NULL};
    EnumWindows(MatchSetup, (LPARAM)&search);
    if (search.found != NULL) {
      GetWindowTextA(GetDlgItem(search.found, 1), seen, size);
      if (strcmp(seen, text) == 0) return search.found;
    }
    Sleep(100);
  }
  return NULL;
}

static void Enter(HWND window) {
  INPUT keys[2];
  SetForegroundWindow(window);
  Sleep(300);
  memset(keys, 0, sizeof keys);
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof keys[0]);
}

int main(int argc, char** argv) {
  STARTUPINFOA startup;
  PROCESS_INFORMATION process;
  char commandLine[MAX_PATH + 2];
  DWORD exitCode = 1;
  size_t i;
  if (argc != 3) {
    fprintf(stderr, "usage: installer-keys SETUP SHOTS\n");
    return 2;
  }
  SetProcessDPIAware();
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  snprintf(commandLine, sizeof commandLine, "\"%s\"", argv[1]);
  if (!CreateProcessA(argv[1], commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
    printf("FAIL  the installer starts (error %lu)\n", (unsigned long)GetLastError());
    return 1;
  }
  for (i = 0; i < sizeof kPages / sizeof kPages[0]; ++i) {
    char seen[64];
    char path[MAX_PATH];
    RECT rect;
    HWND page = WaitForPage(process.dwProcessId, kPages[i].button, seen, sizeof seen);
    Check(page != NULL, kPages[i].shot, seen);
    if (page == NULL) break;
    Sleep(500); /* let the page finish painting */
    GetWindowRect(page, &rect);
    snprintf(path, sizeof path, "%s\\%s", argv[2], kPages[i].shot);
    Check(WriteScreenPng(rect, path), "screenshot", kPages[i].shot);
    Enter(page);
  }
  if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  GetExitCodeProcess(process.hProcess, &exitCode);
  Check(exitCode == 0, "the installer ends with 0", exitCode == 0 ? "0" : "not 0");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return failures ? 1 : 0;
}
