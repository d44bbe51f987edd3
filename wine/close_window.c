/* close-window CLASS: waits up to 30 seconds for a top-level window of the
   class, then sends it the close box's command. Exits 0 when it found one. */
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (int tries = 0; tries < 300; ++tries) {
    HWND window = FindWindowA(argv[1], NULL);
    if (window != NULL) {
      PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    }
    Sleep(100);
  }
  return 1;
}
