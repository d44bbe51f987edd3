// Devices that come and go: a USB surface switched off, replugged into
// another socket or switched on after the program, a loopback program
// restarted. The user cannot see the surface's displays go dark, so each
// port whose device leaves is closed and announced, and opened again and
// announced when a device of its name is back, at whatever number Windows
// gives it now, with nothing for the user to do.
//
// Windows tells every top-level window with WM_DEVICECHANGE
// (DBT_DEVNODES_CHANGED) that devices came or went; nothing polls. The MIDI
// threads only post a note when a device answers that it is gone. All
// opening and closing happens here, on the user-interface thread.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/unit_settings.h"
#include "app/port_settings.h"
#include "app/surface_bridge.h"
#include "midi/devices.h"
#include "midi/port_roles.h"

namespace {

// A device that is listed may still be setting itself up when Windows
// announces it, and refuse to open for a moment; it is tried again, once a
// second, at most this often, and only while a port waits for it.
constexpr int kOpenTries = 5;
constexpr UINT kOpenRetryMs = 1000;

// Every port of every unit: the main unit's four, then each extender's, in
// the order given for a unit's roles.
template <typename Visit>
void ForEachPort(const std::array<PortId, kPortsPerUnit>& order, Visit visit) {
  for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
    for (PortId role : order) visit(UnitPort(unit, role));
  }
}

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

// The device lists of both kinds, read once for one look.
struct DeviceLists {
  std::vector<std::string> inputs = InputDeviceNames();
  std::vector<std::string> outputs = OutputDeviceNames();
  const std::vector<std::string>& Of(PortId port) const { return RoleData(port).input ? inputs : outputs; }
};

}  // namespace

void SurfaceBridge::WatchDevicesFrom(HWND window) {
  noteWindow = window;
  ports.SendGoneNotesTo(window, kPortGoneNote);
}

void SurfaceBridge::OpenStoredPorts() {
  ForEachPort(kOpenOrder, [this](PortId port) { OpenStoredPort(port); });
}

// Opens the port on its stored device. When a name is stored beside the
// number and the number now belongs to another device, the port opens the
// device of that name (and stores its new number) or, with none there,
// stays closed and waits for it, without a word.
void SurfaceBridge::OpenStoredPort(PortId port) {
  PortWatch& watched = WatchOf(port);
  if (watched.stored == NoDevice) return;
  const std::vector<std::string> names = DeviceNamesFor(port);
  const int found = FindStoredDevice(names, watched.stored, watched.device);
  if (found < 0) {
    // A number past the devices listed is still tried, so its failure is
    // spoken; a number that another device has now is left alone.
    if (watched.stored >= names.size()) ports.OpenPort(port, watched.stored, true);
    watched.waiting = !watched.device.empty();
    return;
  }
  if (!ports.OpenPort(port, static_cast<unsigned>(found), true)) {
    // Not tried again until Windows announces a change.
    watched.waiting = !watched.device.empty();
    watched.failedOpens = kOpenTries;
    return;
  }
  if (watched.device.empty()) watched.device = names[static_cast<std::size_t>(found)];
  StoreNumber(port, found);
}

// The port's device opened at another number than the stored one: the new
// number is stored, with the device's name beside it, where the unit's
// choices are kept.
void SurfaceBridge::StoreNumber(PortId port, int device) {
  PortWatch& watched = WatchOf(port);
  if (device == watched.stored) return;
  StorePortChoice(port, static_cast<std::uint32_t>(device), watched.device);
  watched.stored = static_cast<std::uint8_t>(device);
}

// Every change Windows announces gives each waiting port's device its tries
// afresh: it may have gone and come back between two looks, or been let go
// by the program that held it.
void SurfaceBridge::OnDeviceChange() {
  ForEachPort(kOpenOrder, [this](PortId port) { WatchOf(port).failedOpens = 0; });
  LookAgain();
}

// A message box takes sent messages: one shown while a look runs (a
// failed registry write) or while a dialog applies a choice lets a device
// change in, which then waits and runs after.
void SurfaceBridge::LookAgain() {
  if (looking || applyingChoice) {
    deviceChangePending = true;
    return;
  }
  looking = true;
  do {
    deviceChangePending = false;
    LookAtDevices();
  } while (deviceChangePending);
  looking = false;
}

void SurfaceBridge::DeferDeviceChanges() { applyingChoice = true; }

void SurfaceBridge::ResumeDeviceChanges() {
  applyingChoice = false;
  if (deviceChangePending) LookAgain();
}

