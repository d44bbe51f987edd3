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
#include <string>
#include <vector>

#include "app/port_settings.h"
#include "app/surface_bridge.h"
#include "midi/devices.h"

namespace {

// A device that is listed may still be setting itself up when Windows
// announces it, and refuse to open for a moment; it is tried again, once a
// second, at most this often, and only while a port waits for it.
constexpr int kOpenTries = 5;
constexpr UINT kOpenRetryMs = 1000;

// What differs between the ports here: the registry value name, which is
// also what is spoken, and where the stored number is.
struct PortSetting {
  const char* name;
  std::uint8_t (PortSettings::*stored)() const;
  bool input;
};

// In the order of PortId.
constexpr PortSetting kSettings[kPortCount] = {
    {kDawMidiOut, &PortSettings::DawOut, false},
    {kDawMidiIn, &PortSettings::DawIn, true},
    {kMackieMidiOut, &PortSettings::SurfaceOut, false},
    {kMackieMidiIn, &PortSettings::SurfaceIn, true},
};

// Each path's input before its output, as closing a path goes.
constexpr PortId kCloseOrder[kPortCount] = {PortId::SurfaceIn, PortId::DawOut, PortId::DawIn, PortId::SurfaceOut};
// The DAW's two ports, then the surface's: "DAW MIDI Out", "DAW MIDI In",
// "Mackie MIDI Out", "Mackie MIDI In". So the DAW's input opens before the
// surface's output it forwards to; what arrives in between is not sent on,
// as when that output is not chosen at all.
constexpr PortId kOpenOrder[kPortCount] = {PortId::DawOut, PortId::DawIn, PortId::SurfaceOut, PortId::SurfaceIn};

const PortSetting& SettingOf(PortId port) { return kSettings[static_cast<std::size_t>(port)]; }

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

// The device lists of both kinds, read once for one look.
struct DeviceLists {
  std::vector<std::string> inputs = InputDeviceNames();
  std::vector<std::string> outputs = OutputDeviceNames();
  const std::vector<std::string>& Of(PortId port) const { return SettingOf(port).input ? inputs : outputs; }
};

}  // namespace

void SurfaceBridge::WatchDevicesFrom(HWND window) {
  noteWindow = window;
  ports.SendGoneNotesTo(window, kPortGoneNote);
}

void SurfaceBridge::OpenStoredPorts() {
  for (PortId port : kOpenOrder) OpenStoredPort(port);
}

// Opens the port on its stored device. When a name is stored beside the
// number and the number now belongs to another device, the port opens the
// device of that name (and stores its new number) or, with none there,
// stays closed and waits for it, without a word.
void SurfaceBridge::OpenStoredPort(PortId port) {
  const PortSetting& setting = SettingOf(port);
  PortWatch& watched = watch[static_cast<std::size_t>(port)];
  watched.stored = (portSettings.*setting.stored)();
  watched.device = ReadPortDeviceName(setting.name);
  if (watched.stored == NoDevice) return;
  const std::vector<std::string> names = setting.input ? InputDeviceNames() : OutputDeviceNames();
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
// number is stored, with the device's name beside it.
void SurfaceBridge::StoreNumber(PortId port, int device) {
  PortWatch& watched = watch[static_cast<std::size_t>(port)];
  if (device == watched.stored) return;
  WritePortChoice(SettingOf(port).name, static_cast<std::uint32_t>(device), watched.device);
  watched.stored = static_cast<std::uint8_t>(device);
}

// Every change Windows announces gives each waiting port's device its tries
// afresh: it may have gone and come back between two looks, or been let go
// by the program that held it.
void SurfaceBridge::OnDeviceChange() {
  for (PortWatch& watched : watch) watched.failedOpens = 0;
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
  for (PortId port : kCloseOrder) {
    PortWatch& watched = watch[static_cast<std::size_t>(port)];
    if (!ports.PortOpen(port)) continue;
    if (SettingOf(port).input && ports.InputGone(port)) ports.MarkGone(port);
    const bool unlisted = !watched.device.empty() && !Listed(lists.Of(port), watched.device);
    if (ports.Gone(port) || unlisted) Disconnect(port);
  }
  for (PortId port : kOpenOrder) {
    PortWatch& watched = watch[static_cast<std::size_t>(port)];
    if (!watched.waiting) continue;
    const std::vector<std::string>& names = lists.Of(port);
    if (Listed(names, watched.device) && watched.failedOpens < kOpenTries) {
      Reconnect(port, FindStoredDevice(names, watched.stored, watched.device));
    }
  }
  UpdateRetryTimer(lists.inputs, lists.outputs);
}

// The device is gone, or as good as: nothing it holds is waited for.
void SurfaceBridge::Disconnect(PortId port) {
  PortWatch& watched = watch[static_cast<std::size_t>(port)];
  ports.MarkGone(port);
  ports.ClosePort(port, CloseDeadline::Passed());
  watched.waiting = true;
  watched.failedOpens = 0;
  speech.Report(std::string(SettingOf(port).name) + " disconnected");
}

void SurfaceBridge::Reconnect(PortId port, int device) {
  PortWatch& watched = watch[static_cast<std::size_t>(port)];
  // A failure here is the device still waking up, or held by another
  // program: it is tried again, not spoken.
  if (!ports.OpenPort(port, static_cast<unsigned>(device), false)) {
    ++watched.failedOpens;
    ports.ClosePort(port, CloseDeadline::Passed());
    return;
  }
  watched.waiting = false;
  watched.failedOpens = 0;
  StoreNumber(port, device);
  speech.Report(std::string(SettingOf(port).name) + " connected");
}

// The timer runs only while a port waits for a listed device that would
// not open yet; idle, nothing runs.
void SurfaceBridge::UpdateRetryTimer(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  bool needed = false;
  for (std::size_t i = 0; i < kPortCount; ++i) {
    const PortWatch& watched = watch[i];
    const std::vector<std::string>& names = kSettings[i].input ? inputs : outputs;
    needed = needed || (watched.waiting && watched.failedOpens > 0 && watched.failedOpens < kOpenTries &&
                        Listed(names, watched.device));
  }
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
  if (port >= kPortCount) return;
  const auto id = static_cast<PortId>(port);
  if (!ports.PortOpen(id) || static_cast<std::uint32_t>(generation) != ports.Generation(id)) return;
  if (SettingOf(id).input && !ports.InputGone(id)) {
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
  PortWatch& watched = watch[static_cast<std::size_t>(port)];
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
