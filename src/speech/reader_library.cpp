#include "speech/reader_library.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <string>

namespace {

constexpr std::size_t kMostFiles = 2;
constexpr std::size_t kMostExports = 4;

// The file names of a library in the order they are tried, and the exact
// names of its exports (unused slots null).
struct LibraryTable {
  const char* files[kMostFiles];
  const char* exports[kMostExports];
};

// Indexed by ReaderLibrary. NVDA's current controller client package names
// its 32-bit library nvdaControllerClient.dll; older ones, and what users
// already have beside the program, use the name with 32.
constexpr LibraryTable kLibraries[] = {
    {{"jfwapi.dll", nullptr}, {"JFWSayString", "JFWRunScript", nullptr, nullptr}},
    {{"nvdaControllerClient32.dll", "nvdaControllerClient.dll"},
     {"nvdaController_testIfRunning", "nvdaController_cancelSpeech", "nvdaController_speakText",
      "nvdaController_brailleMessage"}},
};
constexpr std::size_t kLibraryCount = sizeof kLibraries / sizeof kLibraries[0];

enum LookState : int { kNotLooked, kLooking, kFound, kAbsent };

struct Slot {
  std::atomic<int> state{kNotLooked};
  std::array<FARPROC, kMostExports> exports{};
};
std::array<Slot, kLibraryCount> slots;

// The program's folder with its trailing backslash; empty when the
// program's path does not fit (then only the loader's search is used).
std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  const std::string full(path, length);
  const std::size_t slash = full.find_last_of('\\');
  return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}

HMODULE LoadBesideProgramOrAnywhere(const char* file) {
  const std::string folder = ProgramFolder();
  if (!folder.empty()) {
    if (HMODULE module = LoadLibraryA((folder + file).c_str())) return module;
  }
  return LoadLibraryA(file);
}

// A file that loads but lacks an export (another program's library of the
// same name, an old version) is let go again and the next name is tried.
bool Look(const LibraryTable& table, std::array<FARPROC, kMostExports>& exports) {
  for (const char* file : table.files) {
    if (file == nullptr) break;
    HMODULE module = LoadBesideProgramOrAnywhere(file);
    if (module == nullptr) continue;
    bool complete = true;
    for (std::size_t i = 0; i < kMostExports && table.exports[i] != nullptr; ++i) {
      exports[i] = GetProcAddress(module, table.exports[i]);
      complete = complete && exports[i] != nullptr;
    }
    if (complete) return true;
    exports.fill(nullptr);
    FreeLibrary(module);
  }
  return false;
}

}  // namespace

const FARPROC* ReaderExports(ReaderLibrary library) {
  const std::size_t index = static_cast<std::size_t>(library);
  Slot& slot = slots[index];
  int expected = kNotLooked;
  if (slot.state.compare_exchange_strong(expected, kLooking)) {
    slot.state.store(Look(kLibraries[index], slot.exports) ? kFound : kAbsent);
    expected = slot.state.load();
  }
  // Another thread is looking: loading a library takes moments, so wait.
  while (expected == kLooking) {
    Sleep(1);
    expected = slot.state.load();
  }
  return expected == kFound ? slot.exports.data() : nullptr;
}

void ForgetReaderLibraries() {
  for (Slot& slot : slots) {
    slot.exports.fill(nullptr);
    slot.state.store(kNotLooked);
  }
}
