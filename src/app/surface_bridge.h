// The application object: it makes the program's parts, wires them and owns
// their lifetimes, and keeps what is the application's own: the stored port
// choices, the watch over devices that come and go, and start-up. Exactly
// one exists, reached through theBridge.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "announce/announcer.h"
#include "app/unit_settings.h"
#include "midi/midi_ports.h"
#include "midi/port_id.h"
#include "names/custom_names.h"
#include "speech/speech_output.h"

// What a port posts to the main window when its device may have gone:
// wParam is its PortId (of any unit), lParam the generation of the open it
// is about.
constexpr UINT kPortGoneNote = WM_APP + 1;
// The main window's timer that tries again to open a port whose device came
// back but would not open yet.
constexpr UINT_PTR kOpenRetryTimer = 1;

class SurfaceBridge {
 public:
  // Makes the parts in order, then reads the custom names file (which may
  // speak and show boxes); nothing opens yet.
  SurfaceBridge();
  // Closes every port before anything their callbacks use goes away.
  ~SurfaceBridge();
  SurfaceBridge(const SurfaceBridge&) = delete;
  SurfaceBridge& operator=(const SurfaceBridge&) = delete;

  // Reads every unit's stored port choices into its ports' records.
  void LoadPortSettings();

  // Devices that come and go (app/device_watch.cpp); all on the
  // user-interface thread. The window that the ports' notes and the retry
  // timer go to.
  void WatchDevicesFrom(HWND window);
  // Start-up: each stored port that is not NoDevice is opened, the main
  // unit's four, then each extender's in the same order; a device that
  // moved is found by its stored name, one that is away is waited for.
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
  // The name of the device the port is for, as the watch knows it: stored,
  // or learnt when it opened (a registry from before names were kept);
  // empty when not known.
  const std::string& ChosenDeviceName(PortId port) const { return ports.Watch(port).device; }
  // While a dialog applies a choice a device change waits, so nothing is
  // opened or closed under it; resuming looks at what came meanwhile.
  void DeferDeviceChanges();
  void ResumeDeviceChanges();
  // The extenders' stored choices changed (or are read at start-up, before
  // any port opens): the strips are numbered afresh across the units.
  void PlaceUnits();

  // The parts that start-up and the dialogs use: the announcer takes the
  // speech options, the setup dialogs open and close the ports.
  Announcer& Announcing() { return announcer; }
  MidiPorts& Ports() { return ports; }
  // What a dialog says (the button names dialog's key found).
  const SpeechOutput& Speech() const { return speech; }
  // The custom names in force (any thread; see CustomNames).
  const CustomNameTable& Names() const { return customNames.Current(); }
  // User-interface thread: writes table to the user's names file (keeping a
  // file that could not be read at start-up as TVX.xml.broken first) and,
  // only once it is written, puts it in force for every unit at once, as
  // the file gives it back (TableAsWritten). On failure a box owned by
  // owner says which file and why, and the file and the names in force stay
  // as they were: false.
  bool SaveNames(HWND owner, std::unique_ptr<CustomNameTable> table);

  // The name of the route that speaks now, for the About box; on the
  // user-interface thread, which waits while the speech thread looks.
  std::string SpeakingRoute() const { return speech.SpeakingRoute(); }

 private:
  void LoadNames();
  void LookAgain();
  void LookAtDevices();
  void OpenStoredPort(PortId port);
  void Reconnect(PortId port, int device);
  void StoreNumber(PortId port, int device);
  PortWatch& WatchOf(PortId port) { return ports.Watch(port); }
  void UpdateRetryTimer(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

  // In the order they are made, each before what refers to it; they go in
  // the reverse order, so the ports close first.
  SpeechOutput speech;
  CustomNames customNames;
  static_assert(kUnitCount <= Announcer::kMostUnits, "every unit has speech subjects of its own");
  Announcer announcer{kUnitCount, customNames, speech};
  MidiPorts ports{announcer, speech, kUnitCount};
  // The user's names file was there at start-up and could not be read:
  // it is kept aside before a new one replaces it.
  bool userNamesBroken = false;
  HWND noteWindow = nullptr;
  bool looking = false;
  bool applyingChoice = false;
  bool deviceChangePending = false;
  bool retryTimerSet = false;
};

// The single application object; null after File/Exit destroyed it.
extern SurfaceBridge* theBridge;

// Destroys the application object, which closes every port, and clears
// theBridge. Nothing when it is already gone.
void DestroyBridge();

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
