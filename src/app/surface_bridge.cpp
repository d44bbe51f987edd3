#include "app/surface_bridge.h"

#include <windows.h>

#include <memory>
#include <string>

#include "midi/port_roles.h"
#include "names/names_file.h"
#include "win/wide_text.h"

SurfaceBridge* theBridge = nullptr;

namespace {

constexpr const char* kNotLoaded = "No custom button names loaded.";

// The system's text for an error, without the line end it comes with.
std::string SystemText(DWORD error) {
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  std::string result(text, length);
  while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' ')) {
    result.pop_back();
  }
  return result.empty() ? "error " + std::to_string(error) : result;
}

}  // namespace

SurfaceBridge::SurfaceBridge() { LoadNames(); }

// The user's own file wins where it exists; otherwise, as ever, the file in
// the current directory (not the program's folder). Either way a failure
// shows the same box.
void SurfaceBridge::LoadNames() {
  auto table = std::make_unique<CustomNameTable>();
  const WideText userFile = UserNamesPath();
  bool loaded = false;
  if (NamesFileExists(userFile)) {
    loaded = LoadCustomNames(userFile, *table, speech);
    userNamesBroken = !loaded;
  } else {
    loaded = LoadCustomNames(".\\TVX.xml", *table, speech);
  }
  if (!loaded) MessageBoxA(nullptr, kNotLoaded, "Error", MB_OK | MB_ICONWARNING);
  customNames.Replace(std::move(table));
}

// What is put in force is what the file gives back at the next start, even
// for a label no file can carry as it was given.
bool SurfaceBridge::SaveNames(HWND owner, std::unique_ptr<CustomNameTable> given) {
  if (!given) return false;
  std::unique_ptr<CustomNameTable> table = TableAsWritten(*given);
  const WideText path = UserNamesPath();
  DWORD error = path.empty() ? ERROR_PATH_NOT_FOUND : 0;
  if (error == 0 && userNamesBroken) {
    error = KeepBrokenNamesFile(path);
    if (error == 0) userNamesBroken = false;
  }
  if (error == 0) error = SaveNamesFile(path, NamesFileText(*table));
  if (error != 0) {
    const std::string where = path.empty() ? "the user's application data folder" : ToNarrow(path.data(), path.size());
    const std::string text = "The button names could not be saved to " + where + ": " + SystemText(error);
    MessageBoxA(owner, text.c_str(), "Error", MB_OK | MB_ICONWARNING);
    return false;
  }
  customNames.Replace(std::move(table));
  return true;
}

SurfaceBridge::~SurfaceBridge() = default;

void DestroyBridge() {
  delete theBridge;
  theBridge = nullptr;
}

void SurfaceBridge::LoadPortSettings() {
  for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
    const UnitSettings settings = ReadUnitSettings(unit);
    for (PortId role : kRowOrder) {
      PortWatch& watched = WatchOf(UnitPort(unit, role));
      watched.stored = settings.Device(role);
      watched.device = settings.DeviceName(role);
    }
  }
}

// Read afresh: the extender dialog calls this after storing its choices.
void SurfaceBridge::PlaceUnits() {
  const ExtenderSet extenders = ReadAllExtenderSettings();
  const std::array<std::uint8_t, kUnitCount> before = StripsBefore(extenders);
  for (std::size_t unit = 0; unit < kUnitCount; ++unit) announcer.PlaceUnit(unit, before[unit]);
  // An extender with no port chosen has none open: nothing it showed may
  // still be summed up as though it stood beside the others.
  for (std::size_t n = 1; n <= kExtenderCount; ++n) {
    if (!extenders[n - 1].SetUp()) announcer.ForgetUnit(n);
  }
}
