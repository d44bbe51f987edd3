// The application object: every piece of the program's state, and most of
// its operations. Exactly one exists, reached through theBridge.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "announce/announcer.h"
#include "app/port_settings.h"
#include "midi/close_deadline.h"
#include "midi/input_port.h"
#include "midi/output_port.h"
#include "names/custom_names.h"
#include "speech/speech_output.h"
#include "surface/mcu_protocol.h"
#include "surface/surface_mirrors.h"

// The four ports, in the order start-up opens them: each path's output
// before its input.
enum class PortId : std::uint8_t { DawOut, DawIn, SurfaceOut, SurfaceIn };
constexpr std::size_t kPortCount = 4;

// What a port posts to the main window when its device may have gone:
// wParam is its PortId, lParam the generation of the open it is about.
constexpr UINT kPortGoneNote = WM_APP + 1;
// The main window's timer that tries again to open a port whose device came
// back but would not open yet.
constexpr UINT_PTR kOpenRetryTimer = 1;

// What the user-interface thread knows of one port's device, between the
// device changes that Windows announces.
struct PortWatch {
  // The device chosen for the port: its name (empty when not known) and
  // number as stored (NoDevice: none, and the port is never opened unasked).
  std::string device;
  std::uint8_t stored = NoDevice;
  // Closed while its device is away, to be opened when it is back.
  bool waiting = false;
  // Opens that failed since the device was last listed.
  int failedOpens = 0;
  // The device answered that it is gone; its close waits for nothing.
  bool gone = false;
  // Counts the port's opens; a note names the open it is about.
  std::uint32_t generation = 0;
};

class SurfaceBridge {
 public:
  SurfaceBridge();
  ~SurfaceBridge();
  SurfaceBridge(const SurfaceBridge&) = delete;
  SurfaceBridge& operator=(const SurfaceBridge&) = delete;

  // Stored port choices (app/surface_bridge.cpp).
  void LoadPortSettings();

  // Ports (midi/ports.cpp). Each open returns true when the port works.
  bool OpenDawInput(unsigned device);
  bool OpenSurfaceInput(unsigned device);
  bool OpenDawOutput(unsigned device);
  bool OpenSurfaceOutput(unsigned device);
  // Only the DAW output speaks its failure, and only when asked to.
  bool OpenPort(PortId port, unsigned device, bool speakFailure);
  // Closes one port; ports closed together share the deadline. An output
  // taken away from under its path's running input is closed once no event
  // of that input still uses it.
  void ClosePort(PortId port, const CloseDeadline& deadline);
  void CloseDawToSurface();
  void CloseSurfaceToDaw();
  void CloseAllPorts();
  bool PortOpen(PortId port) const;

  // Devices that come and go (app/device_watch.cpp); all on the
  // user-interface thread. The window that the ports' notes and the retry
  // timer go to.
  void WatchDevicesFrom(HWND window);
  // Start-up: each stored port that is not NoDevice is opened; a device
  // that moved is found by its stored name, one that is away is waited for.
  void OpenStoredPorts();
  // WM_DEVICECHANGE (DBT_DEVNODES_CHANGED): ports whose device left are
  // closed and announced, ports whose device is back are opened and
  // announced, each waiting device tried afresh.
  void OnDeviceChange();
  void OnPortGoneNote(WPARAM port, LPARAM generation);
  void OnOpenRetryTimer();
  // A setup dialog stored a choice for the port: device is the name of the
  // device it opened (empty for "None"), or opened is false.
  void NoteChosenDevice(PortId port, bool opened, std::uint8_t number, const std::string& device);
  // While a dialog applies a choice a device change waits, so nothing is
  // opened or closed under it; resuming looks at what came meanwhile.
  void DeferDeviceChanges();
  void ResumeDeviceChanges();
  const PortWatch& Watch(PortId port) const { return watch[static_cast<std::size_t>(port)]; }

  // The open ports' handles, null while closed.
  HMIDIIN DawInHandle() const;
  HMIDIIN SurfaceInHandle() const;
  HMIDIOUT DawOutHandle() const;
  HMIDIOUT SurfaceOutHandle() const;

  // Routing of everything the two inputs receive (midi/routing.cpp).
  void OnDawInput(InputPort& port, UINT message, DWORD_PTR param1, DWORD_PTR param2);
  void OnSurfaceInput(InputPort& port, UINT message, DWORD_PTR param1, DWORD_PTR param2);

  // What is said about the surface and the DAW.
  Announcer& Announcing() { return announcer; }

  // Before anything that speaks: the loader speaks through it.
  SpeechOutput speech;
  CustomNameTable customNames;
  PortSettings portSettings;
  // Published for the input callbacks, which read the output of their path
  // while the user-interface thread may be opening it.
  std::atomic<InputPort*> dawIn{nullptr};
  std::atomic<InputPort*> surfaceIn{nullptr};
  std::atomic<OutputPort*> dawOut{nullptr};
  std::atomic<OutputPort*> surfaceOut{nullptr};
  SurfaceMirrors mirrors;
  Announcer announcer{mirrors, customNames, speech};

 private:
  struct PortRole;
  static const PortRole& RoleOf(PortId port);
  struct InputSide;
  void LookAgain();
  void LookAtDevices();
  bool InputGone(PortId port) const;
  void OpenStoredPort(PortId port);
  void Disconnect(PortId port);
  void Reconnect(PortId port, int device);
  void UpdateRetryTimer(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

  std::array<PortWatch, kPortCount> watch{};
  HWND noteWindow = nullptr;
  bool looking = false;
  bool applyingChoice = false;
  bool deviceChangePending = false;
  bool retryTimerSet = false;

  // Every event of either input (midi/routing.cpp).
  void OnInput(InputPort& port, UINT message, DWORD_PTR param1, const InputSide& side);
  void SendToSurface(const MidiShortMessage& message);
  void SendToDaw(const MidiShortMessage& message);
  // A short message from each input: sent on as the mode says, then spoken
  // about.
  void RouteFromDaw(const MidiShortMessage& received);
  void RouteFromSurface(const MidiShortMessage& received);
  // One returned receive buffer, for either input: passes the piece on to
  // the path's output and, from the DAW, lets the LCD mirror read a message
  // that arrived whole in it.
  void OnLongData(InputPort& port, UINT message, DWORD_PTR param1, OutputPort* output, bool fromDaw);
};

// The single application object; null after File/Exit destroyed it.
extern SurfaceBridge* theBridge;

// Destroys the application object, which closes all four ports, and clears
// theBridge. Nothing when it is already gone.
void DestroyBridge();

// The folder of the program's own file, ending in a backslash.
extern std::string programFolder;

void CALLBACK DawInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                               DWORD_PTR param2);
void CALLBACK SurfaceInputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance,
                                   DWORD_PTR param1, DWORD_PTR param2);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