void SurfaceBridge::LookAtDevices() {
  const DeviceLists lists;
  // A device without a name (its capabilities gave none) cannot be looked
  // for; only its own answer tells that it is gone.
  ForEachPort(kCloseOrder, [&](PortId port) {
    const PortWatch& watched = WatchOf(port);
    if (!ports.PortOpen(port)) return;
    if (RoleData(port).input && ports.InputGone(port)) ports.MarkGone(port);
    const bool unlisted = !watched.device.empty() && !Listed(lists.Of(port), watched.device);
    if (ports.Gone(port) || unlisted) {
      ports.Disconnect(port);
      speech.Report(PortName(port) + " disconnected");
    }
  });
  ForEachPort(kOpenOrder, [&](PortId port) {
    const PortWatch& watched = WatchOf(port);
    if (!watched.waiting) return;
    const std::vector<std::string>& names = lists.Of(port);
    if (Listed(names, watched.device) && watched.failedOpens < kOpenTries) {
      Reconnect(port, FindStoredDevice(names, watched.stored, watched.device));
    }
  });
  UpdateRetryTimer(lists.inputs, lists.outputs);
}

// A surface that comes back is blank, and the DAW will not know to fill it:
// its output is handed what the DAW last showed on the unit before anything
// the DAW sends from now on. A DAW port coming back gets nothing of it.
void SurfaceBridge::Reconnect(PortId port, int device) {
  PortWatch& watched = WatchOf(port);
  const auto number = static_cast<unsigned>(device);
  const bool opened = RoleOfPort(port) == PortId::SurfaceOut ? ports.OpenPortRestoring(port, number)
                                                             : ports.OpenPort(port, number, false);
  // A failure here is the device still waking up, or held by another
  // program: it is tried again, not spoken.
  if (!opened) {
    ++watched.failedOpens;
    ports.ClosePort(port, CloseDeadline::Passed());
    return;
  }
  watched.waiting = false;
  watched.failedOpens = 0;
  StoreNumber(port, device);
  speech.Report(PortName(port) + " connected");
}

// The timer runs only while a port waits for a listed device that would
// not open yet; idle, nothing runs.
void SurfaceBridge::UpdateRetryTimer(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  bool needed = false;
  ForEachPort(kOpenOrder, [&](PortId port) {
    const PortWatch& watched = WatchOf(port);
    const std::vector<std::string>& names = RoleData(port).input ? inputs : outputs;
    needed = needed || (watched.waiting && watched.failedOpens > 0 && watched.failedOpens < kOpenTries &&
                        Listed(names, watched.device));
  });
  if (needed == retryTimerSet || noteWindow == nullptr) return;
  if (needed) {
    retryTimerSet = SetTimer(noteWindow, kOpenRetryTimer, kOpenRetryMs, nullptr) != 0;
  } else {
    KillTimer(noteWindow, kOpenRetryTimer);
    retryTimerSet = false;
  }
}

void SurfaceBridge::OnOpenRetryTimer() { LookAgain(); }

// A note that its port was closed (and maybe opened again) since is stale.
// An input's trouble may be a device that sent something broken: only one
// that answers it has no driver is gone.
void SurfaceBridge::OnPortGoneNote(WPARAM port, LPARAM generation) {
  if (port >= kUnitCount * kPortsPerUnit) return;
  const auto id = static_cast<PortId>(port);
  if (!ports.PortOpen(id) || static_cast<std::uint32_t>(generation) != ports.Generation(id)) return;
  if (RoleData(id).input && !ports.InputGone(id)) {
    ports.RearmGoneNote(id);
    return;
  }
  ports.MarkGone(id);
  LookAgain();
}

// A device that failed to open leaves the earlier stored choice in place.
// When that is the very device chosen (it was unplugged while the dialog
// was open), the port waits for it; a different earlier device is not
// opened behind the user's back.
void SurfaceBridge::NoteChosenDevice(PortId port, bool opened, std::uint8_t number, const std::string& device) {
  if (!ports.HasPort(port)) return;
  PortWatch& watched = WatchOf(port);
  watched.failedOpens = 0;
  if (opened) {
    watched.waiting = false;
    watched.stored = number;
    watched.device = number == NoDevice ? std::string() : device;
    return;
  }
  watched.waiting = watched.stored != NoDevice && !device.empty() && device == watched.device;
  const DeviceLists lists;
  if (Listed(lists.Of(port), device)) watched.failedOpens = kOpenTries;
}
