#include <windows.h>
#include <commctrl.h>

#include "app/resources/resource.h"
#include "app/speech_options.h"
#include "app/surface_bridge.h"
#include "win/com_apartment.h"

namespace {

// The main window's size at 96 dots an inch (100 % scaling).
constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 320;

// The program tells Windows it is DPI aware (see its manifest), so Windows
// no longer enlarges its window at 150 or 200 %: it scales the size itself,
// and the window keeps its size on the screen.
int ScaledToScreen(int size) {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? MulDiv(size, dpi, 96) : size;
}

constexpr const char* kWindowClass = "TVXClass";
constexpr const char* kWindowTitle = "Tallyvox Lite";

bool RegisterMainWindowClass(HINSTANCE instance) {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = 0;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_TALLYVOX));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  windowClass.lpszMenuName = MAKEINTRESOURCEA(IDM_MAIN_MENU);
  windowClass.lpszClassName = kWindowClass;
  // None: Windows takes the small size from the same icon resource.
  windowClass.hIconSm = nullptr;
  return RegisterClassExA(&windowClass) != 0;
}

int RunMessageLoop() {
  MSG message = {};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)previous;
  (void)commandLine;
  const ComApartment apartment;
  theBridge = new SurfaceBridge();

  InitCommonControls();
  if (!RegisterMainWindowClass(instance)) {
    MessageBoxA(nullptr, "Main window Registration Failed!", "Error!", MB_OK | MB_ICONWARNING);
    DestroyBridge();
    return 0;
  }
  HWND window = CreateWindowExA(0, kWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                CW_USEDEFAULT, CW_USEDEFAULT, ScaledToScreen(kWindowWidth),
                                ScaledToScreen(kWindowHeight), nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    MessageBoxA(nullptr, "Main window Creation Failed!", "Error!", MB_OK | MB_ICONWARNING);
    DestroyBridge();
    return 0;
  }
  ShowWindow(window, show);
  UpdateWindow(window);

  theBridge->Announcing().ApplySpeechOptions(LoadSpeechOptions());
  theBridge->WatchDevicesFrom(window);
  theBridge->LoadPortSettings();
  // The strips are numbered before anything arrives that could name one.
  theBridge->PlaceUnits();
  // In the order of device_watch.cpp: the DAW's two ports, then the
  // surface's, for the main unit and then each extender. A port that fails
  // to open says so itself.
  theBridge->OpenStoredPorts();

  const int exitCode = RunMessageLoop();
  // Still here when the window was closed another way than File/Exit.
  DestroyBridge();
  return exitCode;
}
