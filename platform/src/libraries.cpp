// kernel32's loader: LoadLibraryA, GetProcAddress, FreeLibrary for the
// screen readers' libraries, the only ones the program loads at run time.
// Names are matched as Windows matches them: file names and paths without
// regard to case, export names exactly.
#include <windows.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"
#include "standin.h"

namespace {

// Every file name of every reader's library, in the table's order: the
// first of each row is beside the program by default.
struct LibraryFile {
  const char* name;
  const char* kind;
  bool presentByDefault;
};

std::vector<LibraryFile> ReaderLibraryFiles() {
  std::vector<LibraryFile> files;
  for (const ReaderRow& row : kReaderRows) {
    for (const char* name : row.libraries) {
      if (name == nullptr) break;
      files.push_back({name, row.kind, name == row.libraries[0]});
    }
  }
  return files;
}

const std::vector<LibraryFile> kFiles = ReaderLibraryFiles();
const std::size_t kFileCount = kFiles.size();

struct FileState {
  bool present;
  int references;
};

std::mutex librariesMutex;
std::vector<FileState> DefaultStates() {
  std::vector<FileState> defaults;
  for (const LibraryFile& file : kFiles) defaults.push_back({file.presentByDefault, 0});
  return defaults;
}

std::vector<FileState> states = DefaultStates();
std::vector<std::string> requests;
// A module handle is the address of its file's byte here; nothing reads it.
std::vector<char> handles(kFileCount);

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string full(path, length);
  return full.substr(0, full.find_last_of('\\') + 1);
}

// The file a request names: its plain name, or its full path in the
// program's folder. Any other path is a folder where no reader library is.
int FileOfRequest(const std::string& request) {
  const std::string folder = ProgramFolder();
  for (std::size_t i = 0; i < kFileCount; ++i) {
    if (SameText(request, kFiles[i].name) || SameText(request, folder + kFiles[i].name)) return static_cast<int>(i);
  }
  return -1;
}

int FileOfHandle(HMODULE module) {
  for (std::size_t i = 0; i < kFileCount; ++i) {
    if (reinterpret_cast<HMODULE>(&handles[i]) == module) return static_cast<int>(i);
  }
  return -1;
}

void ResetLocked() {
  states = DefaultStates();
  requests.clear();
}

}  // namespace

namespace standin {

void SetLibraryPresent(const std::string& name, bool present) {
  std::lock_guard<std::mutex> lock(librariesMutex);
  for (std::size_t i = 0; i < kFileCount; ++i) {
    if (SameText(name, kFiles[i].name)) states[i].present = present;
  }
}

std::vector<std::string> LibraryLoadRequests() {
  std::lock_guard<std::mutex> lock(librariesMutex);
  return requests;
}

int LoadedLibraryReferences(const std::string& name) {
  std::lock_guard<std::mutex> lock(librariesMutex);
  for (std::size_t i = 0; i < kFileCount; ++i) {
    if (SameText(name, kFiles[i].name)) return states[i].references;
  }
  return 0;
}

namespace detail {
void ResetLibraries() {
  std::lock_guard<std::mutex> lock(librariesMutex);
  ResetLocked();
}
}  // namespace detail
}  // namespace standin

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(librariesMutex);
  requests.push_back(fileName);
  const int file = FileOfRequest(fileName);
  if (file < 0 || !states[file].present) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ++states[file].references;
  return reinterpret_cast<HMODULE>(&handles[file]);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  std::lock_guard<std::mutex> lock(librariesMutex);
  const int file = FileOfHandle(module);
  if (file < 0 || states[file].references == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // An ordinal (a number below 65536 in place of the pointer) names no
  // export here.
  if (reinterpret_cast<std::uintptr_t>(name) > 0xFFFF) {
    for (std::size_t i = 0; i < standin::detail::kReaderExportCount; ++i) {
      const standin::detail::ReaderExport& call = standin::detail::kReaderExports[i];
      if (std::strcmp(call.kind, kFiles[file].kind) == 0 && std::strcmp(call.name, name) == 0) return call.address;
    }
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::mutex> lock(librariesMutex);
  const int file = FileOfHandle(module);
  if (file < 0 || states[file].references == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  --states[file].references;
  return TRUE;
}
